// jetstruct-dump as a process: each form of its command line, with its whole
// output, error output and status; the page form against the CGI program's
// response to the same name, byte for byte.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <memory>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dump/structure_json.h"
#include "jetwrite/sized_database.h"
#include "jetwrite/writer.h"
#include "scratch_folder.h"

namespace jetstruct::dump {
namespace {

struct ProgramRun {
  std::string out;
  std::string err;
  int status = -1;
};

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
  close(fd);
  return bytes;
}

// Runs `program` with `arguments` and, when given, `environment` alone;
// standard output and standard error are pipes, or standard output is
// `output` when that is a descriptor (then `out` stays empty).
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>* environment = nullptr, int output = -1) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(output >= 0 ? output : out[1], 1);
    dup2(err[1], 2);
    close(out[0]), close(out[1]), close(err[0]), close(err[1]);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (environment) {
      std::vector<char*> envp;
      for (const std::string& entry : *environment) envp.push_back(const_cast<char*>(entry.c_str()));
      envp.push_back(nullptr);
      execve(program.c_str(), argv.data(), envp.data());
    } else {
      execv(program.c_str(), argv.data());
    }
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  ProgramRun run;
  run.out = ReadAll(out[0]);  // the error output is a few lines: it cannot fill its pipe meanwhile
  run.err = ReadAll(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// A small database whose names hold a quote, a backslash and a Japanese
// name: two tables joined by a relation, a primary key and a query.
jetwrite::Database SmallDatabase() {
  using namespace jetwrite;
  Database db;
  db.format = Format::kJet4;
  db.sort_order = 1041;
  Table orders{.name = u"Order \"quoted\"",
               .columns = {{.name = u"ID", .type = ColumnType::kLong, .autoincrement = true},
                           {.name = u"Path\\Name", .type = ColumnType::kText, .size = 40},
                           {.name = u"顧客", .type = ColumnType::kLong}},
               .indexes = {{.name = u"PrimaryKey", .columns = {{u"ID"}}, .primary = true},
                           {.name = u"ByPath", .columns = {{u"Path\\Name", true}}}}};
  Table customers{.name = u"顧客",
                  .columns = {{.name = u"ID", .type = ColumnType::kLong}},
                  .indexes = {{.name = u"PrimaryKey", .columns = {{u"ID"}}, .primary = true}}};
  db.tables = {orders, customers};
  db.relationships = {{.name = u"顧客Order", .table = u"顧客", .foreign_table = u"Order \"quoted\"",
                       .columns = {{u"ID", u"顧客"}}}};
  db.queries = {{.name = u"Pick",
                 .tables = {{.name = u"Order \"quoted\""}},
                 .columns = {{.expression = u"[Path\\Name]"}},
                 .where = u"[ID]>1"}};
  return db;
}

// Every type at its edges in one table: the least values, the greatest, a
// Null in every column, text needing quotes, an empty text and long value,
// a 3 MB memo (a chain of long-value rows), a GUID's byte order, dates before 1899-12-30 and with
// milliseconds; and many rows of another table, to be damaged.
constexpr size_t kLongMemo = size_t{3} << 20;

jetwrite::Database EdgesDatabase(jetwrite::Format format) {
  using namespace jetwrite;
  const bool jet4 = format == Format::kJet4;
  Database db;
  db.format = format;
  db.code_page = jet4 ? 1252 : 932;
  Table edges{.name = u"Edges",
              .columns = {MakeColumn(u"Flag", ColumnType::kBoolean),
                          MakeColumn(u"B", ColumnType::kByte),
                          MakeColumn(u"I", ColumnType::kInteger),
                          MakeColumn(u"L", ColumnType::kLong),
                          MakeColumn(u"C", ColumnType::kCurrency),
                          MakeColumn(u"S", ColumnType::kSingle),
                          MakeColumn(u"D", ColumnType::kDouble),
                          MakeColumn(u"T", ColumnType::kDateTime),
                          MakeColumn(u"Txt", ColumnType::kText, 50),
                          {.name = u"Packed", .type = ColumnType::kText, .size = 50, .compressed = jet4},
                          MakeColumn(u"M", ColumnType::kMemo),
                          MakeColumn(u"O", ColumnType::kOle),
                          MakeColumn(u"Bin", ColumnType::kBinary, 16),
                          MakeColumn(u"G", ColumnType::kGuid)}};
  std::string guid;
  for (int i = 0; i < 16; ++i) guid += static_cast<char>(i * 17);
  edges.rows = {
      {false, int64_t{0}, int64_t{-32768}, int64_t{INT32_MIN}, int64_t{INT64_MIN},
       -3.4028234663852886e38, -1.7976931348623157e308, -657434.0, u"a,\"b\"\nc",
       u"日本語", u"", Bytes{""}, Bytes{std::string("\x00\xff", 2)}, Bytes{guid}},
      {true, int64_t{255}, int64_t{32767}, int64_t{INT32_MAX}, int64_t{INT64_MAX},
       0.1, 0.1, 2958465.99998843, u"", u"plain", std::u16string(kLongMemo, u'm'),
       Bytes{std::string(300, '\x01')}, Bytes{""}, Bytes{std::string(16, '\xff')}},
      {std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
       std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
       std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}},
      {true, int64_t{1}, int64_t{-1}, int64_t{-1}, int64_t{-1234}, 1e10, 5e-324, -1.25,
       u" lead", u"x", u"\"", Bytes{"ab"}, Bytes{"\x10"}, Bytes{std::string(16, '\0')}},
      {false, int64_t{2}, int64_t{2}, int64_t{2}, int64_t{50000}, 2.5, -0.0,
       1.5 + 1.0 / 86400000, u"x", u"y", u"z", std::monostate{}, std::monostate{},
       std::monostate{}}};
  edges.rows[0][0] = false;
  Table many{.name = u"Many", .columns = {MakeColumn(u"N", ColumnType::kLong),
                                          MakeColumn(u"Name", ColumnType::kText, 50)}};
  for (int64_t i = 0; i < 3000; ++i) many.rows.push_back({i, u"row " + std::u16string(20, u'n')});
  db.tables = {edges, many};
  return db;
}

// The CSV the edges table gives: `jet3` in code page 932, without Unicode
// compression (the text reads the same).
std::string EdgesCsv() {
  return "Flag,B,I,L,C,S,D,T,Txt,Packed,M,O,Bin,G\n"
         "0,0,-32768,-2147483648,-922337203685477.5808,-3.4028235e+38,-1.7976931348623157e+308,"
         "0100-01-01 00:00:00,\"a,\"\"b\"\"\nc\",日本語,\"\",\"\",00ff,"
         "{33221100-5544-7766-8899-AABBCCDDEEFF}\n"
         "1,255,32767,2147483647,922337203685477.5807,0.1,0.1,9999-12-31 23:59:59,\"\",plain," +
         std::string(kLongMemo, 'm') + "," + [] {
           std::string hex;
           for (int i = 0; i < 300; ++i) hex += "01";
           return hex;
         }() + ",\"\",{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}\n"
         "0,,,,,,,,,,,,,\n"  // a Yes/No value is its bit in the null mask: never Null
         "1,1,-1,-1,-0.1234,1e+10,5e-324,1899-12-29 06:00:00, lead,x,\"\"\"\",6162,10,"
         "{00000000-0000-0000-0000-000000000000}\n"
         "0,2,2,2,5.0000,2.5,-0,1899-12-31 12:00:00.001,x,y,z,,,\n";
}

// A table whose columns "Gone" (a Text, before the variable-length B and M)
// and "Was" (a Long, before the fixed N) were deleted after its rows were
// written: the rows keep their values, the columns after them their numbers
// and slots.
jetwrite::Database DeletedColumnDatabase(jetwrite::Format format) {
  using jetwrite::ColumnType;
  using jetwrite::MakeColumn;
  jetwrite::Database db{.format = format};
  jetwrite::Column gone = MakeColumn(u"Gone", ColumnType::kText, 20);
  gone.deleted = true;
  jetwrite::Column was = MakeColumn(u"Was", ColumnType::kLong);
  was.deleted = true;
  jetwrite::Table table{.name = u"T",
                        .columns = {MakeColumn(u"A", ColumnType::kLong), gone,
                                    MakeColumn(u"B", ColumnType::kText, 20), was,
                                    MakeColumn(u"N", ColumnType::kInteger),
                                    MakeColumn(u"M", ColumnType::kMemo)}};
  table.rows = {{int64_t{1}, u"old text", u"after", int64_t{-7}, int64_t{12}, u"memo, one"},
                {int64_t{2}, std::monostate{}, u"", int64_t{8}, std::monostate{}, u"x"},
                {int64_t{3}, u"more", std::monostate{}, std::monostate{}, int64_t{-1},
                 std::monostate{}}};
  db.tables = {table};
  return db;
}

const std::string kDeletedColumnCsv = "A,B,N,M\n1,after,12,\"memo, one\"\n2,\"\",,x\n3,,-1,\n";

class DumpCommandTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One folder per process: ctest runs the cases as processes side by side.
    scratch_ = new testing_support::ScratchFolder("jetstruct-dump");
    folder_ = scratch_->path().string();
    jetwrite::WriteDatabaseFile(SmallDatabase(), folder_ + "/small.mdb");
    jetwrite::WriteDatabaseFile(EdgesDatabase(jetwrite::Format::kJet4), folder_ + "/edges.mdb");
    jetwrite::WriteDatabaseFile(EdgesDatabase(jetwrite::Format::kJet3), folder_ + "/edges97.mdb");
    // The same with its catalog's definition page (2) marked as a data page.
    std::string damaged = ReadFile(folder_ + "/small.mdb");
    damaged.at(2 * 4096) = '\x01';
    std::ofstream(folder_ + "/damaged.mdb", std::ios::binary) << damaged;
    jetwrite::WriteDatabaseFile(DeletedColumnDatabase(jetwrite::Format::kJet4), folder_ + "/deleted.mdb");
    jetwrite::WriteDatabaseFile(DeletedColumnDatabase(jetwrite::Format::kJet3), folder_ + "/deleted97.mdb");
    std::ofstream(folder_ + "/zeros.mdb", std::ios::binary) << std::string(4096, '\0');
  }
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }
  static testing_support::ScratchFolder* scratch_;
  static std::string folder_;
};
testing_support::ScratchFolder* DumpCommandTest::scratch_ = nullptr;
std::string DumpCommandTest::folder_;

// A percent escape for every byte of the path but letters, digits and "/._-".
std::string QueryFor(const std::string& path) {
  std::string query = "dbname=";
  for (const unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-') {
      query += static_cast<char>(c);
    } else {
      query += '%';
      query += "0123456789ABCDEF"[c >> 4];
      query += "0123456789ABCDEF"[c & 15];
    }
  }
  return query;
}

struct CommandCase {
  const char* name;
  std::vector<std::string> arguments;  // "@" stands for the test's folder
  int status;
  std::string out;  // "@" as above; a file name under expected/ when it ends in ".json"
  std::string err;
  friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
};

class DumpCommandCases : public DumpCommandTest, public testing::WithParamInterface<CommandCase> {};

const std::string kUsage =
    "usage: jetstruct-dump [--page | --sql=sqlite | --sql=postgresql] FILE | --csv FILE TABLE |\n"
    "       --csv-dir DIR FILE | --help\n";

TEST_P(DumpCommandCases, GivesItsOutputAndStatus) {
  const CommandCase& c = GetParam();
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) arguments.push_back(Replaced(argument, "@", folder_));
  const ProgramRun run = RunProgram(JETSTRUCT_DUMP_PROGRAM, arguments);
  EXPECT_EQ(run.status, c.status);
  if (c.out.ends_with(".json")) {
    EXPECT_EQ(Replaced(run.out, folder_, "@"), ReadFile(JETSTRUCT_DUMP_EXPECTED_DIR "/" + c.out));
  } else {
    EXPECT_EQ(run.out, c.out);
  }
  EXPECT_EQ(run.err, Replaced(c.err, "@", folder_));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DumpCommandCases,
    testing::Values(
        CommandCase{"NoArgument", {}, 2, "", kUsage},
        CommandCase{"TwoFiles", {"a.mdb", "b.mdb"}, 2, "", kUsage},
        CommandCase{"UnknownOption", {"-x"}, 2, "", kUsage},
        CommandCase{"PageWithoutFile", {"--page"}, 2, "", kUsage},
        CommandCase{"SqlOfNoDialect", {"--sql=oracle", "a.mdb"}, 2, "", kUsage},
        CommandCase{"SqlWithoutFile", {"--sql=sqlite"}, 2, "", kUsage},
        CommandCase{"SqlOfMissingFile", {"--sql=postgresql", "@/none.mdb"}, 1, "",
                    "jetstruct-dump: Couldn't find file '@/none.mdb'. (error 3024)\n"},
        CommandCase{"MissingFile", {"@/none.mdb"}, 1, "",
                    "jetstruct-dump: Couldn't find file '@/none.mdb'. (error 3024)\n"},
        CommandCase{"MissingFolder", {"@/no/none.mdb"}, 1, "",
                    "jetstruct-dump: '@/no/none.mdb' isn't a valid path. (error 3044)\n"},
        CommandCase{"NotJetFile", {"@/zeros.mdb"}, 1, "",
                    "jetstruct-dump: Unrecognized database format '@/zeros.mdb'. (error 3343)\n"},
        CommandCase{"NameNotUtf8", {"@/\xff.mdb"}, 1, "",
                    "jetstruct-dump: Not a valid file name. (error 3055)\n"},
        CommandCase{"DamagedDatabase", {"@/damaged.mdb"}, 1, "",
                    "jetstruct-dump: Can't open database '@/damaged.mdb'.  It may not be a database "
                    "that your application recognizes, or the file may be corrupt. (error 3049)\n"
                    "jetstruct-dump: damage found on page 2 by the check in JoinDefinitionPages "
                    "(jet/table_definition.cpp)\n"},
        CommandCase{"WrittenDatabase", {"@/small.mdb"}, 0, "small.json", ""},
        CommandCase{"CsvWithoutTable", {"--csv", "@/edges.mdb"}, 2, "", kUsage},
        CommandCase{"CsvOfEveryType", {"--csv", "@/edges.mdb", "Edges"}, 0, EdgesCsv(), ""},
        CommandCase{"CsvOfEveryTypeJet3", {"--csv", "@/edges97.mdb", "edges"}, 0, EdgesCsv(), ""},
        CommandCase{"CsvAfterDeletedColumns", {"--csv", "@/deleted.mdb", "T"}, 0, kDeletedColumnCsv, ""},
        CommandCase{"CsvAfterDeletedColumnsJet3", {"--csv", "@/deleted97.mdb", "T"}, 0, kDeletedColumnCsv,
                    ""},
        CommandCase{"CsvNoSuchTable", {"--csv", "@/edges.mdb", "None"}, 1, "",
                    "jetstruct-dump: The Microsoft Jet database engine cannot find the input "
                    "table or query 'None'.  Make sure it exists and that its name is spelled "
                    "correctly. (error 3078)\n"},
        CommandCase{"CsvOfMissingFile", {"--csv", "@/none.mdb", "Edges"}, 1, "",
                    "jetstruct-dump: Couldn't find file '@/none.mdb'. (error 3024)\n"}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST_F(DumpCommandTest, HelpDescribesEveryForm) {
  const ProgramRun run = RunProgram(JETSTRUCT_DUMP_PROGRAM, {"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.starts_with("usage: jetstruct-dump FILE\n       jetstruct-dump --page FILE\n"
                                  "       jetstruct-dump --sql=sqlite FILE\n"
                                  "       jetstruct-dump --sql=postgresql FILE\n"
                                  "       jetstruct-dump --csv FILE TABLE\n"
                                  "       jetstruct-dump --csv-dir DIR FILE\n\n"))
      << run.out;
}

// Damage found in the middle of a table: status 1, the number on standard
// error, and not one line of the rows before it on standard output. The
// last data page of the written file holds rows of "Many" (written last);
// its row count made larger than its row table allows is damage.
// Into a regular file the JSON goes out as it is made; a failure met after
// some of it went out takes it back, so the file holds what it held before.
TEST_F(DumpCommandTest, JsonIntoAFileIsTakenBackOnAFailure) {
  const std::string path = folder_ + "/large.mdb";
  jetwrite::WriteDatabaseFile(jetwrite::SizedDatabase({.tables = 300}), path);
  const ProgramRun piped = RunProgram(JETSTRUCT_DUMP_PROGRAM, {path});
  ASSERT_EQ(piped.status, 0) << piped.err;
  ASSERT_GT(piped.out.size(), 2 * kSpillSize);  // so that it goes out in pieces
  const std::string into = folder_ + "/large.json";
  {
    const int file = open(into.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const ProgramRun run = RunProgram(JETSTRUCT_DUMP_PROGRAM, {path}, nullptr, file);
    close(file);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadFile(into) == piped.out);
  }
  // The last table definition of the file, marked as a data page: the
  // failure comes when that table is written, late in the text.
  std::string bytes = ReadFile(path);
  constexpr size_t kPage = 4096;
  size_t last_definition = 0;
  for (size_t page = 1; page * kPage < bytes.size(); ++page) {
    if (bytes[page * kPage] == 0x02) last_definition = page;
  }
  ASSERT_NE(last_definition, 0u);
  bytes[last_definition * kPage] = 0x01;
  const std::string damaged = folder_ + "/large-damaged.mdb";
  std::ofstream(damaged, std::ios::binary) << bytes;
  for (const int mode : {O_WRONLY, O_WRONLY | O_APPEND}) {
    SCOPED_TRACE(mode == O_WRONLY ? "written at its offset" : "appended");
    const int file = open(into.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(write(file, "kept\n", 5), 5);
    close(file);
    // Opened to append, its offset is 0 until a write moves it to the end.
    const int reopened = open(into.c_str(), mode);
    if (mode == O_WRONLY) lseek(reopened, 0, SEEK_END);
    const ProgramRun run = RunProgram(JETSTRUCT_DUMP_PROGRAM, {damaged}, nullptr, reopened);
    close(reopened);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("(error 3049)"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(into), "kept\n");
  }
}

TEST_F(DumpCommandTest, CsvOfDamagedTableWritesNothing) {
  const std::string path = folder_ + "/damaged.mdb";
  std::string bytes = ReadFile(folder_ + "/edges.mdb");
  constexpr size_t kPage = 4096;
  size_t last_data_page = 0;
  for (size_t page = 1; page * kPage < bytes.size(); ++page) {
    const char* p = bytes.data() + page * kPage;
    if (p[0] == 0x01 && std::string_view(p + 4, 4) != "LVAL") last_data_page = page;
  }
  ASSERT_NE(last_data_page, 0u);
  bytes[last_data_page * kPage + 0x0C] = '\xFF';
  bytes[last_data_page * kPage + 0x0D] = '\x0F';
  std::ofstream(path, std::ios::binary) << bytes;
  const ProgramRun run = RunProgram(JETSTRUCT_DUMP_PROGRAM, {"--csv", path, "Many"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "jetstruct-dump: Can't open database '" + path +
                         "'.  It may not be a database that your application recognizes, or the "
                         "file may be corrupt. (error 3049)\n"
                         "jetstruct-dump: damage found on page " + std::to_string(last_data_page) +
                         " by the check in SlotOf (jet/rows.cpp)\n");
  // The table's other rows are read before the damage is met.
  const ProgramRun whole = RunProgram(JETSTRUCT_DUMP_PROGRAM, {"--csv", folder_ + "/edges.mdb", "Many"});
  EXPECT_EQ(whole.status, 0);
  EXPECT_TRUE(whole.out.starts_with("N,Name\n0,row nnnnnnnnnnnnnnnnnnnn\n")) << whole.out.substr(0, 80);
}

// --csv-dir: every local table into the folder, one file a table.
TEST_F(DumpCommandTest, CsvDirWritesEveryTable) {
  const std::string out = folder_ + "/tables";
  mkdir(out.c_str(), 0755);
  const ProgramRun run = RunProgram(JETSTRUCT_DUMP_PROGRAM, {"--csv-dir", out, folder_ + "/edges.mdb"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(ReadFile(out + "/Edges.csv"), EdgesCsv());
  EXPECT_EQ(std::count(std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(out + "/Many.csv")),
                       std::istreambuf_iterator<char>(), '\n'),
            3001);
}

// A complex field's values as the table TABLE.FIELD (shared fixtures): an
// attachment's files unwrapped, inflated where Access deflated them; a
// multi-valued field's values; the field's own table gives the ids.
struct ValueTableCase {
  const char* name;
  const char* fixture;
  const char* table;
  std::string out;
  friend void PrintTo(const ValueTableCase& c, std::ostream* os) { *os << c.name; }
};

class ValueTableCases : public testing::TestWithParam<ValueTableCase> {};

bool HasSharedFixtures() { return std::filesystem::is_directory(JETSTRUCT_SHARED_FIXTURES); }

TEST_P(ValueTableCases, WritesTheValues) {
  if (!HasSharedFixtures()) GTEST_SKIP() << "no ../shared fixtures";
  const ValueTableCase& c = GetParam();
  const ProgramRun run = RunProgram(
      JETSTRUCT_DUMP_PROGRAM, {"--csv", std::string(JETSTRUCT_SHARED_FIXTURES "/") + c.fixture, c.table});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Complex, ValueTableCases,
    testing::Values(
        ValueTableCase{"AttachmentsDeflated", "mdb-reader/attachmentsV2016.accdb", "table1.attachments",
                       "Attachments,FileName,FileType,FileURL,FileTimeStamp,FileData\n"
                       "2,attachment1.txt,txt,,,4174746163686d656e742031\n"
                       "3,attachment1.txt,txt,,,4174746163686d656e742031\n"
                       "3,attachment2.txt,txt,,,4174746163686d656e742032\n"
                       "3,attachment3.txt,txt,,,4174746163686d656e742033\n"},
        ValueTableCase{"TheirTable", "mdb-reader/attachmentsV2016.accdb", "Table1",
                       "ID,Comment,Attachments\n1,0 Attachments,1\n2,1 Attachment,2\n"
                       "3,3 Attachments,3\n"},
        ValueTableCase{"MultipleValues", "jackcess/complexDataTestV2007.accdb",
                       "Table1.multi-value-data",
                       "multi-value-data,Value\n2,value1\n2,value4\n3,value1\n3,value2\n"
                       "3,value3\n3,value4\n"}),
    [](const testing::TestParamInfo<ValueTableCase>& info) { return std::string(info.param.name); });

// An attachment whose deflated stream is damaged: 3049, and nothing written,
// neither by --csv nor by --csv-dir, which checks every table first.
TEST_F(DumpCommandTest, DamagedAttachmentWritesNothing) {
  if (!HasSharedFixtures()) GTEST_SKIP() << "no ../shared fixtures";
  std::string bytes = ReadFile(JETSTRUCT_SHARED_FIXTURES "/mdb-reader/attachmentsV2016.accdb");
  // attachment2.txt's stored FileData: its flag, length and zlib stream.
  const std::string stored = {'\x01', 0, 0, 0, '\x20', 0, 0, 0, '\x78', '\x5e', '\x13', '\x61', '\x60',
                              '\x60', '\x60', '\x04', '\x62', '\x16', '\x20', '\x2e', '\x61', '\xa8',
                              '\x00', '\x62', '\x06', '\x06', '\xc7', '\x92', '\x92', '\xc4', '\xe4',
                              '\x8c', '\xdc', '\xd4', '\xbc', '\x12', '\x05', '\x23'};
  const size_t at = bytes.find(stored);
  ASSERT_NE(at, std::string::npos);
  bytes[at + 20] ^= 0x5A;
  const std::string path = folder_ + "/damaged-attachment.accdb";
  std::ofstream(path, std::ios::binary) << bytes;
  const std::string out = folder_ + "/damaged-tables";
  mkdir(out.c_str(), 0755);
  const std::string failure = "jetstruct-dump: Can't open database '" + path +
                              "'.  It may not be a database that your application recognizes, or "
                              "the file may be corrupt. (error 3049)\n"
                              "jetstruct-dump: damage found by the check in UnwrapAttachment "
                              "(dao/attachment_data.cpp)\n";
  const ProgramRun one = RunProgram(JETSTRUCT_DUMP_PROGRAM, {"--csv", path, "Table1.Attachments"});
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(one.out, "");
  EXPECT_EQ(one.err, failure);
  const ProgramRun all = RunProgram(JETSTRUCT_DUMP_PROGRAM, {"--csv-dir", out, path});
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(all.err, failure);
  EXPECT_TRUE(std::filesystem::is_empty(out));
}

// The page form against the CGI program with only the query string set, both
// writing to a pipe: a report page, the prompt page, and an internal-error
// page (where the tool also fails with status 1).
struct PageCase {
  const char* name;
  const char* path;  // "@" stands for the test's folder
  friend void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }
};

class PageFormCases : public DumpCommandTest, public testing::WithParamInterface<PageCase> {};

TEST_P(PageFormCases, EqualsTheCgiResponse) {
  const std::string path = Replaced(GetParam().path, "@", folder_);
  const std::vector<std::string> environment{"QUERY_STRING=" + QueryFor(path), "REQUEST_METHOD=GET"};
  const ProgramRun cgi = RunProgram(JETSTRUCT_CGI_PROGRAM, {}, &environment);
  const ProgramRun dump = RunProgram(JETSTRUCT_DUMP_PROGRAM, {"--page", path});
  ASSERT_FALSE(cgi.out.empty());
  EXPECT_EQ(dump.out, cgi.out);
  const bool failed = cgi.out.find("Error Number =") != std::string::npos;
  EXPECT_EQ(dump.status, failed ? 1 : 0);
  EXPECT_EQ(dump.err.empty(), !failed) << dump.err;
}

INSTANTIATE_TEST_SUITE_P(Pages, PageFormCases,
                         testing::Values(PageCase{"Report", "@/small.mdb"}, PageCase{"Prompt", ""},
                                         PageCase{"MissingFile", "@/none.mdb"},
                                         PageCase{"NotJetFile", "@/zeros.mdb"},
                                         PageCase{"Damaged", "@/damaged.mdb"}),
                         [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jetstruct::dump
