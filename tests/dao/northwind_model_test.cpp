// The Access 97 Northwind sample, as the model reports it. Expected values
// come from the file through other readers (mdbtools' mdb-export and
// mdb-schema) and from the rules of docs/dao-model.md.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expect_failure.h"
#include "model_test_support.h"

namespace jetstruct::dao {
namespace {

using testing_support::DateText;
using testing_support::ToUtf8;

class NorthwindModelTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto folder = testing_support::SharedFixtures();
    if (folder.empty())
      GTEST_SKIP() << "no ../shared fixtures";
    const auto path = folder / "northwind-editor/Nwind.mdb";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no ../shared fixture northwind-editor/Nwind.mdb";
    name_ = testing_support::FromUtf8(path.string());
    database_ = testing_support::Open(name_);
  }

  std::unique_ptr<dbmodel::TableDef> Table(const std::u16string& name) const {
    auto tables = database_->TableDefs();
    for (int32_t i = 0; i < tables->Count(); ++i) {
      if (auto table = tables->Item(i); table->Name() == name) return table;
    }
    ADD_FAILURE() << "no table " << ToUtf8(name);
    return nullptr;
  }

  std::u16string name_;
  std::unique_ptr<dbmodel::Database> database_;
};

TEST_F(NorthwindModelTest, DatabaseProperties) {
  EXPECT_EQ(database_->Name(), name_);
  EXPECT_EQ(database_->Connect(), u"");
  EXPECT_EQ(database_->Transactions(), dbmodel::kTrue);
  EXPECT_EQ(database_->CollatingOrder(), 1033);
  EXPECT_EQ(database_->QueryTimeout(), 60);
  EXPECT_EQ(database_->RecordsAffected(), 0);
  EXPECT_EQ(database_->Version(), u"3.0");
}

TEST_F(NorthwindModelTest, TableDefsInNameOrderWithDaoAttributes) {
  const std::vector<std::pair<std::u16string, uint32_t>> expected = {
      {u"Categories", 0},
      {u"Customers", 0},
      {u"Employees", 0},
      {u"MSysACEs", 0x80000000u},
      {u"MSysCmdbars", 2},
      {u"MSysIMEXColumns", 2},
      {u"MSysIMEXSpecs", 2},
      {u"MSysModules", 2},
      {u"MSysModules2", 2},
      {u"MSysObjects", 0x80000000u},
      {u"MSysQueries", 0x80000000u},
      {u"MSysRelationships", 0x80000000u},
      {u"Order Details", 0},
      {u"Orders", 0},
      {u"Products", 0},
      {u"Shippers", 0},
      {u"Suppliers", 0}};
  auto tables = database_->TableDefs();
  ASSERT_EQ(tables->Count(), static_cast<int32_t>(expected.size()));
  for (int32_t i = 0; i < tables->Count(); ++i) {
    auto table = tables->Item(i);
    EXPECT_EQ(table->Name(), expected[static_cast<size_t>(i)].first);
    EXPECT_EQ(static_cast<uint32_t>(table->Attributes()), expected[static_cast<size_t>(i)].second)
        << ToUtf8(table->Name());
  }
}

TEST_F(NorthwindModelTest, OrdersTable) {
  auto orders = Table(u"Orders");
  ASSERT_TRUE(orders);
  EXPECT_EQ(DateText(orders->DateCreated()), "1995-09-13 10:51:38");
  EXPECT_EQ(DateText(orders->LastUpdated()), "1995-09-13 10:52:28");
  EXPECT_EQ(orders->Connect(), u"");
  EXPECT_EQ(orders->SourceTableName(), u"");
  EXPECT_EQ(orders->ConflictTable(), u"");

  struct ExpectedField {
    std::u16string name;
    int16_t type;
    int32_t size;
    int32_t attributes;
  };
  const std::vector<ExpectedField> expected = {
      {u"OrderID", 4, 4, 17},          {u"CustomerID", 10, 5, 34},  {u"EmployeeID", 4, 4, 33},
      {u"OrderDate", 8, 8, 33},        {u"RequiredDate", 8, 8, 33}, {u"ShippedDate", 8, 8, 33},
      {u"ShipVia", 4, 4, 33},          {u"Freight", 5, 8, 33},      {u"ShipName", 10, 40, 34},
      {u"ShipAddress", 10, 60, 34},    {u"ShipCity", 10, 15, 34},   {u"ShipRegion", 10, 15, 34},
      {u"ShipPostalCode", 10, 10, 34}, {u"ShipCountry", 10, 15, 34}};
  auto fields = orders->Fields();
  ASSERT_EQ(fields->Count(), static_cast<int32_t>(expected.size()));
  for (int32_t i = 0; i < fields->Count(); ++i) {
    auto field = fields->Item(i);
    const ExpectedField& want = expected[static_cast<size_t>(i)];
    SCOPED_TRACE(ToUtf8(want.name));
    EXPECT_EQ(field->Name(), want.name);
    EXPECT_EQ(field->Type(), want.type);
    EXPECT_EQ(field->Size(), want.size);
    EXPECT_EQ(field->Attributes(), want.attributes);
    EXPECT_EQ(field->OrdinalPosition(), i);
    EXPECT_EQ(field->SourceField(), want.name);
    EXPECT_EQ(field->SourceTable(), u"Orders");
    EXPECT_EQ(field->CollatingOrder(), 1033);
    EXPECT_EQ(field->DataUpdatable(), dbmodel::kFalse);
  }
}

TEST_F(NorthwindModelTest, OrdersIndexesIncludeRelationshipForeignKeys) {
  auto orders = Table(u"Orders");
  ASSERT_TRUE(orders);
  auto indexes = orders->Indexes();
  bool saw_primary = false, saw_foreign = false;
  for (int32_t i = 0; i < indexes->Count(); ++i) {
    auto index = indexes->Item(i);
    EXPECT_EQ(index->Clustered(), dbmodel::kFalse);
    auto fields = index->Fields();
    if (index->Name() == u"PrimaryKey") {
      saw_primary = true;
      EXPECT_EQ(index->Primary(), dbmodel::kTrue);
      EXPECT_EQ(index->Unique(), dbmodel::kTrue);
      EXPECT_EQ(index->Required(), dbmodel::kTrue);
      EXPECT_EQ(index->Foreign(), dbmodel::kFalse);
      ASSERT_EQ(fields->Count(), 1);
      EXPECT_EQ(fields->Item(0)->Name(), u"OrderID");
    } else if (index->Name() == u"CustomersOrders") {
      saw_foreign = true;
      EXPECT_EQ(index->Foreign(), dbmodel::kTrue);
      EXPECT_EQ(index->Primary(), dbmodel::kFalse);
      ASSERT_EQ(fields->Count(), 1);
      EXPECT_EQ(fields->Item(0)->Name(), u"CustomerID");
    }
  }
  EXPECT_TRUE(saw_primary);
  EXPECT_TRUE(saw_foreign);
}

TEST_F(NorthwindModelTest, RelationsByName) {
  struct ExpectedRelation {
    std::u16string name, table, foreign_table;
    int32_t attributes;
    std::u16string field, foreign_field;
  };
  const std::vector<ExpectedRelation> expected = {
      {u"CategoriesProducts", u"Categories", u"Products", 0, u"CategoryID", u"CategoryID"},
      {u"CustomersOrders", u"Customers", u"Orders", 256, u"CustomerID", u"CustomerID"},
      {u"EmployeesOrders", u"Employees", u"Orders", 0, u"EmployeeID", u"EmployeeID"},
      {u"OrdersOrder Details", u"Orders", u"Order Details", 4096, u"OrderID", u"OrderID"},
      {u"ProductsOrder Details", u"Products", u"Order Details", 0, u"ProductID", u"ProductID"},
      {u"ShippersOrders", u"Shippers", u"Orders", 0, u"ShipperID", u"ShipVia"},
      {u"SuppliersProducts", u"Suppliers", u"Products", 0, u"SupplierID", u"SupplierID"}};
  auto relations = database_->Relations();
  ASSERT_EQ(relations->Count(), static_cast<int32_t>(expected.size()));
  for (int32_t i = 0; i < relations->Count(); ++i) {
    auto relation = relations->Item(i);
    const ExpectedRelation& want = expected[static_cast<size_t>(i)];
    EXPECT_EQ(relation->Name(), want.name);
    EXPECT_EQ(relation->Table(), want.table);
    EXPECT_EQ(relation->ForeignTable(), want.foreign_table);
    EXPECT_EQ(relation->Attributes(), want.attributes);
    auto fields = relation->Fields();
    ASSERT_EQ(fields->Count(), 1);
    EXPECT_EQ(fields->Item(0)->Name(), want.field);
    EXPECT_EQ(fields->Item(0)->ForeignName(), want.foreign_field);
  }
}

TEST_F(NorthwindModelTest, QueryDefsByNameWithTypes) {
  // Name, Type, and the ODBCTimeout property Access saved (60 when absent).
  struct ExpectedQuery {
    std::u16string name;
    int16_t type;
    int16_t odbc_timeout;
  };
  const std::vector<ExpectedQuery> expected = {{u"Alphabetical List of Products", 0, 0},
                                               {u"Catalog", 0, 0},
                                               {u"Category Sales for 1995", 0, 60},
                                               {u"Current Product List", 0, 60},
                                               {u"Customers and Suppliers by City", 128, 60},
                                               {u"Employee Sales by Country", 0, 60},
                                               {u"Invoices", 0, 60},
                                               {u"Invoices Filter", 0, 60},
                                               {u"Order Details Extended", 0, 60},
                                               {u"Order Subtotals", 0, 60},
                                               {u"Orders Qry", 0, 0},
                                               {u"Product Sales for 1995", 0, 60},
                                               {u"Products Above Average Price", 0, 60},
                                               {u"Products by Category", 0, 0},
                                               {u"Quarterly Orders", 0, 60},
                                               {u"Quarterly Orders by Product", 16, 60},
                                               {u"Sales by Category", 0, 60},
                                               {u"Sales by Year", 0, 60},
                                               {u"Sales Totals by Amount", 0, 0},
                                               {u"Summary of Sales by Quarter", 0, 0},
                                               {u"Summary of Sales by Year", 0, 0},
                                               {u"Ten Most Expensive Products", 0, 60}};
  auto queries = database_->QueryDefs();
  ASSERT_EQ(queries->Count(), static_cast<int32_t>(expected.size()));
  for (int32_t i = 0; i < queries->Count(); ++i) {
    auto query = queries->Item(i);
    const ExpectedQuery& want = expected[static_cast<size_t>(i)];
    EXPECT_EQ(query->Name(), want.name);
    EXPECT_EQ(query->Type(), want.type) << ToUtf8(want.name);
    EXPECT_EQ(query->ODBCTimeout(), want.odbc_timeout) << ToUtf8(want.name);
    EXPECT_EQ(query->Connect(), u"");
    EXPECT_EQ(query->ReturnsRecords(), dbmodel::kTrue);
    EXPECT_EQ(query->RecordsAffected(), 0);
  }
}

TEST_F(NorthwindModelTest, QueryDates) {
  auto queries = database_->QueryDefs();
  auto invoices = queries->Item(6);
  ASSERT_EQ(invoices->Name(), u"Invoices");
  EXPECT_EQ(DateText(invoices->DateCreated()), "1995-09-13 10:51:44");
  EXPECT_EQ(DateText(invoices->LastUpdated()), "1996-09-16 18:36:29");
}

TEST_F(NorthwindModelTest, KeyFieldsAnswerOnlyTheirProperties) {
  auto relation = database_->Relations()->Item(0);
  auto field = relation->Fields()->Item(0);
  ExpectFailure([&] { field->Size(); }, 3251);
}

TEST_F(NorthwindModelTest, ObjectsOutliveTheirCollections) {
  std::unique_ptr<dbmodel::Field> field;
  {
    auto orders = Table(u"Orders");
    ASSERT_TRUE(orders);
    field = orders->Fields()->Item(1);
  }
  database_.reset();
  EXPECT_EQ(field->Name(), u"CustomerID");
}

}  // namespace
}  // namespace jetstruct::dao
