// The Access 1.0 / 2.0 files the writer makes, against real ones: the same
// description as a real sample gives its catalog's rows byte for byte
// (read here from the bytes, without the engine), each difference named
// with its reason; and the descriptions the format cannot hold are refused.
// The comparison needs the shared fixtures and skips without them.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/failure_catalogue.h"
#include "expect_failure.h"
#include "fixture_files.h"
#include "jet/format.h"
#include "jetwrite/writer.h"

namespace jetstruct::jetwrite {
namespace {

namespace fixtures = jet::testing;

// ---- Reading the bytes of a Jet 1/2 file ----
// A table's header page keeps its first data page at 0x0C; a column's
// handle (MSysColumns.Hcolumn) is its id (a fixed column 2005 + its offset
// in the fixed data), its signed ordinal (negative: a variable column) and
// its size.

constexpr size_t kPage = jet::kJet2PageSize;
constexpr size_t kTableFirstDataPage = 0x0C;

uint32_t U16(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes.at(at)) | static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(at + 1))) << 8;
}
uint32_t U32(const std::string& bytes, size_t at) { return U16(bytes, at) | U16(bytes, at + 2) << 16; }

std::string RowAt(const std::string& file, uint32_t page, uint32_t row) {
  const size_t base = static_cast<size_t>(page) * kPage;
  const size_t start = U16(file, base + jet::kJet2DataRowTable + 2 * row) & jet::kJet2RowStartMask;
  return file.substr(base + start, U16(file, base + start));
}

// The live rows of a table in the order of its chain, a moved row read
// where its pointer leads.
std::vector<std::string> Rows(const std::string& file, uint32_t table) {
  std::vector<std::string> rows;
  std::set<uint32_t> seen;
  for (uint32_t page = U32(file, table * kPage + kTableFirstDataPage); page != 0 && seen.insert(page).second;
       page = U32(file, page * kPage + jet::kJet2DataNextPage)) {
    const size_t base = static_cast<size_t>(page) * kPage;
    for (uint32_t row = 0; row < U16(file, base + jet::kJet2DataRowCount); ++row) {
      const uint32_t entry = U16(file, base + jet::kJet2DataRowTable + 2 * row);
      if ((entry & jet::kJet2RowKindMask) == jet::kJet2RowLive) rows.push_back(RowAt(file, page, row));
      if ((entry & jet::kJet2RowKindMask) == jet::kJet2RowPointer) {
        const uint32_t pointer = U32(file, base + (entry & jet::kJet2RowStartMask));
        rows.push_back(RowAt(file, pointer >> 8, pointer & 0xFF));
      }
    }
  }
  return rows;
}

// Variable value k of a row shorter than 256 bytes (no jump table).
std::string Variable(const std::string& row, size_t k) {
  const size_t mask = (static_cast<uint8_t>(row.at(2)) + 7) / 8;
  const size_t end = row.size() - mask - 2;
  const size_t start = static_cast<uint8_t>(row.at(end - k));
  return row.substr(start, static_cast<uint8_t>(row.at(end - k - 1)) - start);
}

// The fixed fields of each table by MSysColumns: ordinal, offset, size.
struct FixedField {
  int ordinal;
  size_t offset;
  size_t size;
};
std::map<uint32_t, std::vector<FixedField>> FixedFields(const std::string& file) {
  std::map<uint32_t, std::vector<FixedField>> fields;
  for (const std::string& row : Rows(file, jet::kJet2ColumnsTable)) {
    const auto ordinal = static_cast<int8_t>(row.at(10));
    if (ordinal < 0) continue;
    const size_t size = row.at(12) == 1 ? 0 : static_cast<uint8_t>(row.at(11));
    fields[U32(row, 4)].push_back({ordinal, U16(row, 8) - 2005 + 4, size});
  }
  return fields;
}

// The bytes of a Null fixed field are whatever Access had in its buffer:
// the comparison takes them as 0.
std::string WithNullsCleared(std::string row, const std::vector<FixedField>& fields) {
  for (const FixedField& field : fields) {
    const uint8_t byte = static_cast<uint8_t>(row.at(row.size() - 1 - field.ordinal / 8));
    if (!(byte >> (field.ordinal % 8) & 1)) row.replace(field.offset, field.size, field.size, '\0');
  }
  return row;
}

// An object is known by its name under its parent (Access 1.x keeps a
// form's layout under the name of its table).
std::string ObjectKey(const std::string& row) {
  return Variable(row, 0) + (U32(row, 8) == 0x0F000001 ? "" : " in " + std::to_string(U32(row, 8)));
}

// One file's catalog rows, each under a readable key, ids replaced by those
// the other file gives the objects of the same names.
struct CatalogRows {
  std::map<std::string, std::string> rows;  // "MSysColumns Table1.ID" -> bytes
};

CatalogRows ReadCatalog(const std::string& file, const std::map<std::string, uint32_t>* ids_by_name) {
  std::map<uint32_t, std::string> names;
  std::map<uint32_t, uint32_t> mapped;
  for (const std::string& row : Rows(file, jet::kJet2ObjectsTable)) {
    const uint32_t id = U32(row, 4);
    names[id] = Variable(row, 0);
    if (ids_by_name && ids_by_name->count(ObjectKey(row))) mapped[id] = ids_by_name->at(ObjectKey(row));
  }
  auto with_id = [&](std::string row, size_t at) {
    const uint32_t id = U32(row, at);
    const uint32_t other = mapped.count(id) ? mapped[id] : id;
    for (int i = 0; i < 4; ++i) row[at + i] = static_cast<char>(other >> (8 * i));
    return row;
  };
  const auto fields = FixedFields(file);
  CatalogRows catalog;
  auto add = [&](uint32_t table, const std::string& key, const std::string& row) {
    catalog.rows[key] = with_id(WithNullsCleared(row, fields.at(table)), 4);
  };
  for (const std::string& row : Rows(file, jet::kJet2ObjectsTable)) {
    add(jet::kJet2ObjectsTable, "MSysObjects " + ObjectKey(row), row);
  }
  for (uint32_t table : {jet::kJet2ColumnsTable, jet::kJet2IndexesTable}) {
    for (const std::string& row : Rows(file, table)) {
      add(table, (table == jet::kJet2ColumnsTable ? "MSysColumns " : "MSysIndexes ") +
                     names[U32(row, 4)] + "." + Variable(row, 0),
          row);
    }
  }
  for (const std::string& row : Rows(file, jet::kJet2QueriesTable)) {
    add(jet::kJet2QueriesTable,
        "MSysQueries " + names[U32(row, 4)] + " " + std::to_string(static_cast<uint8_t>(row.at(8))), row);
  }
  return catalog;
}

std::map<std::string, uint32_t> IdsByName(const std::string& file) {
  std::map<std::string, uint32_t> ids;
  for (const std::string& row : Rows(file, jet::kJet2ObjectsTable)) ids[ObjectKey(row)] = U32(row, 4);
  return ids;
}

// ---- The samples and their descriptions ----

Database SampleDescription(Format format, std::vector<Column> columns, double table_date) {
  Database db;
  db.format = format;
  Table table;
  table.name = u"Table1";
  table.columns = std::move(columns);
  table.columns[0].autoincrement = true;
  table.indexes = {PrimaryKeyIndex({u"ID"})};
  table.date_created = table.date_updated = table_date;
  db.tables = {table};
  return db;
}

struct SampleCase {
  std::string label;
  std::string fixture;
  Database description;
  // Rows that differ, each with the reason.
  std::map<std::string, std::string> differences;
  size_t page_zero_from;  // page 0 is the same from here on
};

std::vector<SampleCase> SampleCases() {
  // v2-s03: Table1 = ID Long AutoNumber, Testing Text (50), Number Double;
  // PrimaryKey on ID; Query1 selects DISTINCTROW from Table1.
  Database access2 = SampleDescription(
      Format::kJet20,
      {MakeColumn(u"ID", ColumnType::kLong), MakeColumn(u"Testing", ColumnType::kText, 50),
       MakeColumn(u"Number", ColumnType::kDouble)},
      44635.43123113434);
  Query query;
  query.name = u"Query1";
  query.select_options = kSelectDistinctRow;
  query.tables = {{u"Table1"}};
  query.date_created = query.date_updated = 44635.43137928238;
  access2.queries = {query};
  // s01-10: Table1 = ID Long AutoNumber, Test Text (50); PrimaryKey on ID.
  Database access1 = SampleDescription(
      Format::kJet10, {MakeColumn(u"ID", ColumnType::kLong), MakeColumn(u"Test", ColumnType::kText, 50)},
      44631.43643067125);
  return {
      {"Access20", "pronom-jet12/v2-s03.mdb", access2,
       {{"MSysObjects MSysDb in 251658242", "its property block lies on another row of the store, under another stamp"},
        {"MSysObjects Table1", "Access keeps the fields' display properties (LvProp)"},
        {"MSysObjects Query1", "Access keeps the query's design (LvExtra) and properties (LvProp)"},
        {"MSysIndexes Table1.PrimaryKey", "the last 2 bytes of Rglocale hold what Access had there"},
        {"MSysQueries Query1 5", "Access wrote Name2 and Expression as empty values, not left out"}},
       0},
      // Access 1.0: the real file has one free page, so page 0 differs in
      // the count and bitmap of free pages.
      {"Access10", "pronom-jet12/s01-10.mdb", access1, {}, jet::kJet2MarkOffset},
  };
}

class SampleComparison : public testing::TestWithParam<SampleCase> {};

TEST_P(SampleComparison, CatalogRowsAreTheSample) {
  const SampleCase& sample = GetParam();
  const std::string real = fixtures::ReadFixture(sample.fixture);
  if (real.empty()) GTEST_SKIP() << "no ../shared fixture " << sample.fixture;
  const std::string written = WriteDatabase(sample.description);
  EXPECT_EQ(written.substr(0, 4), real.substr(0, 4));
  EXPECT_EQ(written.substr(sample.page_zero_from, kPage - sample.page_zero_from),
            real.substr(sample.page_zero_from, kPage - sample.page_zero_from));

  const CatalogRows ours = ReadCatalog(written, nullptr);
  const CatalogRows theirs = ReadCatalog(real, nullptr);
  const std::map<std::string, uint32_t> real_ids = IdsByName(real);
  const CatalogRows ours_as_theirs = ReadCatalog(written, &real_ids);
  size_t equal = 0;
  for (const auto& [key, row] : ours_as_theirs.rows) {
    SCOPED_TRACE(key);
    auto found = theirs.rows.find(key);
    ASSERT_NE(found, theirs.rows.end()) << "the sample has no such row";
    if (sample.differences.count(key)) {
      EXPECT_NE(row, found->second) << "expected to differ: " << sample.differences.at(key);
    } else {
      EXPECT_EQ(row, found->second);
      ++equal;
    }
  }
  EXPECT_EQ(ours.rows.size(), equal + sample.differences.size());
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleComparison, testing::ValuesIn(SampleCases()),
                         [](const auto& info) { return info.param.label; });

// ---- Descriptions the format cannot hold ----

struct RefusalCase {
  std::string label;
  void (*change)(Database&);
  std::u16string text;
};

Database SmallDatabase() {
  Database db;
  db.format = Format::kJet11;
  Table table;
  table.name = u"T";
  table.columns = {MakeColumn(u"ID", ColumnType::kLong), MakeColumn(u"Name", ColumnType::kText, 20)};
  table.indexes = {PrimaryKeyIndex({u"ID"})};
  db.tables = {table};
  return db;
}

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, IsUnwritable) {
  Database db = SmallDatabase();
  GetParam().change(db);
  ExpectFailure([&] { WriteDatabase(db); }, 5, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Jet2, Refusal,
    testing::Values(
        RefusalCase{"ReplicationId",
                    [](Database& db) { db.tables[0].columns.push_back(MakeColumn(u"G", ColumnType::kGuid)); },
                    u"jetwrite: Jet 1/2 has no Replication ID or Decimal columns: G"},
        RefusalCase{"PropertyIn1x",
                    [](Database& db) { db.tables[0].properties = {TextProperty(u"Description", u"d")}; },
                    u"jetwrite: Access 1.x files keep no properties: Description"},
        RefusalCase{"Password", [](Database& db) { db.password = u"pw"; },
                    u"jetwrite: a Jet 1/2 file has no database password"},
        RefusalCase{"DatabaseKeyOfPlainFile", [](Database& db) { db.page_key = 0x1234; },
                    u"jetwrite: a database key belongs to an encrypted file"},
        RefusalCase{"RelationshipWithoutIndex",
                    [](Database& db) {
                      db.tables.push_back(db.tables[0]);
                      db.tables[1].name = u"U";
                      db.relationships = {{u"TU", u"T", u"U", {{u"Name", u"Name"}}}};
                    },
                    u"jetwrite: a Jet 1/2 relationship needs an index of its referenced columns: TU"},
        RefusalCase{"LongRow",
                    [](Database& db) {
                      for (int i = 0; i < 9; ++i) {
                        db.tables[0].columns.push_back(
                            MakeColumn(u"C" + std::u16string(1, u'0' + i), ColumnType::kText, 255));
                      }
                      std::vector<Value> row{int64_t{1}, std::u16string(u"n")};
                      for (int i = 0; i < 9; ++i) row.push_back(std::u16string(255, u'x'));
                      db.tables[0].rows = {row};
                    },
                    u"jetwrite: a row of T is longer than 2000 bytes"}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace jetstruct::jetwrite
