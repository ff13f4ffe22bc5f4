// Our reading of the shared fixtures against libmdb's (mdbtools), an
// independent reader: table names, row counts, column names, types and
// sizes, index names, key columns and flags. Where libmdb is known to read
// wrongly the test checks that we differ from it in the known way.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "base/failure.h"
#include "fixture_files.h"
#include "jet/database.h"
#include "libmdb_view.h"
#include "text/utf8.h"

namespace jetstruct::jet {
namespace {

using testing::FixtureFiles;
using testing::FixtureFolder;

std::string Utf8(std::u16string_view text) { return text::Utf8Text(text); }

class LibmdbCrossCheckTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam().empty()) GTEST_SKIP() << "no ../shared fixtures";
  }
};

TEST_P(LibmdbCrossCheckTest, AgreesWithLibmdb) {
  const std::string path = FixtureFolder() + "/" + GetParam();
  std::optional<Database> ours;
  try {
    ours.emplace(Database::Open(path, u"fixture"));
  } catch (const base::Failure& failure) {
    GTEST_SKIP() << "the fixture's open fails with " << failure.number();
  }
  const std::optional<testing_support::LibmdbView> view = testing_support::ReadWithLibmdb(path);
  if (!view) GTEST_SKIP() << "libmdb does not open it";
  const bool jet3 = ours->header().format == Format::kJet3;

  std::vector<CatalogEntry> entries;
  for (CatalogEntry& entry : ours->ReadCatalog()) {
    if (entry.type == 1) entries.push_back(std::move(entry));
  }
  // The same tables; libmdb lists rows moved to other pages in another
  // order, so tables are matched by name.
  ASSERT_EQ(entries.size(), view->definitions.size());
  std::map<std::string, const testing_support::LibmdbTableDefinition*> by_name;
  for (const auto& definition : view->definitions) by_name[definition.name] = &definition;
  for (size_t t = 0; t < entries.size(); ++t) {
    SCOPED_TRACE(Utf8(entries[t].name));
    auto found = by_name.find(Utf8(entries[t].name));
    ASSERT_NE(found, by_name.end());
    const testing_support::LibmdbTableDefinition& their_table = *found->second;
    TableDefinition table = ours->ReadTableDefinition(entries[t].tdef_page());
    EXPECT_EQ(table.row_count, their_table.rows);

    // libmdb orders columns by column number.
    std::vector<const Column*> by_number;
    for (const Column& column : table.columns) by_number.push_back(&column);
    std::stable_sort(by_number.begin(), by_number.end(),
                     [](const Column* a, const Column* b) { return a->number < b->number; });
    ASSERT_EQ(by_number.size(), their_table.columns.size());
    for (size_t c = 0; c < by_number.size(); ++c) {
      const Column& column = *by_number[c];
      const testing_support::LibmdbColumn& their_column = their_table.columns[c];
      EXPECT_EQ(Utf8(column.name), their_column.name);
      EXPECT_EQ(column.type, their_column.type);
      // libmdb gives a Boolean size 0.
      EXPECT_EQ(column.type == kTypeBoolean ? 0 : column.length, their_column.size);
      EXPECT_EQ(column.fixed(), their_column.fixed);
      EXPECT_EQ((column.flags & kColumnAutoLong) != 0, their_column.long_autonumber);
      if (column.type == kTypeNumeric) {
        // libmdb swaps a Decimal's precision and scale.
        EXPECT_EQ(column.precision, their_column.scale);
        EXPECT_EQ(column.scale, their_column.precision);
      }
      if (jet3 && (column.flags & kColumnAutoGuid) != 0 && column.type != kTypeGuid) {
        // Jet 3 sets flag 0x40 on text columns too; libmdb takes it for a
        // GUID autonumber whatever the type, and we keep the flag as stored.
        EXPECT_TRUE(their_column.guid_autonumber);
      }
    }

    ASSERT_EQ(table.logical_indexes.size(), their_table.indexes.size());
    for (size_t i = 0; i < table.logical_indexes.size(); ++i) {
      const LogicalIndex& index = table.logical_indexes[i];
      const testing_support::LibmdbIndex& their_index = their_table.indexes[i];
      SCOPED_TRACE(their_index.name);
      EXPECT_EQ(Utf8(index.name), their_index.name);
      EXPECT_EQ(index.type, their_index.type);
      // libmdb gives foreign-key indexes no keys, and in Jet 4 pairs a
      // logical index with the real index of the same number, which is
      // wrong where the numbering has gaps: compare where it can be right.
      if (index.type == kIndexTypeForeign) continue;
      if (!jet3 && index.number != index.real_index) continue;
      const RealIndex& real = table.real_indexes[static_cast<size_t>(index.real_index)];
      ASSERT_EQ(real.keys.size(), their_index.keys.size());
      for (size_t k = 0; k < real.keys.size(); ++k) {
        const int position = their_index.keys[k].column - 1;  // into the number-ordered columns
        ASSERT_GE(position, 0);
        ASSERT_LT(static_cast<size_t>(position), by_number.size());
        EXPECT_EQ(by_number[static_cast<size_t>(position)]->number, real.keys[k].column_number);
        EXPECT_EQ(real.keys[k].ascending, their_index.keys[k].ascending);
      }
      EXPECT_EQ(real.flags & 0x7F, their_index.flags & 0x7F);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, LibmdbCrossCheckTest, ::testing::ValuesIn(FixtureFiles()),
                         [](const auto& info) { return testing::TestName(info.param); });

}  // namespace
}  // namespace jetstruct::jet
