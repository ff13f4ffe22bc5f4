// The model's view of real databases agrees with what the files hold, as
// Debian's libmdb reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/failure.h"
#include "dao/name_order.h"
#include "libmdb_view.h"
#include "model_test_support.h"

namespace jetstruct::dao {
namespace {

using ::jetstruct::testing_support::LibmdbObject;
using ::jetstruct::testing_support::LibmdbTableDefinition;
using ::jetstruct::testing_support::LibmdbView;
using testing_support::DateText;
using testing_support::ToUtf8;

constexpr int32_t kSystemBits = static_cast<int32_t>(0x80000002u);
constexpr int32_t kLinkBits = 0x60000000;

class FixtureModelTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const auto folder = testing_support::SharedFixtures();
    if (folder.empty())
      GTEST_SKIP() << "no ../shared fixtures";
    path_ = (folder / GetParam()).string();
    if (!std::filesystem::exists(path_)) GTEST_SKIP() << "no ../shared fixture " << GetParam();
    auto view = ::jetstruct::testing_support::ReadWithLibmdb(path_);
    ASSERT_TRUE(view) << "libmdb cannot read " << path_;
    view_ = std::move(*view);
    database_ = testing_support::Open(std::filesystem::path(path_));
  }

  std::string path_;
  LibmdbView view_;
  std::unique_ptr<dbmodel::Database> database_;
};

template <typename Element>
std::vector<std::unique_ptr<Element>> Items(const dbmodel::Collection<Element>& collection) {
  std::vector<std::unique_ptr<Element>> items;
  for (int32_t i = 0; i < collection.Count(); ++i) items.push_back(collection.Item(i));
  return items;
}

template <typename Element>
void ExpectOrderedByName(const std::vector<std::unique_ptr<Element>>& items) {
  for (size_t i = 1; i < items.size(); ++i) {
    EXPECT_TRUE(NameBefore(items[i - 1]->Name(), items[i]->Name()))
        << ToUtf8(items[i - 1]->Name()) << " / " << ToUtf8(items[i]->Name());
  }
}

TEST_P(FixtureModelTest, TableDefsAreTheCatalogsTablesAndLinksWithTheirDates) {
  auto tables = Items(*database_->TableDefs());
  std::multiset<std::string> ours, theirs;
  for (const auto& table : tables) {
    ours.insert(ToUtf8(table->Name()) + " " + DateText(table->DateCreated()) + " " +
                DateText(table->LastUpdated()));
  }
  for (const auto& table : view_.tables) {
    theirs.insert(table.name + " " + table.date_create + " " + table.date_update);
  }
  std::vector<std::string> only_ours, only_theirs;
  std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(),
                      std::back_inserter(only_ours));
  std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(),
                      std::back_inserter(only_theirs));
  EXPECT_EQ(only_ours, only_theirs) << "(left: the model's only; right: libmdb's only)";
}

TEST_P(FixtureModelTest, LocalTablesAgreeWithTheirDefinitions) {
  std::map<std::string, const LibmdbObject*> theirs;
  for (const auto& table : view_.tables) theirs[table.name] = &table;
  std::map<std::string, const LibmdbTableDefinition*> definitions;
  for (const auto& definition : view_.definitions) definitions[definition.name] = &definition;
  const bool unicode = database_->Version() != u"3.0";
  for (const auto& table : Items(*database_->TableDefs())) {
    const std::string name = ToUtf8(table->Name());
    SCOPED_TRACE(name);
    const LibmdbObject& object = *theirs.at(name);
    if (table->Attributes() & kLinkBits) {
      EXPECT_EQ(table->RecordCount(), -1);
      EXPECT_NE(object.type, 1);
      continue;
    }
    EXPECT_EQ(table->Attributes() & kSystemBits, object.flags & kSystemBits);
    const LibmdbTableDefinition& expected = *definitions.at(name);
    EXPECT_EQ(static_cast<uint32_t>(table->RecordCount()), expected.rows);

    std::map<std::string, std::unique_ptr<dbmodel::Field>> fields;
    auto field_list = Items(*table->Fields());
    for (size_t i = 0; i < field_list.size(); ++i) {
      EXPECT_EQ(field_list[i]->OrdinalPosition(), static_cast<int16_t>(i));
      fields[ToUtf8(field_list[i]->Name())] = std::move(field_list[i]);
    }
    ASSERT_EQ(fields.size(), expected.columns.size());
    for (const auto& column : expected.columns) {
      SCOPED_TRACE(column.name);
      const dbmodel::Field& field = *fields.at(column.name);
      auto property = [&](const char* key) {
        auto found = column.properties.find(key);
        return found == column.properties.end() ? std::string() : found->second;
      };
      // A calculated column (ResultType set) holds values of its ResultType,
      // and its length counts the 23 bytes wrapped round each value.
      const int result_type = std::atoi(property("ResultType").c_str());
      const int value_type = result_type != 0 ? result_type : column.type;
      const int size = result_type != 0 ? std::max(0, column.size - 23) : column.size;
      // DAO's constants where they differ from Jet's type codes.
      static const std::map<int, int16_t> kDaoTypes = {{0x10, 20}, {0x13, 16}, {0x14, 26}};
      const auto dao = kDaoTypes.find(value_type);
      const int16_t type =
          dao == kDaoTypes.end() ? static_cast<int16_t>(value_type) : dao->second;
      if (column.type == 0x12) {
        // A complex column's type is that of its values, from tables libmdb
        // does not read: dbAttachment 101 to dbComplexText 109.
        EXPECT_GE(field.Type(), 101);
        EXPECT_LE(field.Type(), 109);
      } else {
        EXPECT_EQ(field.Type(), type);
      }
      if (value_type == 0x0A) {
        EXPECT_EQ(field.Size(), unicode ? size / 2 : size);
      } else if (value_type == 0x0C || value_type == 0x0B) {
        EXPECT_EQ(field.Size(), 0);
      }
      EXPECT_EQ(field.Required(), property("Required") == "yes" ? dbmodel::kTrue : dbmodel::kFalse);
      EXPECT_EQ(field.AllowZeroLength(),
                property("AllowZeroLength") == "yes" ? dbmodel::kTrue : dbmodel::kFalse);
      EXPECT_EQ(ToUtf8(std::get<dbmodel::Text>(field.DefaultValue())), property("DefaultValue"));
      EXPECT_EQ(ToUtf8(field.ValidationRule()), property("ValidationRule"));
      EXPECT_EQ(ToUtf8(field.ValidationText()), property("ValidationText"));
    }

    // Every index libmdb lists is ours, but for the foreign-key entries Jet
    // keeps on the primary side (".rB" and so on).
    // Jet stores the logical indexes sorted by its own collation: the order
    // the model lists collections in by name must agree with it.
    auto index_list = Items(*table->Indexes());
    ExpectOrderedByName(index_list);
    std::set<std::string> indexes;
    for (const auto& index : index_list) indexes.insert(ToUtf8(index->Name()));
    std::vector<std::string> their_indexes;
    for (const auto& index : expected.indexes) their_indexes.push_back(index.name);
    for (const std::string& index : their_indexes) {
      if (!indexes.count(index)) {
        EXPECT_EQ(index.substr(0, 2), ".r") << index;
      }
    }
    for (const std::string& index : indexes) {
      EXPECT_TRUE(std::count(their_indexes.begin(), their_indexes.end(), index)) << index;
    }
  }
}

TEST_P(FixtureModelTest, RelationsAreMSysRelationshipsGroupedByName) {
  struct Expected {
    std::string table, foreign_table;
    int attributes = 0;
    std::map<int, std::pair<std::string, std::string>> fields;
  };
  std::map<std::string, Expected> expected;
  for (const auto& row : view_.relationships) {
    Expected& relation = expected[row.name];
    relation.table = row.referenced_object;
    relation.foreign_table = row.object;
    relation.attributes = row.grbit;
    relation.fields[row.icolumn] = {row.referenced_column, row.column};
  }
  auto relations = Items(*database_->Relations());
  ASSERT_EQ(relations.size(), expected.size());
  for (const auto& relation : relations) {
    const std::string name = ToUtf8(relation->Name());
    SCOPED_TRACE(name);
    const Expected& want = expected.at(name);
    EXPECT_EQ(ToUtf8(relation->Table()), want.table);
    EXPECT_EQ(ToUtf8(relation->ForeignTable()), want.foreign_table);
    EXPECT_EQ(relation->Attributes(), want.attributes);
    auto fields = Items(*relation->Fields());
    ASSERT_EQ(fields.size(), want.fields.size());
    size_t i = 0;
    for (const auto& [position, pair] : want.fields) {
      EXPECT_EQ(ToUtf8(fields[i]->Name()), pair.first);
      EXPECT_EQ(ToUtf8(fields[i]->ForeignName()), pair.second);
      ++i;
    }
  }
}

TEST_P(FixtureModelTest, QueryDefsAreTheCatalogsQueriesWithTypesAndDates) {
  std::map<std::string, const LibmdbObject*> expected;
  for (const auto& query : view_.queries) expected[query.name] = &query;
  auto queries = Items(*database_->QueryDefs());
  ASSERT_EQ(queries.size(), expected.size());
  for (const auto& query : queries) {
    const std::string name = ToUtf8(query->Name());
    SCOPED_TRACE(name);
    const LibmdbObject& want = *expected.at(name);
    EXPECT_EQ(query->Type(), want.flags & 0xF0);
    EXPECT_EQ(DateText(query->DateCreated()), want.date_create);
    EXPECT_EQ(DateText(query->LastUpdated()), want.date_update);
    const dbmodel::Text sql = query->SQL();
    EXPECT_FALSE(sql.empty());
  }
}

// The files with relationships and queries, and a few more for their
// scripts, sort orders, versions and links.
INSTANTIATE_TEST_SUITE_P(
    RelationshipsAndQueries, FixtureModelTest,
    testing::Values("northwind-editor/Nwind.mdb", "psc/55036_NWIND.MDB", "psc/39825_Nwind.mdb",
                    "ucanaccess/githubIssue16.accdb", "ucanaccess/badDb.accdb",
                    "jackcess/queryTestV1997.mdb", "jackcess/queryTestV2000.mdb",
                    "jackcess/indexTestV1997.mdb", "jackcess/indexTestV2000.mdb",
                    "ucanaccess/linked.mdb", "jackcess/odbcLinkerTestV2007.accdb",
                    "thinkami/sample.mdb", "thinkami/sample.accdb", "ics2016/data.mdb",
                    "jackcess/testV1997.mdb", "jackcess/testIndexPropertiesV2000.mdb",
                    "mdb-reader/bigintV2016.accdb", "psc/10189_Northwind.mdb"),
    [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace jetstruct::dao
