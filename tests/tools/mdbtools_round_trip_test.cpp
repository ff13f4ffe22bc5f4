// Files the writer makes, read back by Debian's mdbtools: every tool reads
// them without a word on stderr, and what they print is what was written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "every_type_database.h"
#include "jetwrite/description.h"
#include "jetwrite/sample_database.h"
#include "jetwrite/sized_database.h"
#include "jetwrite/writer.h"
#include "scratch_folder.h"
#include "text/utf8.h"

namespace jetstruct::jetwrite {
namespace {

using testing_support::EveryTypeDatabase;

struct ToolOutput {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Utf8(std::u16string_view text) { return text::Utf8Text(text); }

class MdbTools : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string(JETWRITE_MDBTOOLS_DIR).empty()) {
      GTEST_SKIP() << "mdbtools (mdb-tables and friends) is not installed";
    }
  }

  // Writes `db` to a file of this test and returns its path.
  std::string Write(const Database& db, const std::string& name = "db.mdb") {
    const std::string path = scratch_.File(name);
    WriteDatabaseFile(db, path);
    cp932_ = db.format == Format::kJet3 && db.code_page == 932;
    return path;
  }

  // Runs an mdbtools command; Jet 3 text of code page 932 is read as such
  // (the tools would take Shift_JIS, which reads 0x5C as a yen sign). The
  // tools take their arguments in the locale's character set: UTF-8 here,
  // also where no locale is set (a fresh system's root).
  ToolOutput Run(const std::string& tool, const std::vector<std::string>& args) const {
    const std::string err_path = scratch_.File("stderr.txt");
    std::string command = std::string("LC_ALL=C.UTF-8 ") + (cp932_ ? "MDB_JET3_CHARSET=CP932 " : "") +
                          Quote(std::string(JETWRITE_MDBTOOLS_DIR) + "/" + tool);
    for (const std::string& a : args) {
      command += " ";
      command += Quote(a);
    }
    command += " 2>" + Quote(err_path);
    ToolOutput result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = ReadAll(err_path);
    return result;
  }

  // The tool's standard output, after checking that it succeeded quietly
  // (mdb-schema notes a database without relationships, as it does for
  // Access's own files).
  std::string Read(const std::string& tool, const std::vector<std::string>& args,
                   const std::string& expected_err = "") const {
    ToolOutput r = Run(tool, args);
    EXPECT_EQ(r.status, 0) << tool;
    EXPECT_EQ(r.err, expected_err) << tool;
    return r.out;
  }

  // Every tool over every object of `db`: nothing on stderr, exit 0.
  void ExpectReadsQuietly(const std::string& path, const Database& db) const {
    Read("mdb-tables", {path});
    Read("mdb-tables", {"-S", path});
    Read("mdb-schema", {"--indexes", "--relations", path, "postgres"},
         db.relationships.empty() ? "No MSysRelationships\n" : "");
    Read("mdb-queries", {"-L", path});
    Read("mdb-prop", {path, "MSysDb"});
    for (const Table& t : db.tables) {
      Read("mdb-export", {path, Utf8(t.name)});
      Read("mdb-prop", {path, Utf8(t.name)});
    }
    for (const Query& q : db.queries) Read("mdb-queries", {path, Utf8(q.name)});
    for (const char* system : {"MSysObjects", "MSysQueries", "MSysRelationships", "MSysACEs"}) {
      Read("mdb-export", {path, system});
    }
  }

  const ::jetstruct::testing_support::ScratchFolder scratch_{"jetstruct-mdbtools"};
  bool cp932_ = false;
};

class FormatTest : public MdbTools, public testing::WithParamInterface<Format> {
 protected:
  bool jet4() const { return GetParam() == Format::kJet4; }
};

std::string FormatName(const testing::TestParamInfo<Format>& info) {
  return info.param == Format::kJet3 ? "Jet3" : "Jet4";
}

// Lines of `text` that start with `prefix`, joined again.
std::string LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) out += line + "\n";
  }
  return out;
}

// ---- every column type ----

TEST_P(FormatTest, EveryColumnTypeKeepsItsTypeSizeAndValues) {
  const Database db = EveryTypeDatabase(GetParam());
  const std::string path = Write(db);
  ExpectReadsQuietly(path, db);
  EXPECT_EQ(Read("mdb-ver", {path}), jet4() ? "JET4\n" : "JET3\n");
  std::string schema = LinesStartingWith(
      Read("mdb-schema", {"--no-relations", "-T", "Types", path, "access"}), "\t");
  EXPECT_EQ(schema,
            "\t[Counter]\t\t\tLong Integer, \n"
            "\t[Flag]\t\t\tBoolean NOT NULL, \n"
            "\t[Small]\t\t\tByte, \n"
            "\t[Count]\t\t\tInteger, \n"
            "\t[Price]\t\t\tCurrency, \n"
            "\t[Ratio]\t\t\tSingle, \n"
            "\t[Measure]\t\t\tDouble, \n"
            "\t[When]\t\t\tDateTime, \n"
            "\t[Label]\t\t\tText (20), \n"
            "\t[Code]\t\t\tText (4), \n"
            "\t[Picture]\t\t\tOLE (255), \n"
            "\t[Notes]\t\t\tMemo/Hyperlink (255), \n"
            "\t[Link]\t\t\tMemo/Hyperlink (255), \n"
            "\t[Tag]\t\t\tReplication ID, \n" +
                std::string(jet4() ? "\t[Raw]\t\t\tBinary, \n\t[Amount]\t\t\tNumeric (12, 0)\n"
                                   : "\t[Raw]\t\t\tBinary\n"));
  const std::string header =
      "Counter,Flag,Small,Count,Price,Ratio,Measure,When,Label,Code,Picture,Notes,Link,Tag,Raw";
  EXPECT_EQ(Read("mdb-export", {path, "Types"}),
            header + (jet4() ? ",Amount" : "") + "\n" +
                "1,1,200,-1234,1234.5678,0.5,-2.25,\"04/01/24 12:00:00\",\"first\",\"AB12\","
                "\"ole\",\"a memo\",\"Jet#http://example.com/#\","
                "\"{04030201-0605-0807-090A0B0C0D0E0F10}\",\"raw\"" +
                (jet4() ? ",-9876543210" : "") + "\n" + "2,0,,,,,,,,,,,,," + (jet4() ? "," : "") +
                "\n");
}

// ---- properties ----

TEST_P(FormatTest, TableAndColumnPropertiesAreInTheCatalog) {
  Database db = EveryTypeDatabase(GetParam());
  Table& t = db.tables[0];
  t.properties = {TextProperty(u"ValidationRule", u"[Count]<[Small]"),
                  TextProperty(u"ValidationText", u"Count below Small"),
                  MemoProperty(u"Description", u"every type", false)};
  t.columns[3].properties = {MemoProperty(u"DefaultValue", u"7"), BoolProperty(u"Required", true),
                             TextProperty(u"ValidationRule", u">0"),
                             TextProperty(u"ValidationText", u"positive")};
  t.columns[8].properties = {BoolProperty(u"AllowZeroLength", true),
                             MemoProperty(u"Description", u"the label", false)};
  const std::string path = Write(db);
  ExpectReadsQuietly(path, db);
  // mdb-prop prints each block's properties in hash order: compare sorted lines.
  std::istringstream in(Read("mdb-prop", {path, "Types"}));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  std::vector<std::string> blocks;
  std::string block;
  std::vector<std::string> pending;
  auto flush = [&] {
    std::sort(pending.begin(), pending.end());
    for (const std::string& p : pending) block += p + "\n";
    if (!block.empty()) blocks.push_back(block);
    block.clear();
    pending.clear();
  };
  for (const std::string& l : lines) {
    if (l.rfind("name:", 0) == 0) {
      flush();
      block = l + "\n";
    } else if (!l.empty()) {
      pending.push_back(l);
    }
  }
  flush();
  EXPECT_EQ(blocks, (std::vector<std::string>{
                        "name: (none)\n\tDescription: every type\n"
                        "\tValidationRule: [Count]<[Small]\n\tValidationText: Count below Small\n",
                        "name: Count\n\tDefaultValue: 7\n\tRequired: yes\n"
                        "\tValidationRule: >0\n\tValidationText: positive\n",
                        "name: Label\n\tAllowZeroLength: yes\n\tDescription: the label\n"}));
  // mdb-schema turns Required into NOT NULL.
  EXPECT_NE(Read("mdb-schema", {"--no-relations", "-T", "Types", path, "access"})
                .find("[Count]\t\t\tInteger NOT NULL"),
            std::string::npos);
}

// ---- indexes and relationships ----

Database Related(Format format) {
  Database db;
  db.format = format;
  Table parent;
  parent.name = u"Parent";
  Column id = MakeColumn(u"Id", ColumnType::kLong);
  id.autoincrement = true;
  parent.columns = {id, MakeColumn(u"Name", ColumnType::kText, 30),
                    MakeColumn(u"Born", ColumnType::kDateTime)};
  parent.indexes = {
      {u"PrimaryKey", {{u"Id", false}}, true, false, false, false},
      {u"ByName", {{u"Name", false}, {u"Born", true}}, false, true, false, false},
      {u"Born", {{u"Born", true}}, false, false, true, true},
  };
  Table child;
  child.name = u"Child";
  child.columns = {MakeColumn(u"Id", ColumnType::kLong), MakeColumn(u"ParentId", ColumnType::kLong),
                   MakeColumn(u"OtherId", ColumnType::kLong),
                   MakeColumn(u"LooseId", ColumnType::kLong)};
  child.indexes = {{u"PrimaryKey", {{u"Id", false}}, true, false, false, false},
                   {u"OtherId", {{u"OtherId", false}}, false, false, false, false}};
  db.tables = {parent, child};
  db.relationships = {
      {u"ParentChild", u"Parent", u"Child", {{u"Id", u"ParentId"}}, true, true, true},
      {u"ParentChild1", u"Parent", u"Child", {{u"Id", u"OtherId"}}, true, false, false},
      {u"ParentChild2",
       u"Parent",
       u"Child",
       {{u"Id", u"LooseId"}},
       false,
       false,
       false,
       false,
       true},
  };
  return db;
}

TEST_P(FormatTest, IndexesAndRelationshipsAsDescribed) {
  const Database db = Related(GetParam());
  const std::string path = Write(db);
  ExpectReadsQuietly(path, db);
  const std::string schema = Read("mdb-schema", {"--indexes", "--relations", path, "postgres"});
  EXPECT_EQ(LinesStartingWith(schema, "ALTER TABLE") + LinesStartingWith(schema, "CREATE") +
                LinesStartingWith(schema, "-- Relationship"),
            "ALTER TABLE \"parent\" ADD CONSTRAINT \"parent_pkey\" PRIMARY KEY (\"id\");\n"
            "ALTER TABLE \"child\" ADD CONSTRAINT \"child_pkey\" PRIMARY KEY (\"id\");\n"
            "ALTER TABLE \"Child\" ADD CONSTRAINT \"child_parentid_fk\" FOREIGN KEY (\"parentid\") "
            "REFERENCES \"Parent\"(\"id\") ON UPDATE CASCADE ON DELETE CASCADE DEFERRABLE "
            "INITIALLY IMMEDIATE;\n"
            "ALTER TABLE \"Child\" ADD CONSTRAINT \"child_otherid_fk\" FOREIGN KEY (\"otherid\") "
            "REFERENCES \"Parent\"(\"id\") DEFERRABLE INITIALLY IMMEDIATE;\n"
            "CREATE TABLE IF NOT EXISTS \"parent\"\n"
            "CREATE UNIQUE INDEX \"parent_byname_idx\" ON \"parent\" (\"name\", \"born\" DESC);\n"
            "CREATE INDEX \"parent_born_idx\" ON \"parent\" (\"born\" DESC);\n"
            "CREATE TABLE IF NOT EXISTS \"child\"\n"
            "CREATE INDEX \"child_otherid_idx\" ON \"child\" (\"otherid\");\n"
            "-- Relationship from \"Child\" (\"looseid\") to \"Parent\"(\"id\") does not enforce "
            "integrity.\n");
  EXPECT_EQ(Read("mdb-export", {"-H", path, "MSysRelationships"}),
            "\"ParentChild\",4352,1,0,\"Child\",\"ParentId\",\"Parent\",\"Id\"\n"
            "\"ParentChild1\",0,1,0,\"Child\",\"OtherId\",\"Parent\",\"Id\"\n"
            "\"ParentChild2\",16777218,1,0,\"Child\",\"LooseId\",\"Parent\",\"Id\"\n");
}

// ---- queries ----

struct QueryCase {
  std::string name;
  Query query;
  // MSysQueries rows after ObjectId: Attribute, Order (printed empty: it
  // starts with a zero byte), Name1, Name2, Expression, Flag; Jet 4 adds LvExtra.
  std::vector<std::string> rows;
  QueryType type;
  friend void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }
};

class QueryTest : public MdbTools,
                  public testing::WithParamInterface<std::tuple<Format, QueryCase>> {};

TEST_P(QueryTest, RowsOfMSysQueriesAndTheCatalogType) {
  const auto& [format, c] = GetParam();
  Database db;
  db.format = format;
  Table t;
  t.name = u"T1";
  t.columns = {MakeColumn(u"a", ColumnType::kLong), MakeColumn(u"b", ColumnType::kText, 10)};
  db.tables = {t};
  db.queries = {c.query};
  const std::string path = Write(db);
  ExpectReadsQuietly(path, db);
  std::string expected;
  for (const std::string& row : c.rows) {
    // "|n" ends a row whose Jet 4 / ACE LvExtra is n; Jet 3 has no such column.
    const size_t bar = row.find('|');
    const std::string lv_extra = bar == std::string::npos ? "" : row.substr(bar + 1);
    expected += "-2147483648," + row.substr(0, bar) +
                (format != Format::kJet3 ? "," + lv_extra : "") + "\n";
  }
  EXPECT_EQ(Read("mdb-export", {"-H", path, "MSysQueries"}), expected);
  EXPECT_EQ(Read("mdb-queries", {"-L", path}), Utf8(c.query.name) + " \n");
  const std::string catalog = Read("mdb-export", {"-H", path, "MSysObjects"});
  EXPECT_NE(catalog.find("\"" + Utf8(c.query.name) +
                         "\",5,\"01/01/00 12:00:00\",\"01/01/00 12:00:00\",," +
                         std::to_string(static_cast<int>(c.type)) + ","),
            std::string::npos)
      << catalog;
}

Query Q(std::u16string name, QueryType type) {
  Query q;
  q.name = std::move(name);
  q.type = type;
  return q;
}

std::vector<QueryCase> QueryCases() {
  std::vector<QueryCase> cases;
  {
    Query q = Q(u"Sel", QueryType::kSelect);
    q.parameters = {{u"Low", ParameterType::kLong, 0}, {u"Word", ParameterType::kText, 20}};
    q.select_options = kSelectDistinct | kSelectTop | kSelectPercent;
    q.top = u"10";
    q.tables = {{u"T1", u"x", u""}, {u"T1", u"y", u""}};
    q.columns = {{u"x.a", u"A1", u"", 0}, {u"y.b", u"", u"", 0}};
    q.joins = {{u"x", u"y", JoinKind::kLeft, u"x.a=y.a"}};
    q.where = u"((x.a)>[Low])";
    q.group_by = {{u"x.a", 0}, {u"y.b", 0}};
    q.having = u"((Count(*))>1)";
    q.order_by = {{u"x.a", true}, {u"y.b", false}};
    cases.push_back(
        {"Select",
         q,
         {"0,,,,,0", "1,,,,,1", "2,,\"Low\",,,4", "2,,\"Word\",,,10|20", "3,,\"10\",,,50",
          "5,,\"T1\",\"x\",,", "5,,\"T1\",\"y\",,", "6,,\"A1\",,\"x.a\",0", "6,,,,\"y.b\",0",
          "7,,\"x\",\"y\",\"x.a=y.a\",2", "8,,,,\"((x.a)>[Low])\",", "9,,,,\"x.a\",0",
          "9,,,,\"y.b\",0", "10,,,,\"((Count(*))>1)\",", "11,,\"D\",,\"x.a\",", "11,,,,\"y.b\",",
          "255,,,,,"},
         QueryType::kSelect});
  }
  {
    Query q = Q(u"Cross", QueryType::kCrosstab);
    q.tables = {{u"T1", u"", u""}};
    q.columns = {{u"Count(T1.a)", u"n", u"", 0},
                 {u"T1.b", u"", u"", kCrosstabRowHeading},
                 {u"T1.a", u"", u"", kCrosstabPivot}};
    q.group_by = {{u"T1.b", kCrosstabRowHeading}, {u"T1.a", 0}};
    cases.push_back(
        {"Crosstab",
         q,
         {"0,,,,,0", "1,,,,,6", "5,,\"T1\",,,", "6,,\"n\",,\"Count(T1.a)\",0", "6,,,,\"T1.b\",2",
          "6,,,,\"T1.a\",1", "9,,,,\"T1.b\",2", "9,,,,\"T1.a\",0", "255,,,,,"},
         QueryType::kCrosstab});
  }
  {
    Query q = Q(u"Del", QueryType::kDelete);
    q.tables = {{u"T1", u"", u""}};
    q.columns = {{u"T1.*", u"", u"", 0}};
    q.where = u"((T1.a)=0)";
    cases.push_back({"Delete",
                     q,
                     {"0,,,,,0", "1,,,,,5", "5,,\"T1\",,,", "6,,,,\"T1.*\",0",
                      "8,,,,\"((T1.a)=0)\",", "255,,,,,"},
                     QueryType::kDelete});
  }
  {
    Query q = Q(u"Upd", QueryType::kUpdate);
    q.tables = {{u"T1", u"", u""}};
    q.columns = {{u"[a]+1", u"", u"T1.a", 0}};
    cases.push_back({"Update",
                     q,
                     {"0,,,,,0", "1,,,,,4", "5,,\"T1\",,,", "6,,,\"T1.a\",\"[a]+1\",0", "255,,,,,"},
                     QueryType::kUpdate});
  }
  {
    Query q = Q(u"App", QueryType::kAppend);
    q.target = u"T2";
    q.target_database = u"C:\\other.mdb";
    q.columns = {{u"1", u"", u"a", kAppendValue}, {u"\"x\"", u"", u"b", kAppendValue}};
    cases.push_back({"AppendValues",
                     q,
                     {"0,,,,,0", "1,,\"T2\",\"C:\\other.mdb\",,3", "6,,,\"a\",\"1\",-32768",
                      "6,,,\"b\",\"\"\"x\"\"\",-32768", "255,,,,,"},
                     QueryType::kAppend});
  }
  {
    Query q = Q(u"Make", QueryType::kMakeTable);
    q.target = u"T3";
    q.source_database = u"C:\\src.mdb";
    q.select_options = kSelectAllFields;
    q.tables = {{u"T1", u"", u""}};
    cases.push_back({"MakeTable",
                     q,
                     {"0,,,,,0", "1,,\"T3\",,,2", "3,,,,,1", "4,,\"C:\\src.mdb\",,,",
                      "5,,\"T1\",,,", "255,,,,,"},
                     QueryType::kMakeTable});
  }
  {
    Query q = Q(u"Uni", QueryType::kUnion);
    q.select_options = kSelectDistinct;
    q.union_left = u"SELECT a FROM T1";
    q.union_right = u"SELECT a FROM T2";
    q.order_by = {{u"a", false}};
    cases.push_back({"Union",
                     q,
                     {"0,,,,,0", "1,,,,,9", "3,,,,,2", "5,,,\"X7YZ_____1\",\"SELECT a FROM T1\",",
                      "5,,,\"X7YZ_____2\",\"SELECT a FROM T2\",", "11,,,,\"a\",", "255,,,,,"},
                     QueryType::kUnion});
  }
  {
    Query q = Q(u"Ddl", QueryType::kDdl);
    q.sql = u"CREATE TABLE T4 (c TEXT(10));";
    cases.push_back({"Ddl",
                     q,
                     {"0,,,,,0", "1,,,,\"CREATE TABLE T4 (c TEXT(10));\",7", "255,,,,,"},
                     QueryType::kDdl});
  }
  {
    Query q = Q(u"Pass", QueryType::kPassThrough);
    q.connect = u"ODBC;DSN=sales;UID=sa;PWD=secret;";
    q.sql = u"SELECT * FROM orders";
    cases.push_back(
        {"PassThrough",
         q,
         {"0,,,,,0", "1,,\"ODBC;DSN=sales;UID=sa;PWD=secret;\",,\"SELECT * FROM orders\",8",
          "255,,,,,"},
         QueryType::kPassThrough});
  }
  {
    Query q = Q(u"PassNoRecords", QueryType::kPassThroughNoRecords);
    q.connect = u"ODBC;DSN=address;DATABASE=Address";
    q.sql = u"UPDATE d SET a = 1";
    cases.push_back({"PassThroughNoRecords",
                     q,
                     {"0,,,,,0", "1,,\"ODBC;DSN=address;DATABASE=Address\",,\"UPDATE d SET a = 1\",10",
                      "255,,,,,"},
                     QueryType::kPassThroughNoRecords});
  }
  {
    // A derived table, and a join of two conditions as two rows of one join.
    Query q = Q(u"Derived", QueryType::kSelect);
    q.tables = {{u"", u"D", u"SELECT a, b FROM T1"}, {u"T1", u"", u""}};
    q.columns = {{u"D.b", u"", u"", 0}};
    q.joins = {{u"D", u"T1", JoinKind::kInner, u"D.a = T1.a"},
               {u"D", u"T1", JoinKind::kInner, u"D.b = T1.b"}};
    cases.push_back({"DerivedTableAndJoinConditions",
                     q,
                     {"0,,,,,0", "1,,,,,1", "5,,,\"D\",\"SELECT a, b FROM T1\",",
                      "5,,\"T1\",,,", "6,,,,\"D.b\",0", "7,,\"D\",\"T1\",\"D.a = T1.a\",1",
                      "7,,\"D\",\"T1\",\"D.b = T1.b\",1", "255,,,,,"},
                     QueryType::kSelect});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Types, QueryTest,
                         testing::Combine(testing::Values(Format::kJet3, Format::kJet4,
                                                          Format::kAce12),
                                          testing::ValuesIn(QueryCases())),
                         [](const auto& info) {
                           const Format format = std::get<0>(info.param);
                           return std::string(format == Format::kJet3   ? "Jet3"
                                              : format == Format::kJet4 ? "Jet4"
                                                                        : "Ace12") +
                                  std::get<1>(info.param).name;
                         });

// ---- linked, hidden and system objects ----

TEST_P(FormatTest, LinkedHiddenAndSystemObjects) {
  Database db = EveryTypeDatabase(GetParam());
  db.tables[0].hidden = true;
  Table app;
  app.name = u"MSysApp";
  app.system = true;
  app.columns = {MakeColumn(u"x", ColumnType::kLong)};
  db.tables.push_back(app);
  LinkedTable access;
  access.name = u"Remote";
  access.database = u"C:\\data\\back.mdb";
  access.foreign_name = u"Orders";
  LinkedTable odbc;
  odbc.name = u"Sales";
  odbc.kind = LinkedTable::Kind::kOdbc;
  odbc.connect = u"DSN=sales;UID=sa;PWD=secret;DATABASE=shop";
  odbc.foreign_name = u"dbo.Sales";
  odbc.saved_password = true;
  db.linked_tables = {access, odbc};
  const std::string path = Write(db);
  ExpectReadsQuietly(path, db);
  // Links are no tables to mdb-tables; an application's system table is
  // listed only with -S; the hidden user table is listed.
  EXPECT_EQ(Read("mdb-tables", {"-1", path}), "Types\n");
  EXPECT_EQ(Read("mdb-tables", {"-1", "-S", path}),
            "MSysObjects\nMSysACEs\nMSysQueries\nMSysRelationships\nTypes\nMSysApp\n");
  const std::string catalog = Read("mdb-export", {"-H", path, "MSysObjects"});
  EXPECT_EQ(LinesStartingWith(catalog, "-2147483648,") + LinesStartingWith(catalog, "-2147483647,"),
            "-2147483648,251658241,\"Remote\",6,\"01/01/00 12:00:00\",\"01/01/00 12:00:00\",,"
            "2097152,\"C:\\data\\back.mdb\",,\"Orders\",,,,,,\n"
            "-2147483647,251658241,\"Sales\",4,\"01/01/00 12:00:00\",\"01/01/00 12:00:00\",,"
            "537919488,,\"DSN=sales;UID=sa;PWD=secret;DATABASE=shop\",\"dbo.Sales\",,,,,,\n");
  EXPECT_NE(catalog.find(",\"Types\",1,\"01/01/00 12:00:00\",\"01/01/00 12:00:00\",,8,"),
            std::string::npos);
  EXPECT_NE(catalog.find(",\"MSysApp\",1,\"01/01/00 12:00:00\",\"01/01/00 12:00:00\",,2,"),
            std::string::npos);
}

// ---- password and page encryption ----

TEST_P(FormatTest, PasswordAndEncryptedPagesStillRead) {
  Database db = EveryTypeDatabase(GetParam());
  db.password = u"secret";
  db.page_key = 0x5A17C0DE;
  const std::string path = Write(db);
  ExpectReadsQuietly(path, db);
  EXPECT_EQ(Read("mdb-export", {path, "Types"}),
            Read("mdb-export", {Write(EveryTypeDatabase(GetParam()), "plain.mdb"), "Types"}));
}

// Columns whose numbers (the order of their data) differ from the order of
// their entries: mdbtools lists them by number.
TEST_P(FormatTest, ColumnNumbersApartFromEntryOrder) {
  Database db;
  db.format = GetParam();
  Table t;
  t.name = u"Moved";
  t.columns = {MakeColumn(u"e0_text", ColumnType::kText, 10),
               MakeColumn(u"e1_long", ColumnType::kLong), MakeColumn(u"e2_memo", ColumnType::kMemo),
               MakeColumn(u"e3_flag", ColumnType::kBoolean),
               MakeColumn(u"e4_double", ColumnType::kDouble)};
  t.column_numbers = {3, 0, 4, 1, 2};
  t.rows = {{u"text", int64_t{7}, u"memo", true, 0.25},
            {std::monostate{}, int64_t{-8}, std::monostate{}, false, std::monostate{}}};
  t.indexes = {{u"ByText", {{u"e0_text", false}, {u"e4_double", true}}}};
  db.tables = {t};
  const std::string path = Write(db);
  ExpectReadsQuietly(path, db);
  EXPECT_EQ(Read("mdb-export", {path, "Moved"}),
            "e1_long,e3_flag,e4_double,e0_text,e2_memo\n"
            "7,1,0.25,\"text\",\"memo\"\n"
            "-8,0,,,\n");
  const std::string schema = Read("mdb-schema", {"--indexes", "--no-relations", path, "postgres"});
  EXPECT_EQ(LinesStartingWith(schema, "CREATE INDEX"),
            "CREATE INDEX \"moved_bytext_idx\" ON \"moved\" (\"e0_text\", \"e4_double\" DESC);\n");
}

// ---- a definition over several pages, long values, many rows ----

TEST_P(FormatTest, WideTableDefinitionSpillsOverPages) {
  Database db;
  db.format = GetParam();
  Table t;
  t.name = u"Wide";
  std::vector<Value> row;
  std::string header, values;
  for (int i = 0; i < 240; ++i) {
    std::u16string name = u"Column_with_a_long_name_" + std::u16string(1, u'A' + i / 26) +
                          std::u16string(1, u'a' + i % 26);
    t.columns.push_back(MakeColumn(name, i % 2 ? ColumnType::kText : ColumnType::kLong, 10));
    row.push_back(i % 2 ? Value{u"v" + std::u16string(1, u'a' + i % 26)} : Value{int64_t{i}});
    if (i) {
      header += ",";
      values += ",";
    }
    header += Utf8(name);
    values += i % 2 ? "\"v" + std::string(1, static_cast<char>('a' + i % 26)) + "\""
                    : std::to_string(i);
  }
  t.rows = {row};
  db.tables = {t};
  const std::string path = Write(db);
  ExpectReadsQuietly(path, db);
  // The definition of the first user table starts at page 6 and links on.
  const std::string file = ReadAll(path);
  const size_t page = jet4() ? 4096 : 2048;
  ASSERT_GT(file.size(), 7 * page);
  EXPECT_EQ(file[6 * page], 0x02);
  EXPECT_NE(file.substr(6 * page + 4, 4), std::string(4, '\0'));
  EXPECT_EQ(Read("mdb-export", {path, "Wide"}), header + "\n" + values + "\n");
}

TEST_P(FormatTest, LongValuesInlineOnOnePageAndChained) {
  Database db;
  db.format = GetParam();
  Table t;
  t.name = u"Notes";
  t.columns = {MakeColumn(u"n", ColumnType::kLong), MakeColumn(u"text", ColumnType::kMemo),
               MakeColumn(u"blob", ColumnType::kOle)};
  std::string expected = "n,text,blob\n";
  int n = 0;
  for (size_t length : {10, 700, 1900, 3900, 25000}) {
    std::u16string text;
    std::string utf8;
    for (size_t i = 0; i < length; ++i) {
      char c = static_cast<char>('a' + (i * 7 + length) % 26);
      text.push_back(static_cast<char16_t>(c));
      utf8.push_back(c);
    }
    t.rows.push_back({int64_t{++n}, text, Bytes{utf8}});
    expected += std::to_string(n) + ",\"" + utf8 + "\",\"" + utf8 + "\"\n";
  }
  db.tables = {t};
  const std::string path = Write(db);
  ExpectReadsQuietly(path, db);
  EXPECT_EQ(Read("mdb-export", {path, "Notes"}), expected);
}

// Rows of every length from a few bytes to past 768: in Jet 3 the offsets
// of the variable values need a jump table past each 256 bytes.
TEST_P(FormatTest, RowsOfEveryLengthAcrossOffsetBoundaries) {
  Database db;
  db.format = GetParam();
  Table t;
  t.name = u"Lengths";
  t.columns = {MakeColumn(u"n", ColumnType::kLong), MakeColumn(u"a", ColumnType::kText, 10),
               MakeColumn(u"m", ColumnType::kMemo), MakeColumn(u"b", ColumnType::kText, 10)};
  std::string expected = "n,a,m,b\n";
  for (int n = 0; n < 800; ++n) {
    const std::string memo(n, static_cast<char>('a' + n % 26));
    t.rows.push_back({int64_t{n}, u"left", std::u16string(memo.begin(), memo.end()), u"right"});
    // mdb-export leaves an empty value unquoted, as it does a Null.
    expected += std::to_string(n) + ",\"left\"," + (n ? "\"" + memo + "\"" : "") + ",\"right\"\n";
  }
  db.tables = {t};
  const std::string path = Write(db);
  ExpectReadsQuietly(path, db);
  EXPECT_EQ(Read("mdb-export", {path, "Lengths"}), expected);
}

TEST_P(FormatTest, ManyRowsOverManyPages) {
  Database db;
  db.format = GetParam();
  Table t;
  t.name = u"Rows";
  t.columns = {MakeColumn(u"n", ColumnType::kLong), MakeColumn(u"s", ColumnType::kText, 40)};
  std::string expected = "n,s\n";
  for (int i = 0; i < 5000; ++i) {
    std::string s = "row number " + std::to_string(i);
    t.rows.push_back({int64_t{i}, std::u16string(s.begin(), s.end())});
    expected += std::to_string(i) + ",\"" + s + "\"\n";
  }
  db.tables = {t};
  const std::string path = Write(db);
  ExpectReadsQuietly(path, db);
  EXPECT_EQ(Read("mdb-export", {path, "Rows"}), expected);
}

// Rows as a database that has been worked on holds them: Unicode-compressed
// Jet 4 text, deleted rows between the live ones, rows moved to a page of
// their own. mdbtools lists a moved row where it now lives, so the lines are
// compared in order of the key.
TEST_P(FormatTest, CompressedDeletedAndMovedRows) {
  Database db;
  db.format = GetParam();
  Table t;
  t.name = u"Kept";
  Column text = MakeColumn(u"text", ColumnType::kText, 40);
  text.compressed = true;
  Column memo = MakeColumn(u"memo", ColumnType::kMemo);
  memo.compressed = true;
  t.columns = {MakeColumn(u"n", ColumnType::kLong), text, memo};
  const std::u16string long_memo(3000, u'x');
  t.rows = {{int64_t{1}, u"plain text", long_memo},
            {int64_t{2}, u"\u00c4rger", u"ab"},
            {int64_t{3}, u"\u20ac100", std::monostate{}},  // the euro sign needs two bytes
            {int64_t{4}, u"moved", u"moved too"}};
  t.deleted_rows = {{int64_t{-1}, u"gone", u"gone"}, {int64_t{-2}, u"gone too", std::monostate{}}};
  t.moved_rows = {1, 3};
  db.tables = {t};
  const std::string path = Write(db);
  ExpectReadsQuietly(path, db);
  std::istringstream in(Read("mdb-export", {"-H", path, "Kept"}));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"1,\"plain text\",\"" + std::string(3000, 'x') + "\"",
                                             "2,\"\xc3\x84rger\",\"ab\"",
                                             "3,\"\xe2\x82\xac"
                                             "100\",",
                                             "4,\"moved\",\"moved too\""}));
}

// ---- the demo's sample database and the benchmarks' databases ----

TEST_P(FormatTest, SampleDatabaseInJapanese) {
  const Database db = SampleDatabase(GetParam());
  const std::string path = Write(db);
  ExpectReadsQuietly(path, db);
  EXPECT_EQ(Read("mdb-tables", {"-1", path}), "顧客\n商品\n受注\n受注明細\n");
  EXPECT_EQ(Read("mdb-queries", {"-L", path}),
            "顧客別受注一覧 月別商品売上 単価値上げ 受注履歴追加 受注履歴作成 出荷済み受注削除 "
            "取引先一覧 上位商品 \n");
  const std::string schema = Read("mdb-schema", {"--relations", path, "postgres"});
  EXPECT_EQ(LinesStartingWith(schema, "ALTER TABLE \"受注"),
            "ALTER TABLE \"受注\" ADD CONSTRAINT \"受注_pkey\" PRIMARY KEY (\"受注id\");\n"
            "ALTER TABLE \"受注明細\" ADD CONSTRAINT \"受注明細_pkey\" PRIMARY KEY (\"受注id\", "
            "\"商品id\");\n"
            "ALTER TABLE \"受注\" ADD CONSTRAINT \"受注_顧客id_fk\" FOREIGN KEY (\"顧客id\") "
            "REFERENCES \"顧客\"(\"顧客id\") ON UPDATE CASCADE DEFERRABLE INITIALLY IMMEDIATE;\n"
            "ALTER TABLE \"受注明細\" ADD CONSTRAINT \"受注明細_受注id_fk\" FOREIGN KEY "
            "(\"受注id\") REFERENCES \"受注\"(\"受注id\") ON DELETE CASCADE DEFERRABLE INITIALLY "
            "IMMEDIATE;\n"
            "ALTER TABLE \"受注明細\" ADD CONSTRAINT \"受注明細_商品id_fk\" FOREIGN KEY "
            "(\"商品id\") REFERENCES \"商品\"(\"商品id\") DEFERRABLE INITIALLY IMMEDIATE;\n");
  EXPECT_EQ(Read("mdb-export", {path, "受注"}),
            "受注ID,顧客ID,受注日,出荷済み,送料\n"
            "1,1,\"04/02/24 00:00:00\",1,500.0000\n"
            "2,2,\"04/05/24 00:00:00\",0,0.0000\n"
            "3,1,\"04/13/24 00:00:00\",0,800.0000\n");
  const std::string catalog = Read("mdb-export", {"-H", path, "MSysObjects"});
  EXPECT_NE(catalog.find("\"仕入先\",6,\"04/01/24 09:00:00\",\"04/01/24 09:00:00\",,2097152,"
                         "\"C:\\データ\\仕入管理.mdb\",,\"仕入先\""),
            std::string::npos);
}

TEST_P(FormatTest, SizedDatabaseForBenchmarks) {
  const Database db = SizedDatabase({GetParam(), 12, 20, 30});
  const std::string path = Write(db);
  ExpectReadsQuietly(path, db);
  EXPECT_EQ(Read("mdb-tables", {"-1", path}),
            "T00000\nT00001\nT00002\nT00003\nT00004\nT00005\nT00006\nT00007\nT00008\nT00009\n"
            "T00010\nT00011\n");
  EXPECT_EQ(Read("mdb-queries", {"-L", path}), "Q00000 Q00002 Q00004 Q00006 Q00008 Q00010 \n");
  const std::string relations = Read("mdb-export", {"-H", path, "MSysRelationships"});
  EXPECT_EQ(std::count(relations.begin(), relations.end(), '\n'), 6);
  const std::string rows = Read("mdb-export", {"-H", path, "T00011"});
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 30);
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatTest, testing::Values(Format::kJet3, Format::kJet4),
                         FormatName);

}  // namespace
}  // namespace jetstruct::jetwrite
