#include "dao/sqltext/query_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "expect_failure.h"

namespace jetstruct::dao {
namespace {

using std::literals::string_view_literals::operator""sv;

// One MSysQueries row as a case writes it; Order is given by the row's
// place among the case's rows of the same kind.
struct Row {
  uint8_t attribute = 0;
  std::optional<std::u16string_view> name1;
  std::optional<std::u16string_view> name2;
  std::optional<std::u16string_view> expression;
  std::optional<int16_t> flag;
  std::optional<int32_t> extra;
};

// How the rows are handed to the rebuild: last row first, so that it has
// to sort them, or in the order written, each kind already in its Order
// as files keep them.
enum class Handing { kLastFirst, kInOrder };

// The rows as the engine gives them: typed columns and a big-endian Order
// counter per kind, whose bytes are kept here beside the rows that view
// them (the texts view the case's own).
struct StoredRows {
  std::vector<std::array<uint8_t, 4>> orders;
  std::vector<QueryRow> rows;
};

StoredRows Store(const std::vector<Row>& rows, Handing handing = Handing::kLastFirst) {
  StoredRows stored;
  stored.orders.reserve(rows.size());  // never moves: the rows view it
  std::array<uint32_t, 256> counters{};
  for (const Row& row : rows) {
    const uint32_t order = ++counters[row.attribute];
    const std::array<uint8_t, 4>& bytes = stored.orders.emplace_back(std::array<uint8_t, 4>{
        static_cast<uint8_t>(order >> 24), static_cast<uint8_t>(order >> 16),
        static_cast<uint8_t>(order >> 8), static_cast<uint8_t>(order)});
    stored.rows.push_back(QueryRow{
        .object_id = -2147483640,
        .attribute = row.attribute,
        .order = bytes,
        .name1 = row.name1,
        .name2 = row.name2,
        .expression = row.expression,
        .flag = row.flag,
        .lv_extra = row.extra,
    });
  }
  if (handing == Handing::kLastFirst) std::reverse(stored.rows.begin(), stored.rows.end());
  return stored;
}

// Row kinds.
constexpr uint8_t kType = 1, kParameter = 2, kOptions = 3, kDatabase = 4, kTable = 5,
                  kColumn = 6, kJoin = 7, kWhere = 8, kGroupBy = 9, kHaving = 10, kOrderBy = 11;
constexpr int16_t kValueItem = static_cast<int16_t>(0x8000);
const Row kStart{.attribute = 0, .flag = 0};
const Row kEnd{.attribute = 255};

struct TextCase {
  const char* name;
  int32_t object_flags;
  std::vector<Row> rows;
  std::u16string sql;
  int16_t type;
  std::u16string connect = u"";
  bool returns_records = true;
};

class QueryTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(QueryTextTest, RebuildsTheTextAccessShows) {
  const TextCase& c = GetParam();
  const StoredRows rows = Store(c.rows);
  const StoredQuery query = RebuildQuery(u"Q", c.object_flags, rows.rows);
  EXPECT_EQ(query.sql, c.sql);
  EXPECT_EQ(query.type, c.type);
  EXPECT_EQ(query.connect, c.connect);
  EXPECT_EQ(query.returns_records, c.returns_records);
  const StoredRows rows_in_order = Store(c.rows, Handing::kInOrder);
  EXPECT_EQ(RebuildQuery(u"Q", c.object_flags, rows_in_order.rows).sql, c.sql);
}

const TextCase kTextCases[] = {
    {"AllFields", 0,
     {kStart, {.attribute = kType, .flag = 1}, {.attribute = kOptions, .flag = 1},
      {.attribute = kTable, .name1 = u"Table1"}, kEnd},
     u"SELECT *\r\nFROM Table1;\r\n", kQuerySelect},
    {"NoTypeRowIsSelect", 0,
     {kStart, {.attribute = kOptions, .flag = 9}, {.attribute = kTable, .name1 = u"Asset Items"},
      kEnd},
     u"SELECT DISTINCTROW *\r\nFROM [Asset Items];\r\n", kQuerySelect},
    {"DistinctColumnsAndAliases", 0,
     {{.attribute = kType, .flag = 1}, {.attribute = kOptions, .flag = 2},
      {.attribute = kTable, .name1 = u"Table1"},
      {.attribute = kColumn, .expression = u"Table1.id", .flag = 0},
      {.attribute = kColumn, .name1 = u"Some.Alias", .expression = u"Table1.col", .flag = 0},
      {.attribute = kColumn, .name1 = u"Ex Tax", .expression = u"[Cost]/1.22", .flag = 0},
      {.attribute = kColumn, .name1 = u"GST", .expression = u"[Cost]-[Tax]", .flag = 0},
      {.attribute = kColumn, .name1 = u"desc", .expression = u"T.d", .flag = 0},
      {.attribute = kColumn, .name1 = u"Group", .expression = u"T.g", .flag = 0},
      {.attribute = kColumn, .name1 = u"Year", .expression = u"Year([D])", .flag = 0}},
     u"SELECT DISTINCT Table1.id, Table1.col AS [Some.Alias], [Cost]/1.22 AS [Ex Tax], "
     u"[Cost]-[Tax] AS GST, T.d AS [desc], T.g AS [Group], Year([D]) AS [Year]\r\n"
     u"FROM Table1;\r\n",
     kQuerySelect},
    {"KeywordAliasesInAnyCase", 0,
     {{.attribute = kType, .flag = 1}, {.attribute = kTable, .name1 = u"Table1"},
      {.attribute = kColumn, .name1 = u"order", .expression = u"a", .flag = 0},
      {.attribute = kColumn, .name1 = u"Xor", .expression = u"b", .flag = 0},
      {.attribute = kColumn, .name1 = u"DistinctRow", .expression = u"c", .flag = 0},
      {.attribute = kColumn, .name1 = u"oN", .expression = u"d", .flag = 0},
      {.attribute = kColumn, .name1 = u"Orders", .expression = u"e", .flag = 0},
      {.attribute = kColumn, .name1 = u"Sets", .expression = u"f", .flag = 0}},
     u"SELECT a AS [order], b AS [Xor], c AS [DistinctRow], d AS [oN], e AS Orders, f AS Sets\r\n"
     u"FROM Table1;\r\n",
     kQuerySelect},
    {"DistinctRowTopDescending", 0,
     {kStart, {.attribute = kType, .flag = 1}, {.attribute = kOptions, .name1 = u"10", .flag = 24},
      {.attribute = kTable, .name1 = u"Products"},
      {.attribute = kColumn, .name1 = u"TenMostExpensiveProducts",
       .expression = u"Products.ProductName", .flag = 0},
      {.attribute = kColumn, .expression = u"Products.UnitPrice", .flag = 0},
      {.attribute = kOrderBy, .name1 = u"D", .expression = u"Products.UnitPrice"}, kEnd},
     u"SELECT DISTINCTROW TOP 10 Products.ProductName AS TenMostExpensiveProducts, "
     u"Products.UnitPrice\r\nFROM Products\r\nORDER BY Products.UnitPrice DESC;\r\n",
     kQuerySelect},
    {"TopPercent", 0,
     {{.attribute = kType, .flag = 1}, {.attribute = kOptions, .name1 = u"5", .flag = 0x31},
      {.attribute = kTable, .name1 = u"Table1"}},
     u"SELECT TOP 5 PERCENT *\r\nFROM Table1;\r\n", kQuerySelect},
    {"OwnerAccess", 0,
     {{.attribute = kType, .flag = 1}, {.attribute = kOptions, .flag = 7},
      {.attribute = kTable, .name1 = u"Table1"}},
     u"SELECT DISTINCT *\r\nFROM Table1\r\nWITH OWNERACCESS OPTION;\r\n", kQuerySelect},
    {"WhereGroupByHavingOrderBy", 0,
     {{.attribute = kType, .flag = 1}, {.attribute = kTable, .name1 = u"Order Details"},
      {.attribute = kColumn, .expression = u"[Order Details].OrderID", .flag = 0},
      {.attribute = kColumn, .name1 = u"Subtotal", .expression = u"Sum([UnitPrice])", .flag = 0},
      {.attribute = kWhere, .expression = u"((([Order Details].Quantity)>1))"},
      {.attribute = kGroupBy, .expression = u"[Order Details].OrderID", .flag = 0},
      {.attribute = kHaving, .expression = u"(((Sum([UnitPrice]))>10))"},
      {.attribute = kOrderBy, .expression = u"[Order Details].OrderID"},
      {.attribute = kOrderBy, .name1 = u"d", .expression = u"Sum([UnitPrice])"}},
     u"SELECT [Order Details].OrderID, Sum([UnitPrice]) AS Subtotal\r\n"
     u"FROM [Order Details]\r\n"
     u"WHERE ((([Order Details].Quantity)>1))\r\n"
     u"GROUP BY [Order Details].OrderID\r\n"
     u"HAVING (((Sum([UnitPrice]))>10))\r\n"
     u"ORDER BY [Order Details].OrderID, Sum([UnitPrice]) DESC;\r\n",
     kQuerySelect},
    {"ParametersOfEveryType", 0,
     {{.attribute = kType, .flag = 1},
      {.attribute = kParameter, .name1 = u"[Some Value]", .flag = 0},
      {.attribute = kParameter, .name1 = u"Flag", .flag = 1},
      {.attribute = kParameter, .name1 = u"B", .flag = 2},
      {.attribute = kParameter, .name1 = u"S", .flag = 3},
      {.attribute = kParameter, .name1 = u"L", .flag = 4},
      {.attribute = kParameter, .name1 = u"Low price", .flag = 5},
      {.attribute = kParameter, .name1 = u"F", .flag = 6},
      {.attribute = kParameter, .name1 = u"D", .flag = 7},
      {.attribute = kParameter, .name1 = u"Beginning Date", .flag = 8},
      {.attribute = kParameter, .name1 = u"Bin", .flag = 9},
      {.attribute = kParameter, .name1 = u"scenario", .flag = 10, .extra = 255},
      {.attribute = kParameter, .name1 = u"User Name", .flag = 10},
      {.attribute = kParameter, .name1 = u"Pic", .flag = 11, .extra = 0},
      {.attribute = kParameter, .name1 = u"G", .flag = 15},
      {.attribute = kParameter, .name1 = u"Forms!Sales by Year Dialog!EndingDate", .flag = 8},
      {.attribute = kTable, .name1 = u"Table1"}, {.attribute = kOptions, .flag = 1}},
     u"PARAMETERS [Some Value] Value, Flag Bit, B Byte, S Short, L Long, [Low price] Currency, "
     u"F IEEESingle, D IEEEDouble, [Beginning Date] DateTime, Bin Binary, scenario Text ( 255 ), "
     u"[User Name] Text, Pic LongBinary, G Guid, "
     u"[Forms]![Sales by Year Dialog]![EndingDate] DateTime;\r\n"
     u"SELECT *\r\nFROM Table1;\r\n",
     kQuerySelect},
    {"ParametersThatNameControls", 0,
     {{.attribute = kType, .flag = 1},
      {.attribute = kParameter, .name1 = u"__Customer Orders Subform1.Form!OrderID", .flag = 4},
      {.attribute = kParameter, .name1 = u"[Forms]![Orders]![Customer ID]", .flag = 4},
      {.attribute = kParameter, .name1 = u"Total.Value", .flag = 7},
      {.attribute = kTable, .name1 = u"Orders"}, {.attribute = kOptions, .flag = 1},
      {.attribute = kWhere,
       .expression = u"(([Orders].[OrderID]=[__Customer Orders Subform1].Form!OrderID))"}},
     u"PARAMETERS [__Customer Orders Subform1].Form!OrderID Long, "
     u"[Forms]![Orders]![Customer ID] Long, [Total.Value] IEEEDouble;\r\n"
     u"SELECT *\r\nFROM Orders\r\n"
     u"WHERE (([Orders].[OrderID]=[__Customer Orders Subform1].Form!OrderID));\r\n",
     kQuerySelect},
    {"TablesAliasesAndNamesThatNeedBrackets", 0,
     {{.attribute = kType, .flag = 1}, {.attribute = kOptions, .flag = 1},
      {.attribute = kTable, .name1 = u"Products", .name2 = u"Product List"},
      {.attribute = kTable, .name1 = u"Tab>\"e@ll/a'2;*,", .name2 = u"a"},
      {.attribute = kTable, .name1 = u"社員"},
      {.attribute = kTable, .name1 = u"社員 名簿"},
      {.attribute = kTable, .name1 = u"[Already Quoted]"}},
     u"SELECT *\r\nFROM Products AS [Product List], [Tab>\"e@ll/a'2;*,] AS a, 社員, [社員 名簿], "
     u"[Already Quoted];\r\n",
     kQuerySelect},
    {"DerivedTable", 0,
     {{.attribute = kType, .flag = 1}, {.attribute = kOptions, .flag = 9},
      {.attribute = kTable, .name2 = u"Kunder",
       .expression = u"SELECT T.ID, T.[Extern ID] FROM T ORDER BY T.ID"},
      {.attribute = kWhere, .expression = u"([__ID] = ID)"}},
     u"SELECT DISTINCTROW *\r\n"
     u"FROM [SELECT T.ID, T.[Extern ID] FROM T ORDER BY T.ID]. AS Kunder\r\n"
     u"WHERE ([__ID] = ID);\r\n",
     kQuerySelect},
    {"SourceDatabase", 0,
     {{.attribute = kType, .flag = 1}, {.attribute = kOptions, .flag = 1},
      {.attribute = kTable, .name1 = u"Customers"},
      {.attribute = kDatabase, .name1 = u"C:\\Data\\Other.mdb"}},
     u"SELECT *\r\nFROM Customers IN 'C:\\Data\\Other.mdb';\r\n", kQuerySelect},
    {"SourceDatabaseOfAnotherType", 0,
     {{.attribute = kType, .flag = 1}, {.attribute = kOptions, .flag = 1},
      {.attribute = kTable, .name1 = u"Sales"},
      {.attribute = kDatabase, .expression = u"dBASE IV;DATABASE=C:\\dbase"}},
     u"SELECT *\r\nFROM Sales IN '' [dBASE IV;DATABASE=C:\\dbase];\r\n", kQuerySelect},
    {"UnjoinedTableComesFirst", 0,
     {{.attribute = kType, .flag = 1}, {.attribute = kTable, .name1 = u"Table3"},
      {.attribute = kTable, .name1 = u"Table1"}, {.attribute = kTable, .name1 = u"Table2"},
      {.attribute = kColumn, .expression = u"[Table1].[col2]", .flag = 0},
      {.attribute = kJoin, .name1 = u"Table1", .name2 = u"Table2",
       .expression = u"[Table1].[col1]=[Table2].[col1]", .flag = 1}},
     u"SELECT [Table1].[col2]\r\nFROM Table3, Table1 INNER JOIN Table2 ON "
     u"[Table1].[col1]=[Table2].[col1];\r\n",
     kQuerySelect},
    {"JoinsNestedOnTheLeftWithTwoConditions", 0,
     {{.attribute = kType, .flag = 1}, {.attribute = kOptions, .flag = 2},
      {.attribute = kTable, .name1 = u"Table1"}, {.attribute = kTable, .name1 = u"Table2"},
      {.attribute = kTable, .name1 = u"Table3"},
      {.attribute = kColumn, .expression = u"Table1.*", .flag = 0},
      {.attribute = kJoin, .name1 = u"Table1", .name2 = u"Table3",
       .expression = u"Table1.col1 = Table3.col1", .flag = 2},
      {.attribute = kJoin, .name1 = u"Table3", .name2 = u"Table2",
       .expression = u"Table3.col1 = Table2.col1", .flag = 1},
      {.attribute = kJoin, .name1 = u"table3", .name2 = u"TABLE2",
       .expression = u"Table3.col1 = Table2.col2", .flag = 1}},
     u"SELECT DISTINCT Table1.*\r\nFROM (Table1 LEFT JOIN Table3 ON Table1.col1 = Table3.col1) "
     u"INNER JOIN Table2 ON (Table3.col1 = Table2.col2) AND (Table3.col1 = Table2.col1);\r\n",
     kQuerySelect},
    {"JoinsNestedOnTheRight", 0,
     {{.attribute = kType, .flag = 1}, {.attribute = kOptions, .flag = 8},
      {.attribute = kTable, .name1 = u"Orders"}, {.attribute = kTable, .name1 = u"Order Details"},
      {.attribute = kTable, .name1 = u"Customers"}, {.attribute = kTable, .name1 = u"Employees"},
      {.attribute = kTable, .name1 = u"Products"}, {.attribute = kTable, .name1 = u"Shippers"},
      {.attribute = kColumn, .expression = u"Orders.ShipName", .flag = 0},
      {.attribute = kJoin, .name1 = u"Customers", .name2 = u"Orders",
       .expression = u"Customers.CustomerID = Orders.CustomerID", .flag = 1},
      {.attribute = kJoin, .name1 = u"Employees", .name2 = u"Orders",
       .expression = u"Employees.EmployeeID = Orders.EmployeeID", .flag = 1},
      {.attribute = kJoin, .name1 = u"Orders", .name2 = u"Order Details",
       .expression = u"Orders.OrderID = [Order Details].OrderID", .flag = 1},
      {.attribute = kJoin, .name1 = u"Products", .name2 = u"Order Details",
       .expression = u"Products.ProductID = [Order Details].ProductID", .flag = 1},
      {.attribute = kJoin, .name1 = u"Shippers", .name2 = u"Orders",
       .expression = u"Shippers.ShipperID = Orders.ShipVia", .flag = 1}},
     u"SELECT DISTINCTROW Orders.ShipName\r\n"
     u"FROM Shippers INNER JOIN (Products INNER JOIN ((Employees INNER JOIN (Customers INNER JOIN "
     u"Orders ON Customers.CustomerID = Orders.CustomerID) ON Employees.EmployeeID = "
     u"Orders.EmployeeID) INNER JOIN [Order Details] ON Orders.OrderID = [Order Details].OrderID) "
     u"ON Products.ProductID = [Order Details].ProductID) ON Shippers.ShipperID = "
     u"Orders.ShipVia;\r\n",
     kQuerySelect},
    {"ConditionJoinsTheInnerPair", 0,
     {{.attribute = kType, .flag = 1}, {.attribute = kOptions, .flag = 1},
      {.attribute = kTable, .name1 = u"A"}, {.attribute = kTable, .name1 = u"B"},
      {.attribute = kTable, .name1 = u"C"},
      {.attribute = kJoin, .name1 = u"A", .name2 = u"B", .expression = u"A.x = B.x", .flag = 2},
      {.attribute = kJoin, .name1 = u"B", .name2 = u"C", .expression = u"B.y = C.y", .flag = 1},
      {.attribute = kJoin, .name1 = u"A", .name2 = u"B", .expression = u"A.z = B.z", .flag = 2}},
     u"SELECT *\r\nFROM (A LEFT JOIN B ON (A.z = B.z) AND (A.x = B.x)) INNER JOIN C ON "
     u"B.y = C.y;\r\n",
     kQuerySelect},
    {"RightJoinAndSelfJoinAlias", 0,
     {{.attribute = kType, .flag = 1}, {.attribute = kOptions, .flag = 1},
      {.attribute = kTable, .name1 = u"Table2"},
      {.attribute = kTable, .name1 = u"Table2", .name2 = u"Table2_1"},
      {.attribute = kJoin, .name1 = u"Table2", .name2 = u"Table2_1",
       .expression = u"[Table2].[col1]=Table2_1.col3", .flag = 3}},
     u"SELECT *\r\nFROM Table2 RIGHT JOIN Table2 AS Table2_1 ON "
     u"[Table2].[col1]=Table2_1.col3;\r\n",
     kQuerySelect},
    {"Crosstab", 16,
     {kStart, {.attribute = kType, .flag = 6}, {.attribute = kOptions, .flag = 8},
      {.attribute = kTable, .name1 = u"Orders"},
      {.attribute = kColumn, .expression = u"Products.ProductName", .flag = 2},
      {.attribute = kColumn, .name1 = u"Quarters",
       .expression = u"\"Qtr \" & DatePart(\"q\",[OrderDate]) In (\"Qtr 1\",\"Qtr 2\")", .flag = 1},
      {.attribute = kColumn, .name1 = u"OrderYear", .expression = u"Year([OrderDate])", .flag = 2},
      {.attribute = kColumn, .name1 = u"ProductAmount", .expression = u"Sum([Amount])", .flag = 0},
      {.attribute = kWhere, .expression = u"(((Orders.OrderDate)>#1/1/95#))"},
      {.attribute = kGroupBy, .expression = u"Products.ProductName", .flag = 2},
      {.attribute = kGroupBy, .expression = u"\"Qtr \" & DatePart(\"q\",[OrderDate])", .flag = 1},
      {.attribute = kGroupBy, .expression = u"Year([OrderDate])", .flag = 2},
      {.attribute = kOrderBy, .expression = u"Products.ProductName"}, kEnd},
     u"TRANSFORM Sum([Amount]) AS ProductAmount\r\n"
     u"SELECT DISTINCTROW Products.ProductName, Year([OrderDate]) AS OrderYear\r\n"
     u"FROM Orders\r\n"
     u"WHERE (((Orders.OrderDate)>#1/1/95#))\r\n"
     u"GROUP BY Products.ProductName, Year([OrderDate])\r\n"
     u"ORDER BY Products.ProductName\r\n"
     u"PIVOT \"Qtr \" & DatePart(\"q\",[OrderDate]) In (\"Qtr 1\",\"Qtr 2\");\r\n",
     kQueryCrosstab},
    {"Delete", 32,
     {{.attribute = kType, .flag = 5}, {.attribute = kOptions, .flag = 0},
      {.attribute = kTable, .name1 = u"Table1"},
      {.attribute = kColumn, .expression = u"Table1.*", .flag = 0},
      {.attribute = kWhere, .expression = u"(((Table1.col1)>\"blah\"))"}},
     u"DELETE Table1.*\r\nFROM Table1\r\nWHERE (((Table1.col1)>\"blah\"));\r\n", kQueryDelete},
    {"DeleteWithoutColumns", 32,
     {kStart, {.attribute = kType, .flag = 5}, {.attribute = kTable, .name1 = u"Categories"},
      {.attribute = kWhere, .expression = u"[CategoryID]=[pCategoryID]"}, kEnd},
     u"DELETE *\r\nFROM Categories\r\nWHERE [CategoryID]=[pCategoryID];\r\n", kQueryDelete},
    {"DeleteDistinctRowWithJoin", 0,
     {{.attribute = kType, .flag = 5}, {.attribute = kOptions, .flag = 8},
      {.attribute = kTable, .name1 = u"Orders"}, {.attribute = kTable, .name1 = u"Customers"},
      {.attribute = kColumn, .expression = u"Orders.*", .flag = 0},
      {.attribute = kJoin, .name1 = u"Customers", .name2 = u"Orders",
       .expression = u"Customers.ID = Orders.CustomerID", .flag = 1}},
     u"DELETE DISTINCTROW Orders.*\r\nFROM Customers INNER JOIN Orders ON "
     u"Customers.ID = Orders.CustomerID;\r\n",
     kQueryDelete},
    {"UpdateWithParameter", 48,
     {{.attribute = kType, .flag = 4}, {.attribute = kParameter, .name1 = u"User Name", .flag = 10},
      {.attribute = kOptions, .flag = 0}, {.attribute = kTable, .name1 = u"Table1"},
      {.attribute = kTable, .name1 = u"Table2"},
      {.attribute = kColumn, .name2 = u"Table1.col1", .expression = u"\"foo\"", .flag = 0},
      {.attribute = kColumn, .name2 = u"[Table2].[col1]", .expression = u"[User Name]", .flag = 0},
      {.attribute = kColumn, .name2 = u"Table1.Unit Price", .expression = u"[Price]*1.1",
       .flag = 0},
      {.attribute = kJoin, .name1 = u"Table1", .name2 = u"Table2",
       .expression = u"Table1.id = Table2.id", .flag = 1},
      {.attribute = kWhere, .expression = u"((([Table2].[col1]) Is Not Null))"}},
     u"PARAMETERS [User Name] Text;\r\n"
     u"UPDATE Table1 INNER JOIN Table2 ON Table1.id = Table2.id SET Table1.col1 = \"foo\", "
     u"[Table2].[col1] = [User Name], Table1.[Unit Price] = [Price]*1.1\r\n"
     u"WHERE ((([Table2].[col1]) Is Not Null));\r\n",
     kQueryUpdate},
    {"AppendSelectWithTargetColumns", 64,
     {{.attribute = kType, .name1 = u"Member", .flag = 3}, {.attribute = kOptions, .flag = 8},
      {.attribute = kTable, .name1 = u"tblMembers"},
      {.attribute = kColumn, .name2 = u"MemberID", .expression = u"tblMembers.MemberID", .flag = 0},
      {.attribute = kColumn, .name2 = u"Last Name", .expression = u"tblMembers.LastName",
       .flag = 0},
      {.attribute = kWhere, .expression = u"(((tblMembers.RemoveDate) Is Null))"}},
     u"INSERT INTO Member ( MemberID, [Last Name] )\r\n"
     u"SELECT DISTINCTROW tblMembers.MemberID, tblMembers.LastName\r\n"
     u"FROM tblMembers\r\n"
     u"WHERE (((tblMembers.RemoveDate) Is Null));\r\n",
     kQueryAppend},
    {"AppendToAnotherDatabaseWithoutColumnList", 64,
     {{.attribute = kType, .name1 = u"Archive", .name2 = u"C:\\Backup.mdb", .flag = 3},
      {.attribute = kOptions, .flag = 1}, {.attribute = kTable, .name1 = u"Orders"}},
     u"INSERT INTO Archive IN 'C:\\Backup.mdb'\r\nSELECT *\r\nFROM Orders;\r\n", kQueryAppend},
    {"AppendValues", 64,
     {{.attribute = kType, .name1 = u"Table1", .flag = 3},
      {.attribute = kColumn, .name2 = u"id", .expression = u"1", .flag = kValueItem},
      {.attribute = kColumn, .name2 = u"name", .expression = u"\"x\"",
       .flag = kValueItem}},
     u"INSERT INTO Table1 ( id, name )\r\nVALUES (1, \"x\");\r\n", kQueryAppend},
    {"MakeTableInAnotherDatabase", 80,
     {{.attribute = kType, .name1 = u"Table4", .name2 = u"C:\\Out.mdb", .flag = 2},
      {.attribute = kOptions, .flag = 0}, {.attribute = kTable, .name1 = u"Table2"},
      {.attribute = kColumn, .name1 = u"MaxOfcol1", .expression = u"Max(Table2.col1)", .flag = 0},
      {.attribute = kColumn, .expression = u"Table2.col2", .flag = 0},
      {.attribute = kGroupBy, .expression = u"Table2.col2", .flag = 0}},
     u"SELECT Max(Table2.col1) AS MaxOfcol1, Table2.col2 INTO Table4 IN 'C:\\Out.mdb'\r\n"
     u"FROM Table2\r\nGROUP BY Table2.col2;\r\n",
     kQueryMakeTable},
    {"Union", 128,
     {kStart, {.attribute = kType, .flag = 9}, {.attribute = kOptions, .flag = 3},
      {.attribute = kTable, .name2 = u"X7YZ_____1",
       .expression = u"SELECT City, \"Customers\" AS [Relationship] \r\nFROM Customers\r\n"},
      {.attribute = kTable, .name2 = u"X7YZ_____2",
       .expression = u"SELECT City, \"Suppliers\"\r\nFROM Suppliers"},
      {.attribute = kOrderBy, .expression = u"City"}, kEnd},
     u"SELECT City, \"Customers\" AS [Relationship] \r\nFROM Customers\r\n"
     u"UNION SELECT City, \"Suppliers\"\r\nFROM Suppliers\r\nORDER BY City;\r\n",
     kQuerySetOperation},
    {"UnionAllOfThreeParts", 128,
     {{.attribute = kType, .flag = 9}, {.attribute = kOptions, .flag = 1},
      {.attribute = kTable, .name2 = u"X7YZ_____2",
       .expression = u"Select Table3.col1\r\nwhere Table3.col3 > \"blah\"\r\n"},
      {.attribute = kTable, .name2 = u"X7YZ_____1",
       .expression = u"Select Table1.col1\r\nUNION\r\nSelect Table2.col1 \r\n\r\n"}},
     u"Select Table1.col1\r\nUNION\r\nSelect Table2.col1 \r\n\r\n"
     u"UNION ALL Select Table3.col1\r\nwhere Table3.col3 > \"blah\";\r\n",
     kQuerySetOperation},
    {"DataDefinitionAsStored", 96,
     {kStart, {.attribute = kType, .expression = u"CREATE TABLE T5 (c1 CHAR);\0"sv, .flag = 7},
      kEnd},
     u"CREATE TABLE T5 (c1 CHAR);", kQueryDDL},
    {"PassThroughAsStored", 112,
     {{.attribute = kType, .name1 = u"ODBC;DSN=Sales;UID=sa;PWD=x",
       .expression = u"exec sp_who", .flag = 8}},
     u"exec sp_who", kQuerySQLPassThrough, u"ODBC;DSN=Sales;UID=sa;PWD=x"},
    {"PassThroughReturningNoRecords", 144,
     {{.attribute = kType, .name1 = u"ODBC;", .expression = u"DELETE FROM t", .flag = 8}},
     u"DELETE FROM t", kQuerySPTBulk, u"ODBC;", false},
    // As Access saves one (datacleansing.accdb's addUPCIDsAddress): type
    // code 10, and the catalog's 144; its export says ReturnsRecords 0.
    {"PassThroughOfTypeCodeTen", 144,
     {{.attribute = 0, .flag = 0}, kEnd,
      {.attribute = kType, .name1 = u"ODBC;DSN=address;DATABASE=Address",
       .expression = u"Update D set a = 1Update D set b = 2", .flag = 10}},
     u"Update D set a = 1Update D set b = 2", kQuerySPTBulk, u"ODBC;DSN=address;DATABASE=Address",
     false},
    {"PassThroughOfTypeCodeTenInASelectCatalogRow", 0,
     {{.attribute = kType, .name1 = u"ODBC;", .expression = u"DROP TABLE t", .flag = 10}},
     u"DROP TABLE t", kQuerySPTBulk, u"ODBC;", false},
    // wq-qaqc.accdb's qry_NCPN_UTE_pH_WT_Ammonia: Access writes a join's
    // conditions last row first.
    {"JoinOfThreeConditionsLastRowFirst", 0,
     {{.attribute = kType, .flag = 1}, {.attribute = kOptions, .flag = 1},
      {.attribute = kTable, .name1 = u"a"}, {.attribute = kTable, .name1 = u"b"},
      {.attribute = kJoin, .name1 = u"a", .name2 = u"b", .expression = u"a.x = b.x", .flag = 1},
      {.attribute = kJoin, .name1 = u"a", .name2 = u"b", .expression = u"a.y = b.y", .flag = 1},
      {.attribute = kJoin, .name1 = u"a", .name2 = u"b", .expression = u"a.z = b.z", .flag = 1}},
     u"SELECT *\r\nFROM a INNER JOIN b ON (a.z = b.z) AND (a.y = b.y) AND (a.x = b.x);\r\n",
     kQuerySelect},
    // Names that are reserved words of the engine's SQL, as Access's own
    // texts bracket them; others of the same look stay bare.
    {"ReservedWordAliases", 0,
     {{.attribute = kType, .flag = 1}, {.attribute = kTable, .name1 = u"T"},
      {.attribute = kColumn, .name1 = u"Year", .expression = u"Year([Start_Date])", .flag = 0},
      {.attribute = kColumn, .name1 = u"month", .expression = u"Month(T.d)", .flag = 0},
      {.attribute = kColumn, .name1 = u"Day", .expression = u"Day(T.d)", .flag = 0},
      {.attribute = kColumn, .name1 = u"Transaction", .expression = u"\"Sale\"", .flag = 0},
      {.attribute = kColumn, .name1 = u"Status", .expression = u"T.s", .flag = 0},
      {.attribute = kColumn, .name1 = u"Years", .expression = u"T.y", .flag = 0}},
     u"SELECT Year([Start_Date]) AS [Year], Month(T.d) AS [month], Day(T.d) AS [Day], "
     u"\"Sale\" AS [Transaction], T.s AS Status, T.y AS Years\r\nFROM T;\r\n",
     kQuerySelect},
    // riparian-summaries.accdb keeps a lone CR inside a column's expression;
    // Access's export writes it as stored (\015 alone).
    {"LoneCarriageReturnAsStored", 0,
     {{.attribute = kType, .flag = 1}, {.attribute = kTable, .name1 = u"T"},
      {.attribute = kColumn, .name1 = u"NumALL", .expression = u"IIF(COUNT(a) \r>1, 1, 0)",
       .flag = 0},
      {.attribute = kWhere, .expression = u"a\r\r\n= 1"}},
     u"SELECT IIF(COUNT(a) \r>1, 1, 0) AS NumALL\r\nFROM T\r\nWHERE a\r\r\n= 1;\r\n",
     kQuerySelect},
    {"TypeRowDecidesWhenTheCatalogSaysSelect", 8,
     {{.attribute = kType, .flag = 5}, {.attribute = kOptions, .flag = 1},
      {.attribute = kTable, .name1 = u"Categories"}},
     u"DELETE *\r\nFROM Categories;\r\n", kQueryDelete},
};

INSTANTIATE_TEST_SUITE_P(Queries, QueryTextTest, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TextCase>& info) {
                           return std::string(info.param.name);
                         });

// Jet's numbers for a query that cannot be rebuilt.
constexpr int32_t kQueryCorrupt = 3340;
constexpr int32_t kQueryTooComplex = 3360;

struct FailureCase {
  const char* name;
  int32_t object_flags;
  std::vector<Row> rows;
  int32_t number;
};

class QueryTextFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(QueryTextFailureTest, FailsWithTheEngineFailure) {
  const FailureCase& c = GetParam();
  const StoredRows rows = Store(c.rows);
  ExpectFailure([&] { RebuildQuery(u"売上 Q", c.object_flags, rows.rows); }, c.number,
                c.number == kQueryCorrupt ? u"Query '売上 Q' is corrupt."
                                          : u"Query is too complex.");
}

const Row kSelectType{.attribute = kType, .flag = 1};
const Row kAllFields{.attribute = kOptions, .flag = 1};

const FailureCase kFailureCases[] = {
    {"NoRows", 0, {}, kQueryCorrupt},
    {"TwoTypeRows", 0, {kSelectType, kSelectType}, kQueryCorrupt},
    {"UnknownTypeCode", 0, {{.attribute = kType, .flag = 10}}, kQueryCorrupt},
    {"TypeRowWithoutCode", 0, {{.attribute = kType}}, kQueryCorrupt},
    {"TypeRowContradictsCatalog", 32, {kSelectType, kAllFields}, kQueryCorrupt},
    {"UnknownCatalogType", 160, {kAllFields}, kQueryCorrupt},
    {"TwoOptionRows", 0, {kSelectType, kAllFields, kAllFields}, kQueryCorrupt},
    {"TopWithoutValue", 0, {kSelectType, {.attribute = kOptions, .flag = 0x10}},
     kQueryCorrupt},
    {"UnknownParameterType", 0,
     {kSelectType, kAllFields, {.attribute = kParameter, .name1 = u"p", .flag = 12}},
     kQueryCorrupt},
    {"ParameterWithoutName", 0, {kSelectType, kAllFields, {.attribute = kParameter, .flag = 4}},
     kQueryCorrupt},
    {"ColumnWithoutExpression", 0, {kSelectType, {.attribute = kColumn, .name1 = u"a", .flag = 0}},
     kQueryCorrupt},
    {"SelectOfNothing", 0, {kStart, kSelectType, {.attribute = kTable, .name1 = u"A"}, kEnd},
     kQueryCorrupt},
    {"CrosstabWithoutRowHeading", 16,
     {{.attribute = kType, .flag = 6}, {.attribute = kTable, .name1 = u"A"},
      {.attribute = kColumn, .expression = u"Sum(x)", .flag = 0},
      {.attribute = kColumn, .expression = u"p", .flag = 1}},
     kQueryCorrupt},
    {"TableWithoutName", 0, {kSelectType, kAllFields, {.attribute = kTable}}, kQueryCorrupt},
    {"TwoWhereRows", 0,
     {kSelectType, kAllFields, {.attribute = kWhere, .expression = u"a"},
      {.attribute = kWhere, .expression = u"b"}},
     kQueryCorrupt},
    {"UnknownJoinType", 0,
     {kSelectType, kAllFields, {.attribute = kTable, .name1 = u"A"},
      {.attribute = kTable, .name1 = u"B"},
      {.attribute = kJoin, .name1 = u"A", .name2 = u"B", .expression = u"A.x=B.x", .flag = 5}},
     kQueryCorrupt},
    {"JoinNamesAMissingTable", 0,
     {kSelectType, kAllFields, {.attribute = kTable, .name1 = u"A"},
      {.attribute = kTable, .name1 = u"B"},
      {.attribute = kJoin, .name1 = u"Bogus", .name2 = u"B", .expression = u"x", .flag = 1}},
     kQueryCorrupt},
    {"JoinWithoutCondition", 0,
     {kSelectType, kAllFields, {.attribute = kTable, .name1 = u"A"},
      {.attribute = kTable, .name1 = u"B"},
      {.attribute = kJoin, .name1 = u"A", .name2 = u"B", .flag = 1}},
     kQueryCorrupt},
    {"TableJoinedToItself", 0,
     {kSelectType, kAllFields, {.attribute = kTable, .name1 = u"A"},
      {.attribute = kJoin, .name1 = u"A", .name2 = u"A", .expression = u"x", .flag = 1}},
     kQueryCorrupt},
    {"ClashingJoinTypes", 0,
     {kSelectType, kAllFields, {.attribute = kTable, .name1 = u"A"},
      {.attribute = kTable, .name1 = u"B"},
      {.attribute = kJoin, .name1 = u"A", .name2 = u"B", .expression = u"A.x=B.x", .flag = 1},
      {.attribute = kJoin, .name1 = u"A", .name2 = u"B", .expression = u"A.y=B.y", .flag = 2}},
     kQueryCorrupt},
    {"OuterJoinClosingACycle", 0,
     {kSelectType, kAllFields, {.attribute = kTable, .name1 = u"A"},
      {.attribute = kTable, .name1 = u"B"}, {.attribute = kTable, .name1 = u"C"},
      {.attribute = kJoin, .name1 = u"A", .name2 = u"B", .expression = u"ab", .flag = 1},
      {.attribute = kJoin, .name1 = u"B", .name2 = u"C", .expression = u"bc", .flag = 1},
      {.attribute = kJoin, .name1 = u"C", .name2 = u"A", .expression = u"ca", .flag = 2}},
     kQueryCorrupt},
    {"CrosstabWithoutPivot", 16,
     {{.attribute = kType, .flag = 6}, {.attribute = kColumn, .expression = u"Sum(x)", .flag = 0},
      {.attribute = kColumn, .expression = u"y", .flag = 2}},
     kQueryCorrupt},
    {"CrosstabWithTwoValues", 16,
     {{.attribute = kType, .flag = 6}, {.attribute = kColumn, .expression = u"Sum(x)", .flag = 0},
      {.attribute = kColumn, .expression = u"Sum(z)", .flag = 0},
      {.attribute = kColumn, .expression = u"p", .flag = 1}},
     kQueryCorrupt},
    {"UnionWithoutRightPart", 128,
     {{.attribute = kType, .flag = 9},
      {.attribute = kTable, .name2 = u"X7YZ_____1", .expression = u"SELECT a FROM t"}},
     kQueryCorrupt},
    {"UnionWithAStrangePart", 128,
     {{.attribute = kType, .flag = 9},
      {.attribute = kTable, .name2 = u"X7YZ_____1", .expression = u"SELECT a FROM t"},
      {.attribute = kTable, .name2 = u"X7YZ_____3", .expression = u"SELECT b FROM u"}},
     kQueryCorrupt},
    {"AppendWithoutTypeRow", 64, {kAllFields, {.attribute = kTable, .name1 = u"A"}},
     kQueryCorrupt},
    {"AppendWithSomeTargetsOnly", 64,
     {{.attribute = kType, .name1 = u"T", .flag = 3}, {.attribute = kTable, .name1 = u"A"},
      {.attribute = kColumn, .name2 = u"a", .expression = u"A.a", .flag = 0},
      {.attribute = kColumn, .expression = u"A.b", .flag = 0}},
     kQueryCorrupt},
    {"AppendOfValuesAndColumns", 64,
     {{.attribute = kType, .name1 = u"T", .flag = 3},
      {.attribute = kColumn, .name2 = u"a", .expression = u"1", .flag = kValueItem},
      {.attribute = kColumn, .name2 = u"b", .expression = u"A.b", .flag = 0}},
     kQueryCorrupt},
    {"MakeTableWithoutTarget", 80, {{.attribute = kType, .flag = 2}, kAllFields},
     kQueryCorrupt},
    {"UpdateWithoutAssignments", 48,
     {{.attribute = kType, .flag = 4}, {.attribute = kTable, .name1 = u"A"}},
     kQueryCorrupt},
    {"UpdateAssignmentWithoutTarget", 48,
     {{.attribute = kType, .flag = 4}, {.attribute = kTable, .name1 = u"A"},
      {.attribute = kColumn, .expression = u"1", .flag = 0}},
     kQueryCorrupt},
    {"DataDefinitionWithoutText", 96, {{.attribute = kType, .flag = 7}}, kQueryCorrupt},
    {"PassThroughWithoutTypeRow", 112, {kAllFields}, kQueryCorrupt},
};

INSTANTIATE_TEST_SUITE_P(Rows, QueryTextFailureTest, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

// Access 1.x and 2.0 save a select that names its table and no field: in
// their files it reads as the rows hold it, with its predicate and options;
// the same rows of a later file stay corrupt (SelectOfNothing above).
struct EmptySelectCase {
  const char* name;
  int16_t options;
  std::u16string sql;
};

class EmptySelectTest : public testing::TestWithParam<EmptySelectCase> {};

TEST_P(EmptySelectTest, ReadsWithAnEmptyColumnList) {
  const StoredRows rows = Store({kStart, kSelectType, {.attribute = kOptions, .flag = GetParam().options},
                                 {.attribute = kTable, .name1 = u"Table1"}, kEnd});
  const StoredQuery query = RebuildQuery(u"Query1", 0, rows.rows, EmptySelect::kEmptyList);
  EXPECT_EQ(query.sql, GetParam().sql);
  EXPECT_EQ(query.type, kQuerySelect);
  ExpectFailure([&] { RebuildQuery(u"Query1", 0, rows.rows); }, kQueryCorrupt);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EmptySelectTest,
    testing::Values(EmptySelectCase{"DistinctRow", 0x08, u"SELECT DISTINCTROW \r\nFROM Table1;\r\n"},
                    EmptySelectCase{"DistinctRowOwnerAccess", 0x0C,
                                    u"SELECT DISTINCTROW \r\nFROM Table1\r\nWITH OWNERACCESS OPTION;\r\n"},
                    EmptySelectCase{"NoOption", 0, u"SELECT \r\nFROM Table1;\r\n"}),
    [](const testing::TestParamInfo<EmptySelectCase>& info) { return std::string(info.param.name); });

// Rows of the kinds Access 2007 and later add, and of kinds not known at
// all, carry nothing for the text: the query reads as it does without them.
struct NoTextRowCase {
  const char* name;
  Row row;
};

class QueryRowsWithoutTextTest : public testing::TestWithParam<NoTextRowCase> {};

TEST_P(QueryRowsWithoutTextTest, LeaveTheTextAsItIs) {
  const std::vector<Row> plain{
      kStart,
      {.attribute = kType, .flag = 1},
      {.attribute = kTable, .name1 = u"tblOrderMV"},
      {.attribute = kColumn, .expression = u"tblOrderMV.OrderId", .flag = 0},
      {.attribute = kColumn, .expression = u"tblOrderMV.Products.Value", .flag = 0},
      kEnd};
  std::vector<Row> marked = plain;
  marked.insert(marked.end() - 1, GetParam().row);
  const StoredRows plain_rows = Store(plain);
  const StoredRows marked_rows = Store(marked);
  const StoredQuery query = RebuildQuery(u"Q", 0, marked_rows.rows);
  EXPECT_EQ(query.sql, RebuildQuery(u"Q", 0, plain_rows.rows).sql);
  EXPECT_EQ(query.sql,
            u"SELECT tblOrderMV.OrderId, tblOrderMV.Products.Value\r\nFROM tblOrderMV;\r\n");
  EXPECT_EQ(query.type, kQuerySelect);
}

const NoTextRowCase kNoTextRowCases[] = {
    {"AceMarkFlag1", {.attribute = 12, .flag = 1}},
    {"AceMarkFlag2", {.attribute = 12, .flag = 2}},
    {"AceMarkFlag0", {.attribute = 12, .flag = 0}},
    {"AceMarkNamingItsExpansion",
     {.attribute = 12, .name1 = u"Q_1821EB54F9A04B25BD6FD87CB635BADA", .flag = 1}},
    {"ExpansionNamingItsQuery", {.attribute = 13, .name1 = u"Q", .flag = 2}},
    {"ExpansionReference",
     {.attribute = 14, .expression = u"tblOrderMV.Products.Value", .extra = 1}},
    {"UnknownKind", {.attribute = 200, .name1 = u"x", .expression = u"y", .flag = 7}},
};

INSTANTIATE_TEST_SUITE_P(Kinds, QueryRowsWithoutTextTest, testing::ValuesIn(kNoTextRowCases),
                         [](const testing::TestParamInfo<NoTextRowCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(QueryTextTest, NullAttributeIsCorrupt) {
  const QueryRow row{.flag = 1};
  ExpectFailure([&] { RebuildQuery(u"Q", 0, std::span<const QueryRow>(&row, 1)); }, kQueryCorrupt);
}

// Joins chained as deep as the bound allows nest without limit trouble;
// one more join is refused.
std::vector<Row> JoinChain(size_t joins, std::vector<std::u16string>& names) {
  names.clear();
  for (size_t i = 0; i <= joins; ++i) {
    names.push_back(std::u16string{u'T', static_cast<char16_t>(u'a' + i % 26),
                                   static_cast<char16_t>(u'a' + i / 26)});
  }
  std::vector<Row> rows{kSelectType, kAllFields};
  for (const std::u16string& name : names) rows.push_back({.attribute = kTable, .name1 = name});
  for (size_t i = 0; i < joins; ++i) {
    rows.push_back({.attribute = kJoin, .name1 = names[i], .name2 = names[i + 1],
                    .expression = u"c", .flag = 1});
  }
  return rows;
}

// A derived table in the form of the engine that opens the file: Jet 3 and
// 4 "[SELECT ...]. AS alias", ACE "(SELECT ...)  AS alias" (upland.accdb's
// Populate_ShrubExclusionList_group1, wq-qaqc.accdb's
// qry_CAB_Visit_Count_Period_of_Record).
struct DerivedTableCase {
  const char* name;
  DerivedTables form;
  std::u16string_view alias;
  std::u16string sql;
};

class DerivedTableTest : public testing::TestWithParam<DerivedTableCase> {};

TEST_P(DerivedTableTest, TakesTheFormOfTheEngine) {
  const DerivedTableCase& c = GetParam();
  const StoredRows rows = Store({{.attribute = kType, .flag = 1},
                                 {.attribute = kTable, .name2 = c.alias,
                                  .expression = u"SELECT 'A' AS c FROM OneRow\r\nUNION ALL\r\n"
                                                u"SELECT 'B' AS c FROM OneRow"},
                                 {.attribute = kColumn, .name1 = u"n", .expression = u"Count(*)",
                                  .flag = 0}});
  EXPECT_EQ(RebuildQuery(u"Q", 0, rows.rows, EmptySelect::kCorrupt, c.form).sql, c.sql);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DerivedTableTest,
    testing::Values(
        DerivedTableCase{"AceAnonymous", DerivedTables::kParenthesized, u"%$##@_Alias",
                         u"SELECT Count(*) AS n\r\nFROM (SELECT 'A' AS c FROM OneRow\r\nUNION "
                         u"ALL\r\nSELECT 'B' AS c FROM OneRow)  AS [%$##@_Alias];\r\n"},
        DerivedTableCase{"AceNamed", DerivedTables::kParenthesized, u"Station_Visits",
                         u"SELECT Count(*) AS n\r\nFROM (SELECT 'A' AS c FROM OneRow\r\nUNION "
                         u"ALL\r\nSELECT 'B' AS c FROM OneRow)  AS Station_Visits;\r\n"},
        DerivedTableCase{"JetAnonymous", DerivedTables::kBracketed, u"%$##@_Alias",
                         u"SELECT Count(*) AS n\r\nFROM [SELECT 'A' AS c FROM OneRow\r\nUNION "
                         u"ALL\r\nSELECT 'B' AS c FROM OneRow]. AS [%$##@_Alias];\r\n"}),
    [](const testing::TestParamInfo<DerivedTableCase>& info) {
      return std::string(info.param.name);
    });

TEST(QueryTextTest, DeepestJoinChainNests) {
  std::vector<std::u16string> names;
  const StoredRows rows = Store(JoinChain(kMaxQueryJoins, names));
  std::u16string from = std::u16string(kMaxQueryJoins - 1, u'(') + names[0];
  for (size_t i = 1; i < names.size(); ++i) {
    from += u" INNER JOIN " + names[i] + u" ON c";
    if (i + 1 < names.size()) from += u")";
  }
  EXPECT_EQ(RebuildQuery(u"Q", 0, rows.rows).sql, u"SELECT *\r\nFROM " + from + u";\r\n");
}

TEST(QueryTextTest, TooManyJoinsAreTooComplex) {
  std::vector<std::u16string> names;
  const StoredRows rows = Store(JoinChain(kMaxQueryJoins + 1, names));
  ExpectFailure([&] { RebuildQuery(u"Q", 0, rows.rows); }, kQueryTooComplex);
}

TEST(QueryTextTest, TooManyRowsAreTooComplex) {
  std::vector<Row> rows(kMaxQueryRows + 1, Row{.attribute = kOrderBy, .expression = u"a"});
  const StoredRows stored = Store(rows);
  ExpectFailure([&] { RebuildQuery(u"Q", 0, stored.rows); }, kQueryTooComplex);
}

}  // namespace
}  // namespace jetstruct::dao
