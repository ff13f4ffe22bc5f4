// The engine over the Access 1.x and 2.0 files of the shared fixtures:
// facts read by hand from their bytes (MSysObjects, MSysColumns and
// MSysIndexes rows, table header pages, long-value rows).
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture_files.h"
#include "jet/database.h"

namespace jetstruct::jet {
namespace {

using testing::FixtureFolder;

// Opens a fixture, or says why the test cannot run.
std::optional<Database> OpenFixture(const std::string& relative_path) {
  const std::string path = FixtureFolder() + "/" + relative_path;
  if (!std::filesystem::exists(path)) return std::nullopt;
  return Database::Open(path, u"fixture");
}

CatalogEntry EntryNamed(const Database& db, std::u16string_view name) {
  const std::vector<CatalogEntry> catalog = db.ReadCatalog();
  const auto found = std::find_if(catalog.begin(), catalog.end(),
                                  [&](const CatalogEntry& entry) { return entry.name == name; });
  EXPECT_NE(found, catalog.end());
  return found == catalog.end() ? CatalogEntry{} : *found;
}

struct ColumnFacts {
  std::u16string name;
  uint8_t type;
  uint16_t length;
  bool fixed;
  uint16_t place;  // fixed: offset in the fixed-length area; else the variable index
  bool autoincrement;
  friend bool operator==(const ColumnFacts&, const ColumnFacts&) = default;
};

void PrintTo(const ColumnFacts& c, std::ostream* os) {
  *os << std::string(c.name.begin(), c.name.end()) << " type " << int{c.type} << " length "
      << c.length << (c.fixed ? " fixed at " : " variable ") << c.place
      << (c.autoincrement ? " auto" : "");
}

struct TableCase {
  const char* test_name;
  const char* file;
  std::u16string table;
  uint8_t version_byte;
  uint32_t table_id;
  std::vector<ColumnFacts> columns;
  std::vector<std::u16string> primary_key_columns;  // empty: no index
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.test_name; }

class Jet2TableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(Jet2TableTest, DefinitionIsTheCatalogRows) {
  const TableCase& c = GetParam();
  std::optional<Database> db = OpenFixture(c.file);
  if (!db) GTEST_SKIP() << "no ../shared fixture " << c.file;
  EXPECT_EQ(db->header().format, Format::kJet2);
  EXPECT_EQ(db->header().version_byte, c.version_byte);
  EXPECT_EQ(db->header().sort_order, 0x0409);
  EXPECT_EQ(db->header().code_page, 1252);

  const CatalogEntry entry = EntryNamed(*db, c.table);
  EXPECT_EQ(entry.type, 1);
  EXPECT_EQ(entry.parent_id, 0x0F000001);  // the Tables container
  EXPECT_EQ(entry.tdef_page(), c.table_id);
  const TableDefinition table = db->ReadTableDefinition(entry.tdef_page());
  std::vector<ColumnFacts> columns;
  for (const Column& column : table.columns) {
    columns.push_back({column.name, column.type, column.length, column.fixed(),
                       column.fixed() ? column.fixed_offset : column.variable_index,
                       (column.flags & kColumnAutoLong) != 0});
  }
  EXPECT_EQ(columns, c.columns);

  std::vector<std::u16string> key_columns;
  for (const LogicalIndex& index : table.logical_indexes) {
    if (index.type != kIndexTypePrimary) continue;
    EXPECT_EQ(index.name, u"PrimaryKey");
    for (const IndexKey& key : table.real_indexes[static_cast<size_t>(index.real_index)].keys) {
      for (const Column& column : table.columns) {
        if (column.number == key.column_number) key_columns.push_back(column.name);
      }
    }
  }
  EXPECT_EQ(key_columns, c.primary_key_columns);
}

const TableCase kTables[] = {
    {"FilTypTbFilTyp", "vfedit/FILTYP.MDB", u"tbFilTyp", 9, 27,
     {{u"sDocTyp", kTypeText, 255, false, 0, false},
      {u"iFilFmt", kTypeInteger, 2, true, 0, false},
      {u"sPCMDes", kTypeText, 255, false, 1, false},
      {u"iPCMTyp", kTypeInteger, 2, true, 2, false},
      {u"iChnCnt", kTypeInteger, 2, true, 4, false},
      {u"lSmpFrq", kTypeLong, 4, true, 6, false}},
     {}},
    {"Access20Table1", "pronom-jet12/v2-s03.mdb", u"Table1", 9, 29,
     {{u"ID", kTypeLong, 4, true, 0, true},
      {u"Testing", kTypeText, 50, false, 0, false},
      {u"Number", kTypeDouble, 8, true, 4, false}},
     {u"ID"}},
    {"Access10Table1", "pronom-jet12/s01-10.mdb", u"Table1", 7, 27,
     {{u"ID", kTypeLong, 4, true, 0, true}, {u"Test", kTypeText, 50, false, 0, false}},
     {u"ID"}},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, Jet2TableTest, ::testing::ValuesIn(kTables),
                         [](const auto& info) { return std::string(info.param.test_name); });

// test1-10.mdb's MSysObjects: 106 rows (its header page's count), 30 of
// them reached through a pointer to where they were moved, 4 of 256 bytes
// and more.
TEST(Jet2RowsTest, MovedRowsAreReadThroughTheirPointers) {
  std::optional<Database> db = OpenFixture("pronom-jet12/test1-10.mdb");
  if (!db) GTEST_SKIP() << "no ../shared fixture pronom-jet12/test1-10.mdb";
  const TableDefinition objects = db->ReadTableDefinition(3);
  EXPECT_EQ(objects.row_count, 106u);
  const std::vector<CatalogEntry> catalog = db->ReadCatalog();
  EXPECT_EQ(catalog.size(), 106u);
  std::vector<int32_t> ids;
  for (const CatalogEntry& entry : catalog) ids.push_back(entry.id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "a row read twice";
  EXPECT_EQ(EntryNamed(*db, u"ComingImptDaysSub").type, -32768);  // a row of 278 bytes
}

// The module "Windows API Utilities" of test1-10.mdb: 29676 bytes in a
// chain of 15 long-value rows.
TEST(Jet2RowsTest, LongValueIsJoinedFromItsChain) {
  std::optional<Database> db = OpenFixture("pronom-jet12/test1-10.mdb");
  if (!db) GTEST_SKIP() << "no ../shared fixture pronom-jet12/test1-10.mdb";
  const TableDefinition modules = db->ReadTableDefinition(EntryNamed(*db, u"MSysModules2").tdef_page());
  const std::u16string_view columns[] = {u"Name", u"Module"};
  Bytes module;
  for (const Row& row : db->ReadRows(modules, columns)) {
    if (row.values[0] == Value(std::u16string(u"Windows API Utilities"))) {
      module = std::get<Bytes>(row.values[1]);
    }
  }
  ASSERT_EQ(module.size(), 29676u);
  EXPECT_EQ(module.substr(0, 8), std::string("\x69\x12\x04\x00\x01\x00\x00\x00", 8));
  EXPECT_EQ(module.substr(module.size() - 8), std::string("\x36\x07\xa5\x80\x71\x00\xa9\xd5", 8));
}

}  // namespace
}  // namespace jetstruct::jet
