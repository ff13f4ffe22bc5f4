// The engine over the shared folder of real databases: what each file gives,
// the same files cut short, and (in libmdb_crosscheck_test.cpp) libmdb's
// reading of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "base/failure.h"
#include "expect_failure.h"
#include "fixture_files.h"
#include "fixture_manifest.h"
#include "full_walk.h"
#include "jet/database.h"

namespace jetstruct::jet {
namespace {

using testing::FixtureFiles;
using testing::FixtureFolder;
using testing::ReadFixture;

// What the fixture list (SOURCES.md, from mdbtools) says of some files: user
// tables as mdb-tables lists them, relationship rows, stored queries.
struct KnownCounts {
  size_t user_tables;
  size_t relationship_rows;
  size_t queries;
};
const std::map<std::string, KnownCounts>& Known() {
  static const std::map<std::string, KnownCounts> kKnown = {
      {"northwind-editor/Nwind.mdb", {8, 7, 22}},
      {"psc/39825_Nwind.mdb", {8, 7, 7}},
      {"psc/55036_NWIND.MDB", {2, 1, 7}},
      {"psc/10189_Northwind.mdb", {2, 0, 8}},
      {"thinkami/sample.mdb", {2, 1, 0}},
      {"thinkami/sample.accdb", {2, 1, 0}},
      {"jackcess/delColTestV1997.mdb", {1, 0, 0}},
      {"rizky-dblist/biblio.mdb", {3, 0, 2}},
      {"ics2016/data.mdb", {4, 0, 0}},
      // Access 2.0, from the bytes of MSysObjects (SOURCES.md).
      {"pronom-jet12/v2-s03.mdb", {1, 0, 1}},
      {"vfedit/FILTYP.MDB", {1, 0, 1}},
  };
  return kKnown;
}

class FixtureTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam().empty()) GTEST_SKIP() << "no ../shared fixtures";
  }
};

TEST_P(FixtureTest, OpensAndWalksOrIsRefused) {
  std::u16string name = u"fixture";
  const std::string path = FixtureFolder() + "/" + GetParam();
  if (const auto refusal = testing_support::RefusalOf(GetParam())) {
    ExpectFailure([&] { Database::Open(path, name); }, *refusal);
    return;
  }
  Database db = Database::Open(path, name);
  testing::WalkCounts counts = testing::FullWalk(db);
  EXPECT_GT(counts.tables, 0u);
  EXPECT_GT(counts.columns, counts.tables);

  auto known = Known().find(GetParam());
  if (known == Known().end()) return;
  size_t user_tables = 0;
  size_t queries = 0;
  size_t relationship_rows = 0;  // those between system tables left out, as the list does
  for (const CatalogEntry& entry : db.ReadCatalog()) {
    bool system = (static_cast<uint32_t>(entry.flags) & 0x80000002u) != 0;
    user_tables += entry.type == 1 && !system;
    queries += entry.type == 5;
    if (entry.type != 1 || entry.name != u"MSysRelationships") continue;
    const std::u16string_view columns[] = {u"szObject"};
    for (const Row& row : db.ReadRows(db.ReadTableDefinition(entry.tdef_page()), columns)) {
      relationship_rows += !std::get<std::u16string>(row.values[0]).starts_with(u"MSys");
    }
  }
  EXPECT_EQ(user_tables, known->second.user_tables);
  EXPECT_EQ(relationship_rows, known->second.relationship_rows);
  EXPECT_EQ(queries, known->second.queries);
}

// A file cut short either still reads or fails with a Jet number; nothing
// else may escape, and nothing may crash.
TEST_P(FixtureTest, CutShortReadsOrFailsCleanly) {
  if (const auto refusal = testing_support::RefusalOf(GetParam())) {
    GTEST_SKIP() << "the fixture's open fails with " << *refusal;
  }
  const std::string bytes = ReadFixture(GetParam());
  const size_t page = bytes.size() >= 0x15 && bytes[0x14] == 0 ? 2048 : 4096;
  // Every page boundary of small files; of larger ones every few, so the
  // test stays quick; and points inside the first pages.
  const size_t pages = bytes.size() / page;
  const size_t step = std::max<size_t>(1, pages / 128);
  std::vector<size_t> cuts = {0, 0x20, 0x7F, 0x80, 1000, page / 2};
  for (size_t p = 1; p < pages; p += step) {
    cuts.push_back(p * page);
    cuts.push_back(p * page + 17);
  }
  size_t read = 0;
  size_t failed = 0;
  for (size_t cut : cuts) {
    if (cut >= bytes.size()) continue;
    try {
      Database db = Database::FromBytes(std::string_view(bytes).substr(0, cut), u"cut");
      testing::FullWalk(db);
      ++read;
    } catch (const base::Failure& failure) {
      EXPECT_TRUE(failure.number() == 3049 || failure.number() == 3343)
          << "cut at " << cut << ": " << failure.number() << ", raised at " << failure.origin();
      ++failed;
    }
  }
  EXPECT_GT(failed, 0u);  // the shortest cuts cannot be databases
}

// Asking for some names matches them in the stored bytes and decodes only
// those; the result must be the whole block's, decoded, with every other
// property left out and the sets left empty dropped.
TEST_P(FixtureTest, NamesAskedForAgreeWithTheWholeBlock) {
  if (const auto refusal = testing_support::RefusalOf(GetParam())) {
    GTEST_SKIP() << "the fixture's open fails with " << *refusal;
  }
  static constexpr std::u16string_view kAsked[] = {
      u"DefaultValue", u"Required", u"AllowZeroLength", u"ValidationRule", u"ValidationText",
      u"ODBCTimeout", u"Caption", u"Format"};
  Database db = Database::Open(FixtureFolder() + "/" + GetParam(), u"fixture");
  size_t compared = 0;
  for (const CatalogEntry& entry : db.ReadCatalog()) {
    std::vector<PropertySet> expected;
    for (PropertySet& set : db.ReadProperties(entry.lv_prop)) {
      std::erase_if(set.properties, [](const Property& property) {
        return std::find(std::begin(kAsked), std::end(kAsked), property.name) == std::end(kAsked);
      });
      if (!set.properties.empty()) expected.push_back(std::move(set));
    }
    const std::vector<PropertySet> asked = db.ReadProperties(entry.lv_prop, kAsked);
    ASSERT_EQ(asked.size(), expected.size()) << "object " << entry.id;
    for (size_t i = 0; i < asked.size(); ++i) {
      EXPECT_EQ(asked[i].kind, expected[i].kind);
      EXPECT_EQ(asked[i].name, expected[i].name);
      ASSERT_EQ(asked[i].properties.size(), expected[i].properties.size());
      for (size_t k = 0; k < asked[i].properties.size(); ++k) {
        const Property& got = asked[i].properties[k];
        const Property& want = expected[i].properties[k];
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.type, want.type);
        EXPECT_EQ(got.flags, want.flags);
        EXPECT_EQ(got.value, want.value);
        ++compared;
      }
    }
  }
  if (Known().count(GetParam())) {
    EXPECT_GT(compared, 0u);
  }
}

// Facts of single fixtures where libmdb reads wrongly (facts sheet, section
// 7; mdb-schema prints "PRIMARY KEY ()" for the first).
struct KnownIndex {
  const char* label;
  std::string file;
  std::u16string table;
  std::u16string index;
  int32_t number;
  int32_t real_index;
  std::vector<uint16_t> key_columns;
};

class KnownIndexTest : public ::testing::TestWithParam<KnownIndex> {};

TEST_P(KnownIndexTest, LogicalIndexUsesItsRealIndex) {
  const KnownIndex& known = GetParam();
  if (FixtureFiles().front().empty()) GTEST_SKIP() << "no ../shared fixtures";
  Database db = Database::Open(FixtureFolder() + "/" + known.file, u"fixture");
  for (const CatalogEntry& entry : db.ReadCatalog()) {
    if (entry.type != 1 || entry.name != known.table) continue;
    TableDefinition table = db.ReadTableDefinition(entry.tdef_page());
    for (const LogicalIndex& index : table.logical_indexes) {
      if (index.name != known.index) continue;
      EXPECT_EQ(index.number, known.number);
      ASSERT_EQ(index.real_index, known.real_index);
      std::vector<uint16_t> keys;
      for (const IndexKey& key : table.real_indexes[index.real_index].keys) {
        keys.push_back(key.column_number);
      }
      EXPECT_EQ(keys, known.key_columns);
      return;
    }
  }
  ADD_FAILURE() << "index not found";
}

INSTANTIATE_TEST_SUITE_P(
    Known, KnownIndexTest,
    ::testing::Values(
        KnownIndex{"PrimaryKeyAfterAGap", "jackcess/testIndexPropertiesV2000.mdb",
                   u"TableIgnoreNulls2", u"PrimaryKey", 1, 0, {0}},
        KnownIndex{"DataIndexAfterAGap", "jackcess/testIndexPropertiesV2000.mdb",
                   u"TableIgnoreNulls2", u"DataIndex", 2, 1, {1, 2}}),  // data1, data2
    [](const auto& info) { return info.param.label; });

INSTANTIATE_TEST_SUITE_P(Files, FixtureTest, ::testing::ValuesIn(FixtureFiles()),
                         [](const auto& info) { return testing::TestName(info.param); });

}  // namespace
}  // namespace jetstruct::jet
