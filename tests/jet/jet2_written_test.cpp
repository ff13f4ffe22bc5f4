// The engine over Access 1.0, 1.1 and 2.0 files the project's writer makes
// for what the real samples lack: one table of cases for each rule of the
// layout read from few samples (the row's trailing null mask, jump table
// and offsets; descending keys; memo in the row or in the long-value
// store), and for moved rows, foreign keys, code pages other than 1252,
// encryption and what 1.x lacks; then a table of damaged files, plain and
// encrypted, each 3049.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "expect_failure.h"
#include "fixture_files.h"
#include "full_walk.h"
#include "jet/database.h"
#include "jet/format.h"
#include "jetwrite/writer.h"

namespace jetstruct::jet {
namespace {

namespace jw = jetwrite;

const std::u16string kName = u"C:\\data\\old.mdb";

std::u16string CorruptText() {
  return u"Can't open database 'C:\\data\\old.mdb'.  It may not be a database that your "
         u"application recognizes, or the file may be corrupt.";
}

jw::Database OneTable(jw::Format format, std::vector<jw::Column> columns,
                      std::vector<std::vector<jw::Value>> rows) {
  jw::Database db;
  db.format = format;
  jw::Table table;
  table.name = u"T";
  table.columns = std::move(columns);
  table.rows = std::move(rows);
  db.tables = {table};
  return db;
}

// What the engine gives for a value the description holds in a column of
// that type.
Value Expected(const jw::Value& value, jw::ColumnType type) {
  if (const int64_t* integer = std::get_if<int64_t>(&value)) {
    if (type == jw::ColumnType::kCurrency) return CurrencyValue{*integer};
    return static_cast<int32_t>(*integer);
  }
  if (const double* floating = std::get_if<double>(&value)) {
    if (type == jw::ColumnType::kDateTime) return DateValue{*floating};
    if (type == jw::ColumnType::kSingle) return static_cast<float>(*floating);
    return *floating;
  }
  if (const bool* truth = std::get_if<bool>(&value)) return *truth;
  if (const std::u16string* text = std::get_if<std::u16string>(&value)) return *text;
  if (const jw::Bytes* bytes = std::get_if<jw::Bytes>(&value)) return bytes->data;
  return Null{};
}

const CatalogEntry& Entry(const std::vector<CatalogEntry>& catalog, std::u16string_view name) {
  auto found = std::find_if(catalog.begin(), catalog.end(),
                            [&](const CatalogEntry& entry) { return entry.name == name; });
  if (found == catalog.end()) throw std::runtime_error("no catalog entry");
  return *found;
}

// The rows of table T as the engine reads them, every column in order.
std::vector<Row> RowsOfT(const Database& db, TableDefinition* definition = nullptr) {
  const TableDefinition table = db.ReadTableDefinition(Entry(db.ReadCatalog(), u"T").tdef_page());
  std::vector<std::u16string_view> names;
  for (const Column& column : table.columns) names.push_back(column.name);
  std::vector<Row> rows = db.ReadRows(table, names);
  if (definition) *definition = table;
  return rows;
}

void ExpectRowsRead(const jw::Database& description) {
  const Database db = Database::FromBytes(jw::WriteDatabase(description), kName);
  const std::vector<Row> rows = RowsOfT(db);
  const jw::Table& table = description.tables[0];
  ASSERT_EQ(rows.size(), table.rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ(rows[r].values.size(), table.rows[r].size());
    for (size_t c = 0; c < rows[r].values.size(); ++c) {
      SCOPED_TRACE(::testing::Message() << "row " << r << " column " << c);
      // A Yes/No column has no Null: its bit is its value.
      const jw::Value& value = table.rows[r][c];
      const jw::ColumnType type = table.columns[c].type;
      EXPECT_EQ(rows[r].values[c], type == jw::ColumnType::kBoolean && std::holds_alternative<std::monostate>(value)
                                       ? Value{false}
                                       : Expected(value, type));
    }
  }
}

jw::Column Col(std::u16string name, jw::ColumnType type, uint16_t size = 0) {
  return jw::MakeColumn(std::move(name), type, size);
}
std::u16string Repeat(size_t n, char16_t c) { return std::u16string(n, c); }

// ---- The row's end: null mask, jump table, offsets ----------------------------

struct RowCase {
  const char* label;
  std::vector<jw::Column> columns;
  std::vector<std::vector<jw::Value>> rows;
};

class RowTrailer : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowTrailer, ValuesReadBack) {
  for (jw::Format format : {jw::Format::kJet10, jw::Format::kJet20}) {
    SCOPED_TRACE(format == jw::Format::kJet10 ? "Access 1.0" : "Access 2.0");
    ExpectRowsRead(OneTable(format, GetParam().columns, GetParam().rows));
  }
}

std::vector<jw::Column> NineFixed() {
  std::vector<jw::Column> columns;
  for (int i = 0; i < 4; ++i) columns.push_back(Col(u"L" + Repeat(1, u'0' + i), jw::ColumnType::kLong));
  for (int i = 0; i < 5; ++i) columns.push_back(Col(u"B" + Repeat(1, u'0' + i), jw::ColumnType::kBoolean));
  columns.push_back(Col(u"Tail", jw::ColumnType::kText, 10));
  return columns;
}

INSTANTIATE_TEST_SUITE_P(
    Jet2, RowTrailer,
    ::testing::Values(
        RowCase{"AllNull",
                {Col(u"A", jw::ColumnType::kLong), Col(u"B", jw::ColumnType::kText, 20),
                 Col(u"C", jw::ColumnType::kDouble), Col(u"D", jw::ColumnType::kBinary, 8)},
                {{std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}}}},
        // The row carries its variable columns up to the last one with a value.
        RowCase{"TrailingVariablesLeftOut",
                {Col(u"A", jw::ColumnType::kText, 20), Col(u"B", jw::ColumnType::kText, 20),
                 Col(u"C", jw::ColumnType::kText, 20), Col(u"N", jw::ColumnType::kInteger)},
                {{std::u16string(u"a"), std::monostate{}, std::monostate{}, int64_t{-7}},
                 {std::monostate{}, std::u16string(u"b"), std::monostate{}, std::monostate{}},
                 {std::monostate{}, std::monostate{}, std::u16string(u"c"), int64_t{9}}}},
        // Nine fixed columns: two mask bytes, columns 0-7 in the last.
        RowCase{"MaskOfTwoBytes",
                NineFixed(),
                {{int64_t{1}, std::monostate{}, int64_t{3}, std::monostate{}, true, false, true,
                  false, true, std::u16string(u"x")},
                 {std::monostate{}, int64_t{2}, std::monostate{}, int64_t{4}, false, true, false,
                  true, false, std::monostate{}}}},
        RowCase{"OnlyFixedColumns",
                {Col(u"A", jw::ColumnType::kByte), Col(u"B", jw::ColumnType::kCurrency),
                 Col(u"C", jw::ColumnType::kDateTime), Col(u"D", jw::ColumnType::kSingle)},
                {{int64_t{200}, int64_t{-123456}, 35000.25, 1.5}}},
        // 300 bytes: the second value starts past 256 (one jump entry).
        RowCase{"OneJump",
                {Col(u"A", jw::ColumnType::kText, 255), Col(u"B", jw::ColumnType::kText, 100),
                 Col(u"C", jw::ColumnType::kLong)},
                {{Repeat(255, u'a'), Repeat(30, u'b'), int64_t{5}}}},
        // Just past 256 bytes with the data ending before 256: a dummy entry.
        RowCase{"DummyJump",
                {Col(u"A", jw::ColumnType::kText, 255), Col(u"B", jw::ColumnType::kText, 10)},
                {{Repeat(240, u'a'), Repeat(10, u'b')}}},
        // 700 bytes: two steps of 256 between the values.
        RowCase{"TwoJumps",
                {Col(u"A", jw::ColumnType::kText, 255), Col(u"B", jw::ColumnType::kText, 255),
                 Col(u"C", jw::ColumnType::kText, 255), Col(u"D", jw::ColumnType::kText, 255)},
                {{Repeat(250, u'a'), Repeat(250, u'b'), Repeat(200, u'c'), std::u16string(u"d")}}}),
    [](const auto& info) { return std::string(info.param.label); });

// The one sample with rows whose variable count and jump entry differ:
// MSysModules2 of test1-10.mdb, whose rows of 264 to 399 bytes keep the
// count before the jump entry (reading back from the mask: the jump entry,
// then the count).
TEST(Jet2Rows, LongRowsOfTheSample) {
  const std::string bytes = testing::ReadFixture("pronom-jet12/test1-10.mdb");
  if (bytes.empty()) GTEST_SKIP() << "no ../shared fixture pronom-jet12/test1-10.mdb";
  const Database db = Database::FromBytes(bytes, kName);
  const TableDefinition table = db.ReadTableDefinition(Entry(db.ReadCatalog(), u"MSysModules2").tdef_page());
  // Name, then TypeInfo and Version, which lie past 256 bytes in the long rows.
  const std::u16string_view names[] = {u"Name", u"TypeInfo", u"Version"};
  std::vector<std::u16string> long_rows;
  const std::vector<Row> rows = db.ReadRows(table, names);
  for (const Row& row : rows) {
    const std::u16string& name = std::get<std::u16string>(row.values[0]);
    if (name == u"Form_ComingImptDaysSub" || name == u"Form_Help" || name == u"Form_ImptDays" ||
        name == u"Form_TaskSub") {
      long_rows.push_back(name);
    }
  }
  EXPECT_EQ(rows.size(), 32u);
  EXPECT_EQ(long_rows.size(), 4u);
}

// A variable value of no bytes is Null.
TEST(Jet2Rows, EmptyTextIsNull) {
  jw::Database db = OneTable(jw::Format::kJet20, {Col(u"A", jw::ColumnType::kText, 10)},
                             {{std::u16string()}});
  const Database written = Database::FromBytes(jw::WriteDatabase(db), kName);
  const std::vector<Row> rows = RowsOfT(written);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].values[0], Value{Null{}});
}

// ---- Long values: in the row or in the long-value store -----------------------

struct LongValueCase {
  const char* label;
  jw::Format format;
  jw::ColumnType type;
  size_t length;
};

class LongValues : public ::testing::TestWithParam<LongValueCase> {};

TEST_P(LongValues, ReadWhole) {
  const LongValueCase& param = GetParam();
  jw::Value value;
  if (param.type == jw::ColumnType::kMemo) {
    std::u16string text;
    for (size_t i = 0; i < param.length; ++i) text.push_back(static_cast<char16_t>(u'a' + i % 26));
    value = text;
  } else {
    std::string bytes;
    for (size_t i = 0; i < param.length; ++i) bytes.push_back(static_cast<char>(i * 7));
    value = jw::Bytes{bytes};
  }
  ExpectRowsRead(OneTable(param.format,
                          {Col(u"ID", jw::ColumnType::kLong), Col(u"V", param.type),
                           Col(u"After", jw::ColumnType::kText, 10)},
                          {{int64_t{1}, value, std::u16string(u"end")}, {int64_t{2}, value, std::monostate{}}}));
}

INSTANTIATE_TEST_SUITE_P(
    Jet2, LongValues,
    ::testing::Values(
        LongValueCase{"EmptyMemoInRow", jw::Format::kJet20, jw::ColumnType::kMemo, 0},
        LongValueCase{"MemoInRow", jw::Format::kJet20, jw::ColumnType::kMemo, 240},
        LongValueCase{"MemoOnePiece", jw::Format::kJet20, jw::ColumnType::kMemo, 241},
        LongValueCase{"MemoFullPiece", jw::Format::kJet11, jw::ColumnType::kMemo, 1990},
        LongValueCase{"MemoTwoPieces", jw::Format::kJet11, jw::ColumnType::kMemo, 1991},
        LongValueCase{"MemoChain", jw::Format::kJet20, jw::ColumnType::kMemo, 7000},
        LongValueCase{"OleInRow1x", jw::Format::kJet10, jw::ColumnType::kOle, 100},
        LongValueCase{"OleInStore2x", jw::Format::kJet20, jw::ColumnType::kOle, 100}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- Index keys: order, descending columns -------------------------------------

struct KeyCase {
  const char* label;
  std::vector<jw::IndexColumn> keys;
};

class IndexKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(IndexKeys, OrderAndDirection) {
  jw::Database description = OneTable(
      jw::Format::kJet20,
      {Col(u"A", jw::ColumnType::kLong), Col(u"B", jw::ColumnType::kText, 20),
       Col(u"C", jw::ColumnType::kDateTime)},
      {});
  jw::Index index;
  index.name = u"Keys";
  index.columns = GetParam().keys;
  index.unique = true;
  description.tables[0].indexes = {jw::PrimaryKeyIndex({u"A"}), index};
  const Database db = Database::FromBytes(jw::WriteDatabase(description), kName);
  TableDefinition table;
  RowsOfT(db, &table);
  auto logical = std::find_if(table.logical_indexes.begin(), table.logical_indexes.end(),
                              [](const LogicalIndex& i) { return i.name == u"Keys"; });
  ASSERT_NE(logical, table.logical_indexes.end());
  const RealIndex& real = table.real_indexes.at(logical->real_index);
  std::vector<std::pair<std::u16string, bool>> keys;
  for (const IndexKey& key : real.keys) {
    auto column = std::find_if(table.columns.begin(), table.columns.end(),
                               [&](const Column& c) { return c.number == key.column_number; });
    ASSERT_NE(column, table.columns.end());
    keys.emplace_back(column->name, key.ascending);
  }
  std::vector<std::pair<std::u16string, bool>> expected;
  for (const jw::IndexColumn& key : GetParam().keys) expected.emplace_back(key.name, !key.descending);
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(real.flags & kIndexUnique, kIndexUnique);
}

INSTANTIATE_TEST_SUITE_P(
    Jet2, IndexKeys,
    ::testing::Values(KeyCase{"Ascending", {{u"B", false}}}, KeyCase{"Descending", {{u"C", true}}},
                      KeyCase{"Mixed", {{u"B", false}, {u"C", true}, {u"A", false}}},
                      KeyCase{"AllDescending", {{u"C", true}, {u"B", true}}}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- Moved rows ------------------------------------------------------------------

class MovedRows : public ::testing::TestWithParam<std::vector<size_t>> {};

TEST_P(MovedRows, ReadInPlace) {
  jw::Database description = OneTable(
      jw::Format::kJet20, {Col(u"ID", jw::ColumnType::kLong), Col(u"Name", jw::ColumnType::kText, 200)}, {});
  for (int64_t i = 0; i < 5; ++i) {
    description.tables[0].rows.push_back({i, Repeat(static_cast<size_t>(20 + 40 * i), u'n')});
  }
  description.tables[0].moved_rows = GetParam();
  ExpectRowsRead(description);
}

INSTANTIATE_TEST_SUITE_P(Jet2, MovedRows,
                         ::testing::Values(std::vector<size_t>{0}, std::vector<size_t>{2},
                                           std::vector<size_t>{4}, std::vector<size_t>{0, 1, 3, 4}),
                         [](const auto& info) { return "Moved" + std::to_string(info.index); });

// A deleted row keeps its bytes, its entry without flags: a scan passes it.
TEST(Jet2Rows, DeletedRowsLeftOut) {
  jw::Database description = OneTable(
      jw::Format::kJet11, {Col(u"ID", jw::ColumnType::kLong), Col(u"Name", jw::ColumnType::kText, 20)},
      {{int64_t{1}, std::u16string(u"kept")}, {int64_t{3}, std::u16string(u"kept too")}});
  description.tables[0].deleted_rows = {{int64_t{2}, std::u16string(u"gone")}};
  ExpectRowsRead(description);
}

// ---- Foreign keys ----------------------------------------------------------------

struct ForeignKeyCase {
  const char* label;
  jw::Format format;
  bool cascade_updates;
  bool cascade_deletes;
};

class ForeignKeys : public ::testing::TestWithParam<ForeignKeyCase> {};

// The referencing table's index row names the referenced table and index.
TEST_P(ForeignKeys, IndexOfTheReferencingTable) {
  jw::Database description;
  description.format = GetParam().format;
  jw::Table customers;
  customers.name = u"Customers";
  customers.columns = {Col(u"ID", jw::ColumnType::kLong), Col(u"Name", jw::ColumnType::kText, 50)};
  customers.indexes = {jw::PrimaryKeyIndex({u"ID"})};
  jw::Table orders;
  orders.name = u"Orders";
  orders.columns = {Col(u"No", jw::ColumnType::kLong), Col(u"Customer", jw::ColumnType::kLong)};
  orders.indexes = {jw::PrimaryKeyIndex({u"No"})};
  description.tables = {customers, orders};
  jw::Relationship relationship{u"CustomersOrders", u"Customers", u"Orders", {{u"ID", u"Customer"}}};
  relationship.cascade_updates = GetParam().cascade_updates;
  relationship.cascade_deletes = GetParam().cascade_deletes;
  description.relationships = {relationship};
  const Database db = Database::FromBytes(jw::WriteDatabase(description), kName);
  const std::vector<CatalogEntry> catalog = db.ReadCatalog();
  const TableDefinition table = db.ReadTableDefinition(Entry(catalog, u"Orders").tdef_page());
  auto foreign = std::find_if(table.logical_indexes.begin(), table.logical_indexes.end(),
                              [](const LogicalIndex& i) { return i.name == u"CustomersOrders"; });
  ASSERT_NE(foreign, table.logical_indexes.end());
  EXPECT_EQ(foreign->type, kIndexTypeForeign);
  EXPECT_EQ(foreign->related_table_page, Entry(catalog, u"Customers").tdef_page());
  EXPECT_EQ(foreign->related_index, 0);
  EXPECT_EQ(foreign->cascade_updates, GetParam().cascade_updates ? 1 : 0);
  EXPECT_EQ(foreign->cascade_deletes, GetParam().cascade_deletes ? 1 : 0);
  const RealIndex& real = table.real_indexes.at(foreign->real_index);
  ASSERT_EQ(real.keys.size(), 1u);
  EXPECT_EQ(real.keys[0].column_number, table.columns[*table.FindColumn(u"Customer")].number);
}

INSTANTIATE_TEST_SUITE_P(
    Jet2, ForeignKeys,
    ::testing::Values(ForeignKeyCase{"Access10", jw::Format::kJet10, false, false},
                      ForeignKeyCase{"Access20Cascades", jw::Format::kJet20, true, true},
                      ForeignKeyCase{"Access11DeleteOnly", jw::Format::kJet11, false, true}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- Code pages and versions -------------------------------------------------------

struct NamesCase {
  const char* label;
  uint16_t code_page;
  uint16_t language;
  std::u16string table;
  std::u16string column;
};

class CodePages : public ::testing::TestWithParam<NamesCase> {};

TEST_P(CodePages, NamesAndText) {
  jw::Database description = OneTable(
      jw::Format::kJet20, {Col(GetParam().column, jw::ColumnType::kText, 40)}, {{GetParam().table}});
  description.tables[0].name = GetParam().table;
  description.code_page = GetParam().code_page;
  description.sort_order = GetParam().language;
  const Database db = Database::FromBytes(jw::WriteDatabase(description), kName);
  EXPECT_EQ(db.header().code_page, GetParam().code_page);
  EXPECT_EQ(db.header().sort_order, GetParam().language);
  const TableDefinition table = db.ReadTableDefinition(Entry(db.ReadCatalog(), GetParam().table).tdef_page());
  ASSERT_EQ(table.columns.size(), 1u);
  EXPECT_EQ(table.columns[0].name, GetParam().column);
  const std::u16string_view names[] = {GetParam().column};
  const std::vector<Row> rows = db.ReadRows(table, names);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].values[0], Value{GetParam().table});
}

INSTANTIATE_TEST_SUITE_P(
    Jet2, CodePages,
    ::testing::Values(NamesCase{"Cyrillic1251", 1251, 1049, u"Клиенты", u"Фамилия"},
                      NamesCase{"Japanese932", 932, 1041, u"顧客一覧", u"氏名"},
                      NamesCase{"Western1252", 1252, 1033, u"Kunden_Übersicht", u"Straße"}),
    [](const auto& info) { return std::string(info.param.label); });

struct VersionCase {
  const char* label;
  jw::Format format;
  uint8_t version_byte;
  bool relationships_table;
};

class Versions : public ::testing::TestWithParam<VersionCase> {};

// Access 1.x files have no MSysRelationships (and MSysDb no AccessVersion).
TEST_P(Versions, HeaderAndCatalog) {
  jw::Database description = OneTable(GetParam().format, {Col(u"A", jw::ColumnType::kLong)}, {});
  const Database db = Database::FromBytes(jw::WriteDatabase(description), kName);
  EXPECT_EQ(db.header().format, Format::kJet2);
  EXPECT_EQ(db.header().version_byte, GetParam().version_byte);
  const std::vector<CatalogEntry> catalog = db.ReadCatalog();
  const bool has_relationships = std::any_of(catalog.begin(), catalog.end(), [](const CatalogEntry& e) {
    return e.name == u"MSysRelationships";
  });
  EXPECT_EQ(has_relationships, GetParam().relationships_table);
  EXPECT_EQ(Entry(catalog, u"MSysDb").lv_prop.empty(), !GetParam().relationships_table);
}

INSTANTIATE_TEST_SUITE_P(Jet2, Versions,
                         ::testing::Values(VersionCase{"Access10", jw::Format::kJet10, 7, false},
                                           VersionCase{"Access11", jw::Format::kJet11, 8, false},
                                           VersionCase{"Access20", jw::Format::kJet20, 9, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Encrypted files ------------------------------------------------------------------

struct EncryptedCase {
  const char* label;
  jw::Format format;
  uint32_t database_key;
};

class Encrypted : public ::testing::TestWithParam<EncryptedCase> {};

// An encrypted file reads as its plain twin: the same catalog, tables and
// rows; its header page's first bytes and every other page differ.
TEST_P(Encrypted, ReadsAsItsPlainTwin) {
  jw::Database description = OneTable(
      GetParam().format,
      {Col(u"ID", jw::ColumnType::kLong), Col(u"Name", jw::ColumnType::kText, 50), Col(u"Note", jw::ColumnType::kMemo)},
      {{int64_t{1}, std::u16string(u"one"), Repeat(3000, u'm')}, {int64_t{2}, std::u16string(u"two"), std::monostate{}}});
  description.tables[0].indexes = {jw::PrimaryKeyIndex({u"ID"})};
  const std::string plain_bytes = jw::WriteDatabase(description);
  description.encrypted = true;
  description.page_key = GetParam().database_key;
  const std::string encrypted_bytes = jw::WriteDatabase(description);
  ASSERT_EQ(encrypted_bytes.size(), plain_bytes.size());
  for (size_t page = 1; page < plain_bytes.size() / kJet2PageSize; ++page) {
    EXPECT_NE(encrypted_bytes.substr(page * kJet2PageSize, 8), plain_bytes.substr(page * kJet2PageSize, 8)) << page;
  }
  EXPECT_EQ(encrypted_bytes.substr(0, 4), std::string(reinterpret_cast<const char*>(kJet2EncryptedStart), 4));
  EXPECT_EQ(encrypted_bytes.substr(kJet2EncryptedHeaderLength, kJet2PageSize - kJet2EncryptedHeaderLength),
            plain_bytes.substr(kJet2EncryptedHeaderLength, kJet2PageSize - kJet2EncryptedHeaderLength));

  const Database plain = Database::FromBytes(plain_bytes, kName);
  const Database encrypted = Database::FromBytes(encrypted_bytes, kName);
  EXPECT_FALSE(plain.header().encrypted);
  EXPECT_TRUE(encrypted.header().encrypted);
  EXPECT_EQ(encrypted.header().page_key, kJet2EncryptionKey ^ GetParam().database_key);
  EXPECT_EQ(encrypted.header().version_byte, plain.header().version_byte);
  const testing::WalkCounts plain_counts = testing::FullWalk(plain);
  const testing::WalkCounts encrypted_counts = testing::FullWalk(encrypted);
  EXPECT_EQ(encrypted_counts.catalog_entries, plain_counts.catalog_entries);
  EXPECT_EQ(encrypted_counts.columns, plain_counts.columns);
  EXPECT_EQ(encrypted_counts.logical_indexes, plain_counts.logical_indexes);
  EXPECT_EQ(encrypted_counts.property_sets, plain_counts.property_sets);
  TableDefinition plain_table, encrypted_table;
  const std::vector<Row> plain_rows = RowsOfT(plain, &plain_table);
  ASSERT_EQ(plain_rows.size(), 2u);
  const std::vector<Row> encrypted_rows = RowsOfT(encrypted, &encrypted_table);
  ASSERT_EQ(encrypted_rows.size(), plain_rows.size());
  for (size_t i = 0; i < plain_rows.size(); ++i) EXPECT_EQ(encrypted_rows[i].values, plain_rows[i].values) << i;
  ASSERT_EQ(encrypted_table.columns.size(), plain_table.columns.size());
  for (size_t i = 0; i < plain_table.columns.size(); ++i) {
    EXPECT_EQ(encrypted_table.columns[i].name, plain_table.columns[i].name);
  }
}

// The key 0 as in the real Access 1.0 sample; the fixed key itself, which
// makes the pages' key 0 (still encrypted).
INSTANTIATE_TEST_SUITE_P(
    Jet2, Encrypted,
    ::testing::Values(EncryptedCase{"Access10KeyZero", jw::Format::kJet10, 0},
                      EncryptedCase{"Access11", jw::Format::kJet11, 0x5EC0DE11},
                      EncryptedCase{"Access20", jw::Format::kJet20, 0xD14BCE60},
                      EncryptedCase{"Access20PageKeyZero", jw::Format::kJet20, kJet2EncryptionKey}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- Damaged files -------------------------------------------------------------------

// A written Access 2.0 file with rows in T (one moved, one memo in the
// store) and the places a damage needs.
struct Written {
  std::string bytes;
  uint32_t table = 0;       // T's id (its header page)
  uint32_t first_page = 0;  // T's first data page
  uint32_t U32(size_t at) const {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes.at(at + i));
    return v;
  }
  void Set16(size_t at, uint32_t v) {
    bytes.at(at) = static_cast<char>(v);
    bytes.at(at + 1) = static_cast<char>(v >> 8);
  }
  void Set32(size_t at, uint32_t v) {
    Set16(at, v & 0xFFFF);
    Set16(at + 2, v >> 16);
  }
  size_t Page(uint32_t page) const { return static_cast<size_t>(page) * kJet2PageSize; }
  // Where the bytes of `text` are, after `from`.
  size_t Find(std::string_view text, size_t from = 0) const {
    const size_t at = bytes.find(text, from);
    if (at == std::string::npos) throw std::runtime_error("not in the file");
    return at;
  }
};

jw::Database WrittenDescription() {
  jw::Database description = OneTable(
      jw::Format::kJet20,
      {Col(u"ID", jw::ColumnType::kLong), Col(u"Name", jw::ColumnType::kText, 50), Col(u"Note", jw::ColumnType::kMemo)},
      {{int64_t{1}, std::u16string(u"one"), Repeat(3000, u'm')},
       {int64_t{2}, std::u16string(u"two"), std::u16string(u"short")},
       {int64_t{3}, std::u16string(u"three"), std::monostate{}}});
  description.tables[0].indexes = {jw::PrimaryKeyIndex({u"ID"})};
  description.tables[0].moved_rows = {1};
  return description;
}

Written MakeWritten() {
  Written written;
  written.bytes = jw::WriteDatabase(WrittenDescription());
  const Database db = Database::FromBytes(written.bytes, kName);
  written.table = Entry(db.ReadCatalog(), u"T").tdef_page();
  written.first_page = written.U32(written.Page(written.table) + kJet2TableFirstPage);
  return written;
}

struct DamageCase {
  const char* label;
  std::function<void(Written&)> damage;
};

// Each damage to the plain file, and the same to its encrypted twin (RC4
// being a stream cipher, a byte changed in the plain page is the same
// change to the encrypted byte).
class Jet2Damage : public ::testing::TestWithParam<std::tuple<DamageCase, bool>> {};

TEST_P(Jet2Damage, FailsAsCorrupt) {
  const auto& [damage, encrypted] = GetParam();
  Written written = MakeWritten();
  const std::string plain = written.bytes;
  jw::Database description = WrittenDescription();
  description.encrypted = true;
  description.page_key = 0x0BADC0DE;
  const std::string encrypted_bytes = jw::WriteDatabase(description);
  ASSERT_EQ(encrypted_bytes.size(), plain.size());
  {
    const Database intact = Database::FromBytes(encrypted ? encrypted_bytes : plain, kName);
    testing::FullWalk(intact);
    ASSERT_EQ(RowsOfT(intact).size(), 3u);
  }
  damage.damage(written);
  if (encrypted) {
    ASSERT_EQ(written.bytes.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) written.bytes[i] ^= plain[i] ^ encrypted_bytes[i];
  }
  ExpectFailure(
      [&] {
        const Database db = Database::FromBytes(written.bytes, kName);
        testing::FullWalk(db);
        RowsOfT(db);
      },
      3049, CorruptText());
}

// Row entry i of T's first data page.
size_t EntryAt(const Written& w, size_t i) { return w.Page(w.first_page) + kJet2DataRowTable + 2 * i; }

INSTANTIATE_TEST_SUITE_P(
    Jet2, Jet2Damage,
    ::testing::Combine(::testing::Values(
        DamageCase{"RowStartInRowTable",
                   [](Written& w) { w.Set16(EntryAt(w, 0), kJet2RowLive | 0x0010); }},
        DamageCase{"RowLengthPastPage",
                   [](Written& w) {
                     const size_t entry = EntryAt(w, 0);
                     const size_t start = (static_cast<uint8_t>(w.bytes[entry]) |
                                           (static_cast<uint8_t>(w.bytes[entry + 1]) << 8)) &
                                          kJet2RowStartMask;
                     w.Set16(w.Page(w.first_page) + start, 0x0700);
                   }},
        DamageCase{"RowCountPastEntries",
                   [](Written& w) { w.Set16(w.Page(w.first_page) + kJet2DataRowCount, 0x0400); }},
        DamageCase{"ChainLoop",
                   [](Written& w) {
                     uint32_t last = w.first_page;
                     while (w.U32(w.Page(last) + kJet2DataNextPage) != 0) {
                       last = w.U32(w.Page(last) + kJet2DataNextPage);
                     }
                     w.Set32(w.Page(last) + kJet2DataNextPage, w.first_page);
                   }},
        DamageCase{"DataPageOfAnotherTable",
                   [](Written& w) { w.Set32(w.Page(w.first_page) + kJet2DataOwner, w.table + 1); }},
        DamageCase{"PointerToMissingRow",
                   [](Written& w) {
                     // Entry 1 is the moved row's pointer: its row number past the page's rows.
                     const size_t entry = EntryAt(w, 1);
                     const size_t start = (static_cast<uint8_t>(w.bytes[entry]) |
                                           (static_cast<uint8_t>(w.bytes[entry + 1]) << 8)) &
                                          kJet2RowStartMask;
                     w.bytes[w.Page(w.first_page) + start] = static_cast<char>(0x7F);
                   }},
        DamageCase{"PointerToALiveRow",
                   [](Written& w) {
                     const size_t entry = EntryAt(w, 1);
                     const size_t start = (static_cast<uint8_t>(w.bytes[entry]) |
                                           (static_cast<uint8_t>(w.bytes[entry + 1]) << 8)) &
                                          kJet2RowStartMask;
                     w.Set32(w.Page(w.first_page) + start, w.first_page << 8);
                   }},
        DamageCase{"VariableOffsetPastRow",
                   [](Written& w) {
                     // Row 0's end-of-data offset, before its count and 1-byte mask.
                     const size_t entry = EntryAt(w, 0);
                     const size_t start = (static_cast<uint8_t>(w.bytes[entry]) |
                                           (static_cast<uint8_t>(w.bytes[entry + 1]) << 8)) &
                                          kJet2RowStartMask;
                     const size_t row = w.Page(w.first_page) + start;
                     const size_t length = static_cast<uint8_t>(w.bytes[row]);
                     w.bytes[row + length - 3] = static_cast<char>(0xF0);
                   }},
        DamageCase{"KeyNamesAMissingColumn",
                   [](Written& w) {
                     // PrimaryKey's Rgkeyd: the handle of ID (2005, ordinal 0, size 4).
                     const size_t at = w.Find(std::string("\xD5\x07\x00\x04\x04", 5), w.Find("PrimaryKey"));
                     w.Set16(at, 2222);
                   }},
        DamageCase{"ColumnHandleOfAnotherColumn",
                   [](Written& w) {
                     // T.Name's Hcolumn (2000, slot 0, size 50) made ID's (2005, ordinal 0).
                     const size_t at = w.Find(std::string("\xD0\x07\xFF\x32", 4));
                     w.Set32(at, 0x040007D5);
                   }},
        DamageCase{"LongValueLoop",
                   [](Written& w) {
                     // The memo's reference: length 3000, then the row pointer of its first piece.
                     const size_t at = w.Find(std::string("\xB8\x0B\x00\x00", 4), w.Page(w.first_page));
                     const uint32_t first = w.U32(at + 4);
                     const size_t page = w.Page(first >> 8);
                     const size_t row_entry = page + kJet2DataRowTable + 2 * (first & 0xFF);
                     const size_t start = (static_cast<uint8_t>(w.bytes[row_entry]) |
                                           (static_cast<uint8_t>(w.bytes[row_entry + 1]) << 8)) &
                                          kJet2RowStartMask;
                     w.Set32(page + start + 2, first);
                   }},
        DamageCase{"LongValueShorterThanItsLength",
                   [](Written& w) {
                     const size_t at = w.Find(std::string("\xB8\x0B\x00\x00", 4), w.Page(w.first_page));
                     w.Set32(at, 90000);
                   }},
        DamageCase{"TableHeaderOfWrongType",
                   [](Written& w) { w.Set16(w.Page(w.table), kJet2DataPage); }}),
        ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).label) + (std::get<1>(info.param) ? "Encrypted" : "");
    });

// A wrong database key leaves every page but the header undecrypted: the
// catalog is not there (3049); a header page that does not decrypt to one
// is refused (3161).
TEST(Jet2EncryptedDamage, WrongKeyIsCorruptHeaderNotDecrypting) {
  jw::Database description = WrittenDescription();
  description.encrypted = true;
  description.page_key = 0x0BADC0DE;
  const std::string intact = jw::WriteDatabase(description);
  std::string wrong_key = intact;
  wrong_key[kJet2DatabaseKeyOffset + 1] ^= 0x01;
  ExpectFailure([&] { testing::FullWalk(Database::FromBytes(wrong_key, kName)); }, 3049, CorruptText());
  std::string unmarked = intact;
  unmarked[kJet2MarkOffset] ^= 0x20;
  ExpectFailure([&] { Database::FromBytes(unmarked, kName); }, 3161);
}

}  // namespace
}  // namespace jetstruct::jet
