// Whole responses of the report on an in-memory model, compared as bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "memory_model.h"
#include "page_capture.h"
#include "sample_pages.h"

namespace jetstruct::report::testing {
namespace {

void ExpectPage(const DatabaseData& database, const Lines& expected) {
  MemoryEngine engine(database);
  const CapturedReport report = CaptureReport(engine, kSalesRequest);
  EXPECT_FALSE(report.failure.has_value())
      << "failure " << report.failure->number() << " raised at " << report.failure->origin();
  EXPECT_EQ(report.output, Response(expected));
}

// Databases whose page is the summary, then `body`, then the page foot.
struct PageCase {
  const char* name;
  DatabaseData database;
  Lines body;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class ReportPageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(ReportPageTest, WritesTheWholePage) {
  ExpectPage(GetParam().database, Concat({SalesSummary(), GetParam().body, kFoot}));
}

INSTANTIATE_TEST_SUITE_P(
    Listings, ReportPageTest,
    ::testing::ValuesIn(std::vector<PageCase>{
        {"EmptyDatabase", DatabaseData{}, kRelationsHeading},
        {"TableWithoutFieldsOrIndexes",
         DatabaseData{.tabledefs = {{.name = u"Customers", .record_count = 91}}},
         Concat({TableLines({.name = "Customers", .record_count = "91"}), kFieldsHeading, kIndexesHeading,
                 kRelationsHeading})},
        {"SystemObjectEndsItsEntry",
         DatabaseData{.tabledefs = {{.name = u"MSysACEs",
                                     .attributes = static_cast<int32_t>(0x80000002),
                                     .fields = {{.name = u"ACM"}},
                                     .indexes = {{.name = u"ObjectId"}}},
                                    {.name = u"Orders"}}},
         Concat({TableLines({.name = "MSysACEs", .attributes_hex = "80000002"}), {"<br>System Object"},
                 TableLines({.name = "Orders"}), kFieldsHeading, kIndexesHeading, kRelationsHeading})},
        {"SystemBitOneAlone",
         DatabaseData{.tabledefs = {{.name = u"MSysAccessObjects", .attributes = 2, .fields = {{.name = u"ID"}}}}},
         Concat({TableLines({.name = "MSysAccessObjects", .attributes_hex = "2"}), {"<br>System Object"},
                 kRelationsHeading})},
        {"SystemBitThirtyOneAlone",
         DatabaseData{.tabledefs = {{.name = u"MSysObjects",
                                     .attributes = static_cast<int32_t>(0x80000000),
                                     .indexes = {{.name = u"Id"}}}}},
         Concat({TableLines({.name = "MSysObjects", .attributes_hex = "80000000"}), {"<br>System Object"},
                 kRelationsHeading})},
        {"OdbcAttachedTable",
         DatabaseData{.tabledefs = {{.name = u"dbo_Orders",
                                     .updatable = kFalse,
                                     .connect = u"ODBC;DSN=sales;UID=sa;PWD=pw",
                                     .record_count = -1,
                                     .source_table_name = u"dbo.Orders",
                                     .attributes = 0x60000000}}},
         Concat({TableLines({.name = "dbo_Orders",
                             .updatable = false,
                             .connect = "ODBC;DSN=sales;UID=sa;PWD=***",
                             .record_count = "-1",
                             .source_table_name = "dbo.Orders",
                             .attributes_hex = "60000000"}),
                 {"<br>Attached Table", "<br>ODBC Attached Table"}, kFieldsHeading, kIndexesHeading,
                 kRelationsHeading})},
        {"ExclusiveAttachedTable",
         DatabaseData{.tabledefs = {{.name = u"Linked", .attributes = 0x40010000}}},
         Concat({TableLines({.name = "Linked", .attributes_hex = "40010000"}),
                 {"<br>Attached Table", "<br>Exclusive Attached Table"}, kFieldsHeading, kIndexesHeading,
                 kRelationsHeading})},
        {"EveryFlagOnASystemObject",
         DatabaseData{.tabledefs = {{.name = u"Odd",
                                     .attributes = static_cast<int32_t>(0xF0010000),
                                     .fields = {{.name = u"ID"}}}}},
         Concat({TableLines({.name = "Odd", .attributes_hex = "F0010000"}),
                 {"<br>Attached Table", "<br>ODBC Attached Table", "<br>Exclusive Attached Table",
                  "<br>System Object"},
                 kRelationsHeading})},
        {"UpdatableOneIsNotUpdatable",
         DatabaseData{.tabledefs = {{.name = u"T", .updatable = 1}}},
         Concat({TableLines({.name = "T", .updatable = false}), kFieldsHeading, kIndexesHeading,
                 kRelationsHeading})},
        {"FieldTypesWithoutADescription",
         DatabaseData{.tabledefs = {{.name = u"T",
                                     .fields = {{.name = u"Bin", .type = 9},
                                                {.name = u"Zero", .type = 0},
                                                {.name = u"Guid", .type = 15},
                                                {.name = u"Negative", .type = -2}}}}},
         Concat({TableLines({.name = "T"}), kFieldsHeading, FieldLines("Bin", "9", kOtherTypeLine),
                 FieldLines("Zero", "0", kOtherTypeLine), FieldLines("Guid", "15", kOtherTypeLine),
                 FieldLines("Negative", "-2", kOtherTypeLine), kIndexesHeading, kRelationsHeading})},
        {"FieldWithSystemBitAndEveryValue",
         DatabaseData{.tabledefs = {{.name = u"T",
                                     .fields = {{.name = u"ShipName",
                                                 .type = 10,
                                                 .size = 40,
                                                 .attributes = 0x2002,
                                                 .collating_order = -1,
                                                 .ordinal_position = 7,
                                                 .source_field = u"ShipName",
                                                 .source_table = u"T",
                                                 .allow_zero_length = kTrue,
                                                 .data_updatable = kTrue,
                                                 .default_value = Text(u"\"N/A\" & <x>"),
                                                 .required = kTrue,
                                                 .validation_rule = u"<> \"\"",
                                                 .validation_text = u"名前を入力して下さい。"}}}}},
         Concat({TableLines({.name = "T"}), kFieldsHeading,
                 {
                     "<br>",
                     "<br>Name:ShipName",
                     "<br>Type:10",
                     "<br>dbText       テキスト型",
                     "<br>Size:40",
                     "<br>Attribute Bits:2002",
                     "<br>Collating Order:-1",
                     "<br>Ordinal Position:7",
                     "<br>Source Field:ShipName",
                     "<br>Source Table:T",
                     "<br>System Object",
                     "<br>AllowZeroLength:True",
                     "<br>DataUpdatable:True",
                     "<br>DefaultValue:&quot;N/A&quot; &amp; &lt;x&gt;",
                     "<br>Required:True",
                     "<br>ValidationRule:&lt;&gt; &quot;&quot;",
                     "<br>ValidationText:名前を入力して下さい。",
                 },
                 kIndexesHeading, kRelationsHeading})},
        {"DefaultValuesNullEmptyAndNumber",
         DatabaseData{.tabledefs = {{.name = u"T",
                                     .fields = {{.name = u"A", .default_value = Null{}},
                                                {.name = u"B", .default_value = Text()},
                                                {.name = u"C", .default_value = int32_t{0}}}}}},
         Concat({TableLines({.name = "T"}), kFieldsHeading, FieldLines("A", "4", kLongTypeLine),
                 FieldLines("B", "4", kLongTypeLine), FieldLines("C", "4", kLongTypeLine, "0"),
                 kIndexesHeading, kRelationsHeading})},
        {"IndexOverTwoFields",
         DatabaseData{.tabledefs = {{.name = u"Order Details",
                                     .indexes = {{.name = u"PrimaryKey",
                                                  .primary = kTrue,
                                                  .unique = kTrue,
                                                  .required = kTrue,
                                                  .distinct_count = 2155,
                                                  .fields = {{.name = u"OrderID"}, {.name = u"ProductID"}}},
                                                 {.name = u"OrdersOrder Details",
                                                  .clustered = kTrue,
                                                  .foreign = kTrue,
                                                  .ignore_nulls = kTrue,
                                                  .distinct_count = 830,
                                                  .fields = {{.name = u"OrderID"}}}}}}},
         Concat({TableLines({.name = "Order Details"}), kFieldsHeading, kIndexesHeading,
                 {
                     "<br>",
                     "<br>Name:PrimaryKey",
                     "<br>Clustered:False",
                     "<br>Foreign:False",
                     "<br>IgnoreNulls:False",
                     "<br>Primary:True",
                     "<br>Unique:True",
                     "<br>Required:True",
                     "<br>DistinctCount:2155",
                     "<br>Name:OrderID",
                     "<br>Name:ProductID",
                     "<br>",
                     "<br>Name:OrdersOrder Details",
                     "<br>Clustered:True",
                     "<br>Foreign:True",
                     "<br>IgnoreNulls:True",
                     "<br>Primary:False",
                     "<br>Unique:False",
                     "<br>Required:False",
                     "<br>DistinctCount:830",
                     "<br>Name:OrderID",
                 },
                 kRelationsHeading})},
        {"RelationsWithAndWithoutFields",
         DatabaseData{.relations = {{.name = u"CategoriesProducts",
                                     .attributes = 256,
                                     .table = u"Categories",
                                     .foreign_table = u"Products",
                                     .fields = {{.name = u"CategoryID", .foreign_name = u"CatID"},
                                                {.name = u"Kind", .foreign_name = u"Sort"}}},
                                    {.name = u"Lonely", .attributes = 4352, .table = u"A", .foreign_table = u"B"}}},
         {
             "<br>",
             "<br>--- RELATIONS ---",
             "<br>",
             "<br>Name:CategoriesProducts",
             "<br>attributes:256",
             "<br>Table:Categories",
             "<br>Foriegntable:Products",
             "<br>",
             "<br>Name:CategoryID",
             "<br>ForeignName:CatID",
             "<br>",
             "<br>Name:Kind",
             "<br>ForeignName:Sort",
             "<br>",
             "<br>Name:Lonely",
             "<br>attributes:4352",
             "<br>Table:A",
             "<br>Foriegntable:B",
         }},
        {"TwoQueryDefinitions",
         DatabaseData{.querydefs = {{.name = u"Sales & Totals",
                                     .date_created = DateTime{-1.25},
                                     .last_updated = DateTime{0.5},
                                     .updatable = kFalse,
                                     .connect = u"ODBC;DSN=x;pwd=pw",
                                     .odbc_timeout = -1,
                                     .records_affected = 12,
                                     .returns_records = kFalse,
                                     .sql = u"SELECT *\r\nFROM [a&b]\r\nWHERE x<1;\r\n",
                                     .type = 144},
                                    {.name = u"Catalog", .updatable = 1, .type = 160}}},
         Concat({kRelationsHeading,
                 {
                     "<br>",
                     "<br>--- QUERYDEFS ---",
                     "<br>",
                     "<br>Name:Sales &amp; Totals",
                     "<br>DateCreated:1899/12/29 6:00:00",
                     "<br>LastUpdated:12:00:00",
                     "<br>Not Updatable",
                     "<br>Connect:ODBC;DSN=x;pwd=***",
                     "<br>ODBCTimeout:-1",
                     "<br>RecordsAffected:12",
                     "<br>ReturnsRecords:False",
                     "<br>SQL:SELECT *\r\nFROM [a&amp;b]\r\nWHERE x&lt;1;\r\n",
                     "<br>Type:144",
                     "<br>dbQSPTBulk",
                 },
                 QueryLines({.name = "Catalog",
                             .updatable = false,
                             .type = "160",
                             .type_line = "<br>????? その他のクエリー"})})},
    }),
    [](const auto& info) { return std::string(info.param.name); });

struct TypeCase {
  int16_t type;
  const char* line;
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.type; }

std::string TypeCaseName(const ::testing::TestParamInfo<TypeCase>& info) {
  const int16_t type = info.param.type;
  return (type < 0 ? "TypeMinus" : "Type") + std::to_string(type < 0 ? -type : type);
}

class FieldTypeLineTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(FieldTypeLineTest, DescribesTheType) {
  const std::string type = std::to_string(GetParam().type);
  ExpectPage(DatabaseData{.tabledefs = {{.name = u"T", .fields = {{.name = u"F", .type = GetParam().type}}}}},
             Concat({SalesSummary(), TableLines({.name = "T"}), kFieldsHeading, FieldLines("F", type, GetParam().line),
                     kIndexesHeading, kRelationsHeading, kFoot}));
}

INSTANTIATE_TEST_SUITE_P(Types, FieldTypeLineTest,
                         ::testing::ValuesIn(std::vector<TypeCase>{
                             {1, "<br>dbBoolean    Yes/No 型"},
                             {2, "<br>dbByte       バイト型 (Byte)"},
                             {3, "<br>dbInteger    整数型 (Integer)"},
                             {4, "<br>dbLong       長整数型 (Long)"},
                             {5, "<br>dbCurrency   通貨型 (Currency)"},
                             {6, "<br>dbSingle     単精度浮動小数点数型 (Single)"},
                             {7, "<br>dbDouble     倍精度浮動小数点数型 (Double)"},
                             {8, "<br>dbDate       日付 / 時刻型"},
                             {9, "<br>??????       その他のデータ型"},
                             {10, "<br>dbText       テキスト型"},
                             {11, "<br>dbLongBinary OLE オブジェクト型"},
                             {12, "<br>dbMemo       メモ型"},
                             {0, "<br>??????       その他のデータ型"},
                             {13, "<br>??????       その他のデータ型"},
                             {15, "<br>??????       その他のデータ型"},
                             {-1, "<br>??????       その他のデータ型"},
                             {-32768, "<br>??????       その他のデータ型"},
                         }),
                         TypeCaseName);

class QueryTypeLineTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(QueryTypeLineTest, DescribesTheType) {
  const std::string type = std::to_string(GetParam().type);
  ExpectPage(DatabaseData{.querydefs = {{.name = u"Q", .type = GetParam().type}}},
             Concat({SalesSummary(), kRelationsHeading,
                     QueryLines({.name = "Q", .type = type, .type_line = GetParam().line}), kFoot}));
}

INSTANTIATE_TEST_SUITE_P(Types, QueryTypeLineTest,
                         ::testing::ValuesIn(std::vector<TypeCase>{
                             {0, "<br>dbQSelect 選択クエリー"},
                             {16, "<br>dbQCrosstab クロス集計クエリー"},
                             {32, "<br>dbQDelete 削除クエリー"},
                             {48, "<br>dbQUpdate 更新クエリー"},
                             {64, "<br>dbQAppend 追加クエリー"},
                             {80, "<br>dbQMakeTable テーブル作成クエリー"},
                             {96, "<br>dbQDDL データ定義クエリー"},
                             {112, "<br>dbQSQLPassThrough パススルー &  クエリー"},
                             {128, "<br>dbQSetOperation ユニオン クエリー"},
                             {144, "<br>dbQSPTBulk"},
                             {160, "<br>????? その他のクエリー"},
                             {224, "<br>????? その他のクエリー"},
                             {240, "<br>dbQAction アクション クエリー"},
                             {1, "<br>????? その他のクエリー"},
                             {-16, "<br>????? その他のクエリー"},
                         }),
                         TypeCaseName);

TEST(ReportPromptTest, NoNameOrAnEmptyNameGetsThePromptWithoutOpening) {
  for (const Fields& fields : {Fields{}, Fields{{u"dbname", u""}}, Fields{{u"other", u"x.mdb"}}}) {
    MemoryEngine engine(DatabaseData{});
    const CapturedReport report = CaptureReport(engine, fields);
    EXPECT_FALSE(report.failure.has_value());
    EXPECT_EQ(report.output, Response(Concat({PageHead("データーベース名を入力して下さい。"),
                                              {"<br>データーベース名を入力して下さい。"}, kFoot})));
    EXPECT_FALSE(engine.opened_name.has_value());
  }
}

TEST(ReportSummaryTest, EscapesNamesAndMasksThePassword) {
  const Text name = u"C:\\a&b<c\"d>.mdb";
  MemoryEngine engine(DatabaseData{
      .name = name,
      .connect = u";Pwd=s3cret;DATABASE=x",
      .transactions = kFalse,
      .updatable = kFalse,
      .collating_order = -1,
      .query_timeout = -32768,
      .records_affected = 2147483647,
      .version = u"4.0",
      .tabledefs = {{.name = u"A&B", .fields = {{.name = u"<x>"}}, .indexes = {{.name = u"\"q\""}}}},
  });
  const CapturedReport report = CaptureReport(engine, {{u"dbname", name}});
  EXPECT_FALSE(report.failure.has_value());
  EXPECT_EQ(engine.opened_name, name);
  EXPECT_EQ(report.output,
            Response(Concat({PageHead("C:\\a&amp;b&lt;c&quot;d&gt;.mdbの構造"),
                             {
                                 "C:\\a&amp;b&lt;c&quot;d&gt;.mdbの構造",
                                 "<br>",
                                 "<br>--- DATABASE ---",
                                 "<br>",
                                 "<br>Name:C:\\a&amp;b&lt;c&quot;d&gt;.mdb",
                                 "<br>Connect string:;Pwd=***;DATABASE=x",
                                 "<br>Transactons supported?:False",
                                 "<br>Updatable?:False",
                                 "<br>Sort order:-1",
                                 "<br>Query time-out:-32768",
                                 "<br>Records Affected:2147483647",
                                 "<br>Version:4.0",
                             },
                             TableLines({.name = "A&amp;B"}), kFieldsHeading,
                             FieldLines("&lt;x&gt;", "4", kLongTypeLine), kIndexesHeading,
                             IndexLines("&quot;q&quot;"), kRelationsHeading, kFoot})));
}

TEST(ReportOpenTest, TheNameGoesToTheOpenUnchanged) {
  for (const auto& [fields, name] : std::vector<std::pair<Fields, Text>>{
           {{{u"dbname", u" "}}, u" "},
           {{{u"dbname", u"a"}, {u"dbname", u"b"}}, u"a;b"},
       }) {
    MemoryEngine engine(DatabaseData{});
    engine.open_failure = base::Failure(3024, u"ファイルが見つかりません。");
    CaptureReport(engine, fields);
    EXPECT_EQ(engine.opened_name, name);
  }
}

TEST(ReportOpenTest, AFailedOpenWritesNothing) {
  MemoryEngine engine(DatabaseData{});
  engine.open_failure = base::Failure(3024, u"ファイル 'C:\\db\\sales.mdb' が見つかりません。");
  const CapturedReport report = CaptureReport(engine, kSalesRequest);
  ASSERT_TRUE(report.failure.has_value());
  EXPECT_EQ(report.failure->number(), 3024);
  EXPECT_EQ(report.failure->description(), u"ファイル 'C:\\db\\sales.mdb' が見つかりません。");
  EXPECT_EQ(report.output, "");
}

TEST(ReportOpenTest, WorkspacesAreReleasedBeforeTheDatabaseIsRead) {
  MemoryEngine engine(DatabaseData{});
  CaptureReport(engine, kSalesRequest);
  EXPECT_EQ(engine.live_at_first_read, 0);
}

TEST(ReportFailureTest, OneOfEverythingWithoutAFailure) {
  ExpectPage(OneOfEverything(), OneOfEverythingPage());
}

struct FailureCase {
  const char* name;
  std::function<void(DatabaseData&)> break_it;
  // The page is written up to and including this line (counted in the
  // page's own order: its first occurrence at or after `after`), no further.
  std::string last_line_written;
  int32_t number = kModelFailureNumber;
  std::string after = "<br>--- DATABASE ---";
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ReportFailureCutTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ReportFailureCutTest, EndsThePageAtTheLineThatNeededTheValue) {
  DatabaseData database = OneOfEverything();
  GetParam().break_it(database);
  MemoryEngine engine(database);
  const CapturedReport report = CaptureReport(engine, kSalesRequest);
  ASSERT_TRUE(report.failure.has_value());
  EXPECT_EQ(report.failure->number(), GetParam().number) << "raised at " << report.failure->origin();

  const Lines page = OneOfEverythingPage();
  auto last = std::find(page.begin(), page.end(), GetParam().after);
  last = std::find(last, page.end(), GetParam().last_line_written);
  ASSERT_NE(last, page.end()) << "the page has no line " << GetParam().last_line_written;
  EXPECT_EQ(report.output, Response(Lines(page.begin(), last + 1)));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ReportFailureCutTest,
    ::testing::ValuesIn(std::vector<FailureCase>{
        {"DatabaseName", [](DatabaseData& d) { d.failing = "Name"; }, "<br>"},
        {"DatabaseVersion", [](DatabaseData& d) { d.failing = "Version"; }, "<br>Records Affected:0"},
        {"TableDefsCollection", [](DatabaseData& d) { d.failing = "TableDefs"; }, "<br>Version:3.0"},
        {"TableLastUpdated", [](DatabaseData& d) { d.tabledefs[0].failing = "LastUpdated"; },
         "<br>DateCreated:1997/03/05 9:07:00"},
        {"TableAttributes", [](DatabaseData& d) { d.tabledefs[0].failing = "Attributes"; },
         "<br>ValidationText:"},
        {"TableFieldsCollection", [](DatabaseData& d) { d.tabledefs[0].failing = "Fields"; },
         "<br>--- FIELDS ---"},
        {"FieldDefaultValue", [](DatabaseData& d) { d.tabledefs[0].fields[0].failing = "DefaultValue"; },
         "<br>DataUpdatable:False"},
        {"DateOutOfRange", [](DatabaseData& d) { d.tabledefs[0].date_created = DateTime{1e9}; },
         "<br>Name:Customers", 5},
        {"IndexFieldName", [](DatabaseData& d) { d.tabledefs[0].indexes[0].fields[0].failing = "Name"; },
         "<br>DistinctCount:0"},
        {"RelationsCollection", [](DatabaseData& d) { d.failing = "Relations"; },
         "<br>--- RELATIONS ---"},
        {"RelationFieldsCollection", [](DatabaseData& d) { d.relations[0].failing = "Fields"; },
         "<br>Foriegntable:Orders"},
        {"RelationForeignName", [](DatabaseData& d) { d.relations[0].fields[0].failing = "ForeignName"; },
         "<br>Name:CustomerID", kModelFailureNumber, "<br>Foriegntable:Orders"},
        {"QueryDefsCollection", [](DatabaseData& d) { d.failing = "QueryDefs"; }, "<br>ForeignName:CustID"},
        {"QuerySql", [](DatabaseData& d) { d.querydefs[0].failing = "SQL"; }, "<br>ReturnsRecords:True"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jetstruct::report::testing
