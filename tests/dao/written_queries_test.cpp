// A query's SQL through the model over files the project's writer made, with
// the MSysQueries rows Access writes for each form whose text follows
// Access's own exported texts: a join of several conditions, a derived
// table, names that are reserved words, and a pass-through query that
// returns no records. Each in Jet 3, Jet 4 and ACE 12. Needs no shared
// fixture.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jetwrite/description.h"
#include "jetwrite/writer.h"
#include "model_test_support.h"

namespace jetstruct::dao {
namespace {

namespace fs = std::filesystem;
namespace jw = jetwrite;

// A folder of its own under the temporary folder, removed with everything
// in it when the test ends, pass or fail.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "dao_written_queries_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The forms, each with the rows Access writes for it.
enum class Form { kJoinConditions, kNamedDerivedTable, kAliasedDerivedTable, kReservedNames,
                  kPassThroughNoRecords };

// The tables the queries name: Sites (SiteID, Org, Code, Visited, Amount)
// and Visits (SiteID, Org, Code, Note).
std::vector<jw::Table> Tables() {
  jw::Table sites;
  sites.name = u"Sites";
  sites.columns = {jw::MakeColumn(u"SiteID", jw::ColumnType::kLong),
                   jw::MakeColumn(u"Org", jw::ColumnType::kText, 8),
                   jw::MakeColumn(u"Code", jw::ColumnType::kText, 8),
                   jw::MakeColumn(u"Visited", jw::ColumnType::kDateTime),
                   jw::MakeColumn(u"Amount", jw::ColumnType::kCurrency)};
  jw::Table visits;
  visits.name = u"Visits";
  visits.columns = {jw::MakeColumn(u"SiteID", jw::ColumnType::kLong),
                    jw::MakeColumn(u"Org", jw::ColumnType::kText, 8),
                    jw::MakeColumn(u"Code", jw::ColumnType::kText, 8),
                    jw::MakeColumn(u"Note", jw::ColumnType::kMemo)};
  return {sites, visits};
}

jw::Query QueryOf(Form form) {
  jw::Query query;
  query.name = u"Q";
  switch (form) {
    case Form::kJoinConditions:
      // One join row per condition, the same two tables and kind on each, in
      // the order the conditions were made.
      query.tables = {{u"Sites", u"", u""}, {u"Visits", u"", u""}};
      query.columns = {{u"Sites.SiteID", u"", u"", 0}, {u"Visits.Note", u"", u"", 0}};
      query.joins = {{u"Sites", u"Visits", jw::JoinKind::kInner, u"Sites.SiteID = Visits.SiteID"},
                     {u"Sites", u"Visits", jw::JoinKind::kInner, u"Sites.Org = Visits.Org"},
                     {u"Sites", u"Visits", jw::JoinKind::kInner, u"Sites.Code = Visits.Code"}};
      break;
    case Form::kNamedDerivedTable:
      // A table row with no name: the SELECT as typed (no ";") and the alias.
      query.tables = {{u"", u"Site_Visits",
                       u"SELECT DISTINCT [Visits]![SiteID] & \"|\" & [Visits]![Org] AS Visit_Key "
                       u"FROM Visits WHERE Code = [Enter Code:]"}};
      query.columns = {{u"Count(*)", u"Visit_Count", u"", 0}};
      break;
    case Form::kAliasedDerivedTable:
      // Without an alias of its own Access names it %$##@_Alias.
      query.tables = {{u"", u"%$##@_Alias", u"SELECT 'YUAN2' AS Code FROM Sites"}};
      query.columns = {{u"[%$##@_Alias].Code", u"", u"", 0}};
      break;
    case Form::kReservedNames:
      query.tables = {{u"Sites", u"", u""}};
      query.columns = {{u"Year([Visited])", u"Year", u"", 0},
                       {u"Month([Visited])", u"Month", u"", 0},
                       {u"Day([Visited])", u"Day", u"", 0},
                       {u"Sites.Amount", u"Transaction", u"", 0},
                       {u"Sites.Code", u"Group", u"", 0},
                       {u"Sites.Org", u"Org_Name", u"", 0}};
      break;
    case Form::kPassThroughNoRecords:
      // An opening row, a type row (code 10) with the connect string and the
      // statements, a closing row; catalog flags 144.
      query.type = jw::QueryType::kPassThroughNoRecords;
      query.connect = u"ODBC;DSN=address;DATABASE=Address";
      query.sql = u"Update D_address set upcid = REPLACE(Address1, ' ', '')\r\n"
                  u"Update D_address set upcid_np = dbo.unwanted(Address2)";
      break;
  }
  return query;
}

struct WrittenQueryCase {
  std::string label;
  jw::Format format;
  Form form;
  std::u16string sql;
  int16_t type = 0;             // dbQSelect
  dbmodel::Truth returns_records = dbmodel::kTrue;
  std::u16string connect;
};

void PrintTo(const WrittenQueryCase& c, std::ostream* os) { *os << c.label; }

class WrittenQueryTest : public testing::TestWithParam<WrittenQueryCase> {};

TEST_P(WrittenQueryTest, QueryDefReadsAsAccessWritesIt) {
  const WrittenQueryCase& c = GetParam();
  jw::Database db;
  db.format = c.format;
  db.tables = Tables();
  db.queries = {QueryOf(c.form)};
  ScratchFolder folder;
  const fs::path path = folder.path() / (c.format == jw::Format::kAce12 ? "q.accdb" : "q.mdb");
  jw::WriteDatabaseFile(db, path.string());

  auto database = testing_support::Open(path);
  const char16_t* version = c.format == jw::Format::kJet3   ? u"3.0"
                            : c.format == jw::Format::kJet4 ? u"4.0"
                                                            : u"12.0";
  EXPECT_EQ(database->Version(), version);
  ASSERT_EQ(database->QueryDefs()->Count(), 1);
  auto query = database->QueryDefs()->Item(0);
  EXPECT_EQ(query->SQL(), c.sql);
  EXPECT_EQ(query->Type(), c.type);
  EXPECT_EQ(query->ReturnsRecords(), c.returns_records);
  EXPECT_EQ(query->Connect(), c.connect);
}

constexpr std::u16string_view kJoinText =
    u"SELECT Sites.SiteID, Visits.Note\r\n"
    u"FROM Sites INNER JOIN Visits ON (Sites.Code = Visits.Code) AND (Sites.Org = Visits.Org) "
    u"AND (Sites.SiteID = Visits.SiteID);\r\n";
constexpr std::u16string_view kDerivedSelect =
    u"SELECT DISTINCT [Visits]![SiteID] & \"|\" & [Visits]![Org] AS Visit_Key FROM Visits "
    u"WHERE Code = [Enter Code:]";
constexpr std::u16string_view kReservedText =
    u"SELECT Year([Visited]) AS [Year], Month([Visited]) AS [Month], Day([Visited]) AS [Day], "
    u"Sites.Amount AS [Transaction], Sites.Code AS [Group], Sites.Org AS Org_Name\r\n"
    u"FROM Sites;\r\n";
constexpr std::u16string_view kPassThroughText =
    u"Update D_address set upcid = REPLACE(Address1, ' ', '')\r\n"
    u"Update D_address set upcid_np = dbo.unwanted(Address2)";
constexpr std::u16string_view kConnect = u"ODBC;DSN=address;DATABASE=Address";

// The forms whose text is the same in every format, in each of them; the
// derived tables, whose form is the engine's, per format.
std::vector<WrittenQueryCase> Cases() {
  const std::u16string bracketed_named =
      u"SELECT Count(*) AS Visit_Count\r\nFROM [" + std::u16string(kDerivedSelect) +
      u"]. AS Site_Visits;\r\n";
  const std::u16string parenthesized_named =
      u"SELECT Count(*) AS Visit_Count\r\nFROM (" + std::u16string(kDerivedSelect) +
      u")  AS Site_Visits;\r\n";
  const std::u16string bracketed_aliased =
      u"SELECT [%$##@_Alias].Code\r\nFROM [SELECT 'YUAN2' AS Code FROM Sites]. AS "
      u"[%$##@_Alias];\r\n";
  const std::u16string parenthesized_aliased =
      u"SELECT [%$##@_Alias].Code\r\nFROM (SELECT 'YUAN2' AS Code FROM Sites)  AS "
      u"[%$##@_Alias];\r\n";
  std::vector<WrittenQueryCase> cases;
  const std::pair<std::string, jw::Format> formats[] = {
      {"Jet3", jw::Format::kJet3}, {"Jet4", jw::Format::kJet4}, {"Ace12", jw::Format::kAce12}};
  for (const auto& entry : formats) {
    // Named, not bound: clang 14 cannot capture a structured binding.
    const std::string& name = entry.first;
    const jw::Format format = entry.second;
    const bool ace = format == jw::Format::kAce12;
    auto select = [&](const std::string& kind, Form form, std::u16string_view sql) {
      return WrittenQueryCase{kind + "_" + name, format, form, std::u16string(sql), 0,
                              dbmodel::kTrue,    u""};
    };
    cases.push_back(select("JoinConditionsLastRowFirst", Form::kJoinConditions, kJoinText));
    cases.push_back(select("NamedDerivedTable", Form::kNamedDerivedTable,
                           ace ? parenthesized_named : bracketed_named));
    cases.push_back(select("UnnamedDerivedTable", Form::kAliasedDerivedTable,
                           ace ? parenthesized_aliased : bracketed_aliased));
    cases.push_back(select("ReservedWordAliasesBracketed", Form::kReservedNames, kReservedText));
    cases.push_back({"PassThroughReturningNoRecords_" + name, format, Form::kPassThroughNoRecords,
                     std::u16string(kPassThroughText), 144, dbmodel::kFalse,
                     std::u16string(kConnect)});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Forms, WrittenQueryTest, testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace jetstruct::dao
