// The ACE field kinds: complex fields typed by their type tables, the hidden
// history of an append-only memo, calculated fields by their result type,
// hyperlink, rich-text and append-only memos; over small images built here
// and over the shared fixtures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "expect_failure.h"
#include "jet/database.h"
#include "jetwrite/image.h"
#include "model_test_support.h"
#include "scratch_folder.h"

namespace jetstruct::dao {
namespace {

using ::jetstruct::testing_support::ScratchFolder;

namespace fs = std::filesystem;
using jetwrite::ColumnLayout;
using jetwrite::NullCell;
using jetwrite::RowCells;
using jetwrite::TableLayout;
using jetwrite::Ucs2;
using testing_support::ToUtf8;

std::unique_ptr<dbmodel::TableDef> FindTable(const dbmodel::Database& database,
                                             std::u16string_view name) {
  auto tables = database.TableDefs();
  for (int32_t i = 0; i < tables->Count(); ++i) {
    auto table = tables->Item(i);
    if (table->Name() == name) return table;
  }
  return nullptr;
}

// "name type size ordinal" of each field, in listing order.
std::vector<std::string> FieldLines(const dbmodel::TableDef& table) {
  std::vector<std::string> lines;
  auto fields = table.Fields();
  for (int32_t i = 0; i < fields->Count(); ++i) {
    auto field = fields->Item(i);
    lines.push_back(ToUtf8(field->Name()) + " " + std::to_string(field->Type()) + " " +
                    std::to_string(field->Size()) + " " + std::to_string(field->OrdinalPosition()));
  }
  return lines;
}

// --- Complex columns over built images ----------------------------------------

// The ComplexID MSysComplexColumns holds a row for.
constexpr uint32_t kComplexId = 1;
// A catalog Id no table has.
constexpr int32_t kNoSuchTable = 999;

struct ComplexCase {
  std::string label;
  std::vector<ColumnLayout> type_table;  // columns of the complex column's type table
  std::vector<std::string> fields;       // of the table, or empty when Fields fails 3049
  uint32_t complex_id = kComplexId;      // the column's
  bool type_table_in_catalog = true;     // whether the row names a table the catalog has
};

void PrintTo(const ComplexCase& c, std::ostream* os) { *os << c.label; }

const std::vector<ColumnLayout> kAttachmentTable = {
    {u"FileData", 0x0B, 0},      {u"FileFlags", 0x04, 4},  {u"FileName", 0x0A, 510},
    {u"FileTimeStamp", 0x08, 8}, {u"FileType", 0x0A, 510}, {u"FileURL", 0x0C, 0}};

class ComplexColumnTest : public testing::TestWithParam<ComplexCase> {
 protected:
  void SetUp() override {
    path_ = scratch_.path() / (GetParam().label + ".accdb");
    std::ofstream(path_, std::ios::binary) << Image();
  }

  // An ACE file with the table T (ID, Values, Notes), Values a complex
  // column, its MSysComplexColumns row and its type table.
  std::string Image() const {
    const ComplexCase& c = GetParam();
    jetwrite::HeaderFields header;
    header.signature = std::string("Standard ACE DB\0", 16);
    header.version = 2;
    jetwrite::Image image(header);
    const uint32_t catalog = image.AddTable(jetwrite::CatalogLayout(jetwrite::Format::kJet4));
    TableLayout table;
    table.columns = {{u"ID", 0x04, 4, 0x06}, {u"Values", 0x12, 4, 0x06}, {u"Notes", 0x0C, 0}};
    table.columns[1].complex_id = c.complex_id;
    const uint32_t table_page = image.AddTable(table);
    TableLayout complex_columns;
    complex_columns.table_type = 0x53;
    complex_columns.columns = {{u"ColumnName", 0x0A, 510},
                               {u"ComplexID", 0x04, 4},
                               {u"ComplexTypeObjectID", 0x04, 4},
                               {u"ConceptualTableID", 0x04, 4},
                               {u"FlatTableID", 0x04, 4}};
    const uint32_t complex_columns_page = image.AddTable(complex_columns);
    TableLayout type_table;
    type_table.table_type = 0x53;
    type_table.columns = c.type_table;
    const uint32_t type_page = image.AddTable(type_table);
    const int64_t type_id = c.type_table_in_catalog ? type_page : kNoSuchTable;
    image.AddRows(complex_columns_page, {RowCells{Ucs2(u"Values"), int64_t{kComplexId}, type_id,
                                                  int64_t{table_page}, int64_t{0}}});
    auto entry = [](int64_t id, int64_t parent, std::u16string_view name, int64_t type,
                    int64_t flags) {
      return RowCells{id,        parent,     Ucs2(name), type,       40000.0,   40000.0,
                      flags,     NullCell{}, NullCell{}, NullCell{}, NullCell{}};
    };
    constexpr int64_t kTables = 0x0F000001;
    image.AddRows(catalog, {entry(kTables, 0x0F000000, u"Tables", 3, INT32_MIN),
                            entry(table_page, kTables, u"T", 1, 0),
                            entry(complex_columns_page, kTables, u"MSysComplexColumns", 1,
                                  INT32_MIN),
                            entry(type_page, kTables, u"MSysComplexType_Test", 1, INT32_MIN)});
    return image.Bytes();
  }

  ScratchFolder scratch_;
  fs::path path_;
};

TEST_P(ComplexColumnTest, TypedByTheTypeTableOrFailsAsDamaged) {
  auto database = testing_support::Open(path_);
  auto table = FindTable(*database, u"T");
  ASSERT_TRUE(table);
  if (!GetParam().fields.empty()) {
    EXPECT_EQ(FieldLines(*table), GetParam().fields);
    return;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {  // nothing half-kept from the first
    ExpectFailure([&] { table->Fields(); }, base::FailureKind::kCorruptDatabase,
                  testing_support::FromUtf8(path_.string()));
  }
  EXPECT_EQ(table->RecordCount(), 0);  // the definition itself is sound
}

INSTANTIATE_TEST_SUITE_P(
    TypeTables, ComplexColumnTest,
    testing::Values(
        ComplexCase{"MultiValuedLong", {{u"Value", 0x04, 4}},
                    {"ID 4 4 0", "Values 104 4 1", "Notes 12 0 2"}},
        ComplexCase{"MultiValuedText", {{u"Value", 0x0A, 510}},
                    {"ID 4 4 0", "Values 109 4 1", "Notes 12 0 2"}},
        ComplexCase{"Attachment", kAttachmentTable,
                    {"ID 4 4 0", "Values 101 4 1", "Notes 12 0 2"}},
        // The kind of a value type Access does not make is shown as stored.
        ComplexCase{"ValueOfAnUnknownType", {{u"Value", 0xFF, 510}},
                    {"ID 4 4 0", "Values 18 4 1", "Notes 12 0 2"}},
        ComplexCase{"VersionHistoryIsNotListed",
                    {{u"Notes", 0x0C, 0}, {u"Modified_F9B5E312", 0x08, 8}},
                    {"ID 4 4 0", "Notes 12 0 2"}},
        ComplexCase{"NoMSysComplexColumnsRow", {{u"Value", 0x04, 4}}, {}, 7},
        ComplexCase{"TypeTableNotInTheCatalog", {{u"Value", 0x04, 4}}, {}, kComplexId, false}),
    [](const auto& info) { return info.param.label; });

// --- The kinds on real files ---------------------------------------------------

struct FixtureFieldCase {
  const char* fixture;
  const char16_t* table;
  const char16_t* field;
  int16_t type;
  int32_t size;
  std::optional<int32_t> attributes;  // checked where the kind has a DAO attribute rule
};

void PrintTo(const FixtureFieldCase& c, std::ostream* os) {
  *os << c.fixture << " " << ToUtf8(c.table) << "." << ToUtf8(c.field);
}

class FixtureFieldTest : public testing::TestWithParam<FixtureFieldCase> {
 protected:
  std::unique_ptr<dbmodel::Database> OpenFixture() {
    const fs::path folder = testing_support::SharedFixtures();
    if (folder.empty()) return nullptr;
    const fs::path path = folder / GetParam().fixture;
    return fs::exists(path) ? testing_support::Open(path) : nullptr;
  }
};

TEST_P(FixtureFieldTest, TypeSizeAndAttributes) {
  auto database = OpenFixture();
  if (!database) GTEST_SKIP() << "no ../shared fixture " << GetParam().fixture;
  auto table = FindTable(*database, GetParam().table);
  ASSERT_TRUE(table);
  auto fields = table->Fields();
  std::unique_ptr<dbmodel::Field> field;
  for (int32_t i = 0; i < fields->Count() && !field; ++i) {
    if (auto candidate = fields->Item(i); candidate->Name() == GetParam().field) {
      field = std::move(candidate);
    }
  }
  ASSERT_TRUE(field);
  EXPECT_EQ(field->Type(), GetParam().type);
  EXPECT_EQ(field->Size(), GetParam().size);
  if (GetParam().attributes) {
    EXPECT_EQ(field->Attributes(), *GetParam().attributes);
  }
}

constexpr int32_t kMemoAttributes = 0x22;  // variable, updatable
constexpr int32_t kHyperlinkAttributes = 0x8022;

INSTANTIATE_TEST_SUITE_P(
    Kinds, FixtureFieldTest,
    testing::Values(
        // Complex fields: attachments and multiple values of each type table.
        FixtureFieldCase{"netkawai/Northwind.accdb", u"Customers", u"Attachments", 101, 4, {}},
        FixtureFieldCase{"netkawai/Northwind.accdb", u"Products", u"Supplier IDs", 104, 4, {}},
        FixtureFieldCase{"solondon/DAOExamples_2007.accdb", u"tblOrderMV", u"Products", 104, 4, {}},
        FixtureFieldCase{"solondon/DAOExamples_2007.accdb", u"Customers", u"Attachments", 101, 4, {}},
        FixtureFieldCase{"jackcess/complexDataTestV2007.accdb", u"Table1", u"multi-value-data", 109, 4, {}},
        FixtureFieldCase{"jackcess/complexDataTestV2007.accdb", u"Table1", u"attach-data", 101, 4, {}},
        FixtureFieldCase{"mdb-reader/attachmentsV2016.accdb", u"Table1", u"Attachments", 101, 4, {}},
        FixtureFieldCase{"ucanaccess/complex.accdb", u"t_complex", u"multi-value-data", 109, 4, {}},
        FixtureFieldCase{"ucanaccess/complex.accdb", u"t_complex", u"attach-data", 101, 4, {}},
        // Its Value column's type (hex-edited to 0xFF) has no DAO constant.
        FixtureFieldCase{"jackcess/unsupportedFieldsTestV2007.accdb", u"Test", u"UnknownComplex", 18, 4, {}},
        // Memos: hyperlink, rich text (TextFormat 1), append-only.
        FixtureFieldCase{"netkawai/Northwind.accdb", u"Customers", u"Web Page", 12, 0, kHyperlinkAttributes},
        FixtureFieldCase{"netkawai/Northwind.accdb", u"Customers", u"Notes", 12, 0, kMemoAttributes},
        FixtureFieldCase{"netkawai/Northwind.accdb", u"Orders", u"Notes", 12, 0, kMemoAttributes},
        FixtureFieldCase{"solondon/DAOExamples_2007.accdb", u"Customers", u"Web Page", 12, 0, kHyperlinkAttributes},
        FixtureFieldCase{"jackcess/complexDataTestV2007.accdb", u"Table1", u"append-memo-data", 12, 0, kMemoAttributes},
        FixtureFieldCase{"ucanaccess/complex.accdb", u"t_complex", u"append-memo-data", 12, 0, kMemoAttributes},
        // Calculated fields: the ResultType, where the type byte differs too.
        FixtureFieldCase{"jackcess/calcFieldTestV2010.accdb", u"Table1", u"LastFirst", 10, 243, 0x22},
        FixtureFieldCase{"jackcess/calcFieldTestV2010.accdb", u"Table1", u"LastFirstLen", 4, 4, 0x22},
        FixtureFieldCase{"jackcess/calcFieldTestV2010.accdb", u"Table1", u"MonthlySalary", 5, 8, 0x22},
        FixtureFieldCase{"jackcess/calcFieldTestV2010.accdb", u"Table1", u"IsRich", 1, 1, 0x22},
        FixtureFieldCase{"jackcess/calcFieldTestV2010.accdb", u"Table1", u"AllNames", 12, 0, 0x22},
        FixtureFieldCase{"jackcess/calcFieldTestV2010.accdb", u"Table1", u"WeeklySalary", 20, 16, 0x22},
        FixtureFieldCase{"jackcess/calcFieldTestV2010.accdb", u"Table1", u"FloatTest", 6, 4, 0x22},
        FixtureFieldCase{"ucanaccess/calculatedField.accdb", u"clcdFlds", u"clcd1", 10, 243, 0x22},
        FixtureFieldCase{"ucanaccess/calculatedField.accdb", u"products", u"%markup", 7, 8, 0x22}),
    [](const auto& info) {
      std::string name = std::string(info.param.fixture) + "_" + ToUtf8(info.param.table) + "_" +
                         ToUtf8(info.param.field);
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// The history column of an append-only memo is not listed; the fields after
// it keep the positions of their entries.
TEST(VersionHistoryTest, NotListedOnTheFixtures) {
  const fs::path folder = testing_support::SharedFixtures();
  if (folder.empty()) GTEST_SKIP() << "no ../shared fixtures";
  struct Case {
    const char* fixture;
    const char16_t* table;
    std::vector<std::string> first_fields;
  };
  for (const Case& c : {Case{"netkawai/Northwind.accdb", u"Orders",
                             {"Order ID 4 4 0", "Employee ID 4 4 2", "Customer ID 4 4 3"}},
                        Case{"ucanaccess/complex.accdb", u"t_complex",
                             {"id 10 255 0", "memo-data 12 0 2", "append-memo-data 12 0 3",
                              "multi-value-data 109 4 4", "attach-data 101 4 5"}}}) {
    SCOPED_TRACE(c.fixture);
    if (!fs::exists(folder / c.fixture)) GTEST_SKIP() << "no ../shared fixture " << c.fixture;
    auto database = testing_support::Open(folder / c.fixture);
    auto table = FindTable(*database, c.table);
    ASSERT_TRUE(table);
    std::vector<std::string> lines = FieldLines(*table);
    ASSERT_GE(lines.size(), c.first_fields.size());
    lines.resize(c.first_fields.size());
    EXPECT_EQ(lines, c.first_fields);
  }
}

}  // namespace
}  // namespace jetstruct::dao
