// Linked tables: what DAO composes for them, and where their fields come
// from. Expected texts are MSysObjects' stored values as mdb-export shows
// them, composed by the rules of docs/dao-model.md.
#include <gtest/gtest.h>

#include <string>

#include "model_test_support.h"

namespace jetstruct::dao {
namespace {

std::unique_ptr<dbmodel::TableDef> FindTable(const dbmodel::Database& database,
                                             const std::u16string& name) {
  auto tables = database.TableDefs();
  for (int32_t i = 0; i < tables->Count(); ++i) {
    if (auto table = tables->Item(i); table->Name() == name) return table;
  }
  return nullptr;
}

std::unique_ptr<dbmodel::Database> OpenFixture(const std::string& relative) {
  const auto folder = testing_support::SharedFixtures();
  if (folder.empty() || !std::filesystem::exists(folder / relative)) return nullptr;
  return testing_support::Open(folder / relative);
}

TEST(LinksModelTest, JetLinkHasDatabasePathAndNoFieldsHere) {
  auto database = OpenFixture("ucanaccess/linked.mdb");
  if (!database) GTEST_SKIP() << "no ../shared fixture ucanaccess/linked.mdb";
  auto link = FindTable(*database, u"table2");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->Attributes(), 0x40000000);
  EXPECT_EQ(link->Connect(), u";DATABASE=C:\\db\\linkee2.mdb");
  EXPECT_EQ(link->SourceTableName(), u"table2");
  EXPECT_EQ(link->RecordCount(), -1);
  EXPECT_EQ(link->Updatable(), dbmodel::kFalse);
  EXPECT_EQ(link->Fields()->Count(), 0);
  EXPECT_EQ(link->Indexes()->Count(), 0);
}

TEST(LinksModelTest, OdbcLinkKeepsItsRemoteDefinition) {
  auto database = OpenFixture("jackcess/odbcLinkerTestV2007.accdb");
  if (!database) GTEST_SKIP() << "no ../shared fixture jackcess/odbcLinkerTestV2007.accdb";
  auto link = FindTable(*database, u"Ordrar");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->Attributes(), 0x20000000 | 0x20000);  // ODBC, password saved
  EXPECT_EQ(link->Connect(),
            u"ODBC;DSN=Magnapinna;Description=Safexit;UID=safexit;PWD=DummyPassword;"
            u"APP=Microsoft Office;DATABASE=safexit");
  EXPECT_EQ(link->SourceTableName(), u"dbo.Ordrar");
  EXPECT_EQ(link->RecordCount(), -1);
  EXPECT_EQ(link->Updatable(), dbmodel::kFalse);
  EXPECT_EQ(link->Fields()->Count(), 20);

  auto hidden = FindTable(*database, u"Lokal");  // Access's Hidden: not a DAO attribute
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->Attributes(), 0);
}

}  // namespace
}  // namespace jetstruct::dao
