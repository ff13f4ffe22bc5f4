// The model over databases written by the project's own writer: every
// property derived from a description whose content is known, in Jet 3
// (code page 932) and Jet 4, with Japanese names. Needs no shared fixture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "expect_failure.h"
#include "jetwrite/description.h"
#include "jetwrite/writer.h"
#include "model_test_support.h"
#include "scratch_folder.h"

namespace jetstruct::dao {
namespace {

namespace fs = std::filesystem;
namespace jw = jetwrite;
using testing_support::ToUtf8;
using ::jetstruct::testing_support::ScratchFolder;

jw::Column Col(std::u16string name, jw::ColumnType type, uint16_t size = 0) {
  jw::Column column;
  column.name = std::move(name);
  column.type = type;
  column.size = size;
  return column;
}

// A description with one of each thing the model derives a value from.
jw::Database Description(jw::Format format) {
  jw::Database db;
  db.format = format;
  db.code_page = 932;
  db.sort_order = 1041;

  jw::Table customers;
  customers.name = u"顧客";
  customers.date_created = 45383.5;  // 2024-04-01 12:00
  customers.date_updated = 45384.25;
  jw::Column id = Col(u"顧客ID", jw::ColumnType::kLong);
  id.autoincrement = true;
  jw::Column name = Col(u"会社名", jw::ColumnType::kText, 40);
  name.properties = {jw::BoolProperty(u"Required", true),
                     jw::BoolProperty(u"AllowZeroLength", true),
                     jw::MemoProperty(u"DefaultValue", u"\"未定\""),
                     jw::TextProperty(u"ValidationRule", u"<>\"x\""),
                     jw::TextProperty(u"ValidationText", u"xは不可")};
  jw::Column site = Col(u"ホームページ", jw::ColumnType::kMemo);
  site.hyperlink = true;
  customers.columns = {id,
                       name,
                       site,
                       Col(u"写真", jw::ColumnType::kOle),
                       Col(u"有効", jw::ColumnType::kBoolean),
                       Col(u"与信", jw::ColumnType::kCurrency)};
  customers.indexes = {{u"PrimaryKey", {{u"顧客ID", false}}, true, false, false, false},
                       {u"会社名", {{u"会社名", true}}, false, true, true, false}};
  customers.properties = {jw::TextProperty(u"ValidationRule", u"[与信]>=0"),
                          jw::TextProperty(u"ValidationText", u"与信は0以上")};
  customers.rows = {{int64_t{1}, u"さくら", std::monostate{}, std::monostate{}, true, int64_t{0}},
                    {int64_t{2}, u"みどり", std::monostate{}, std::monostate{}, false, int64_t{0}}};

  jw::Table orders;
  orders.name = u"受注";
  jw::Column order_id = Col(u"受注ID", jw::ColumnType::kLong);
  orders.columns = {order_id, Col(u"顧客ID", jw::ColumnType::kLong)};
  orders.indexes = {{u"PrimaryKey", {{u"受注ID", false}}, true, false, false, false}};

  jw::Table hidden;
  hidden.name = u"作業用";
  hidden.hidden = true;
  hidden.columns = {Col(u"値", jw::ColumnType::kLong)};
  jw::Table app_system;
  app_system.name = u"USysSettings";
  app_system.system = true;
  app_system.columns = {Col(u"Key", jw::ColumnType::kText, 10)};
  db.tables = {customers, orders, hidden, app_system};

  jw::LinkedTable link;
  link.name = u"外部";
  link.database = u"C:\\data\\外部.mdb";
  link.foreign_name = u"商品";
  jw::LinkedTable odbc;
  odbc.name = u"SQL受注";
  odbc.kind = jw::LinkedTable::Kind::kOdbc;
  odbc.connect = u"DSN=sales;UID=u;PWD=p";
  odbc.foreign_name = u"dbo.Orders";
  odbc.saved_password = true;
  // A link to a database with a password keeps it in its connect string.
  jw::LinkedTable protected_link;
  protected_link.name = u"保護";
  protected_link.database = u"C:\\data\\保護.mdb";
  protected_link.connect = u"MS Access;PWD=geheim";
  protected_link.foreign_name = u"顧客";
  db.linked_tables = {link, odbc, protected_link};

  jw::Relationship relation;
  relation.name = u"顧客受注";
  relation.table = u"顧客";
  relation.foreign_table = u"受注";
  relation.columns = {{u"顧客ID", u"顧客ID"}};
  relation.cascade_updates = true;
  db.relationships = {relation};

  jw::Query select;
  select.name = u"顧客一覧";
  select.tables = {{u"顧客", u"", u""}};
  select.columns = {{u"顧客.会社名", u"", u"", 0}};
  select.date_created = 45385;
  jw::Query form_source = select;
  form_source.name = u"~sq_f顧客";
  form_source.hidden = true;
  // As Access 2007 and later save a form's record source: with the mark
  // row of kind 12, and the links of kinds 13 and 14 that a complex-field
  // expansion carries; none of them adds to the text.
  // Kind, Flag, Name1, Expression, LvExtra.
  form_source.extra_rows = {{12, 1, u"", u"", 0},
                            {13, 2, u"顧客一覧", u"", 0},
                            {14, std::nullopt, u"", u"顧客.会社名", 1}};
  jw::Query passthrough;
  passthrough.name = u"直接";
  passthrough.type = jw::QueryType::kPassThrough;
  passthrough.connect = u"ODBC;DSN=sales";
  passthrough.sql = u"SELECT 1";
  passthrough.properties = {jw::LongProperty(u"ODBCTimeout", 30, false)};
  jw::Query remove;
  remove.name = u"削除";
  remove.type = jw::QueryType::kDelete;
  remove.tables = {{u"受注", u"", u""}};
  remove.columns = {{u"受注.*", u"", u"", 0}};
  db.queries = {select, form_source, passthrough, remove};
  return db;
}

struct FormatCase {
  std::string label;
  jw::Format format;
  std::u16string version;
  int32_t text_attributes;
};

class WrittenModelTest : public testing::TestWithParam<FormatCase> {
 protected:
  void SetUp() override {
    path_ = scratch_.path() / (GetParam().label + "_販売.mdb");
    jw::WriteDatabaseFile(Description(GetParam().format), path_.string());
    database_ = testing_support::Open(path_);
  }
  void TearDown() override {
    database_.reset();
  }

  template <typename Element>
  std::vector<std::unique_ptr<Element>> Items(const dbmodel::Collection<Element>& collection) {
    std::vector<std::unique_ptr<Element>> items;
    for (int32_t i = 0; i < collection.Count(); ++i) items.push_back(collection.Item(i));
    return items;
  }

  std::unique_ptr<dbmodel::TableDef> Table(const std::u16string& name) {
    for (auto& table : Items(*database_->TableDefs())) {
      if (table->Name() == name) return std::move(table);
    }
    ADD_FAILURE() << "no table " << ToUtf8(name);
    return nullptr;
  }

  ScratchFolder scratch_;
  fs::path path_;
  std::unique_ptr<dbmodel::Database> database_;
};

TEST_P(WrittenModelTest, Database) {
  EXPECT_EQ(database_->Name(), testing_support::FromUtf8(path_.string()));
  EXPECT_EQ(database_->Version(), GetParam().version);
  EXPECT_EQ(database_->CollatingOrder(), 1041);
  EXPECT_EQ(database_->Updatable(), dbmodel::kTrue);
}

TEST_P(WrittenModelTest, ItemsOutsideACollectionAreNotFound) {
  auto tables = database_->TableDefs();
  for (int32_t index : {-1, tables->Count()}) {
    SCOPED_TRACE(::testing::Message() << "item " << index);
    ExpectFailure([&] { tables->Item(index); }, 3265, u"Item not found in this collection.");
  }
}

TEST_P(WrittenModelTest, TableDefsWithDaoAttributes) {
  std::vector<std::pair<std::u16string, uint32_t>> tables;
  for (const auto& table : Items(*database_->TableDefs())) {
    if (table->Name().starts_with(u"MSys")) {
      EXPECT_NE(table->Attributes() & static_cast<int32_t>(0x80000002u), 0);
      continue;
    }
    tables.emplace_back(table->Name(), static_cast<uint32_t>(table->Attributes()));
  }
  // Latin names first, then the Japanese ones by code unit.
  const std::vector<std::pair<std::u16string, uint32_t>> expected = {
      {u"SQL受注", 0x20020000}, {u"USysSettings", 2}, {u"作業用", 0},     {u"保護", 0x40000000},
      {u"受注", 0},             {u"外部", 0x40000000}, {u"顧客", 0}};
  EXPECT_EQ(tables, expected);
}

TEST_P(WrittenModelTest, LocalTable) {
  auto customers = Table(u"顧客");
  ASSERT_TRUE(customers);
  EXPECT_EQ(customers->DateCreated(), dbmodel::DateTime{45383.5});
  EXPECT_EQ(customers->LastUpdated(), dbmodel::DateTime{45384.25});
  EXPECT_EQ(customers->RecordCount(), 2);
  EXPECT_EQ(customers->ValidationRule(), u"[与信]>=0");
  EXPECT_EQ(customers->ValidationText(), u"与信は0以上");
  EXPECT_EQ(customers->Connect(), u"");
  EXPECT_EQ(customers->Updatable(), dbmodel::kTrue);
}

TEST_P(WrittenModelTest, Fields) {
  struct ExpectedField {
    std::u16string name;
    int16_t type;
    int32_t size;
    int32_t attributes;
  };
  const std::vector<ExpectedField> expected = {{u"顧客ID", 4, 4, 17},
                                               {u"会社名", 10, 40, GetParam().text_attributes},
                                               {u"ホームページ", 12, 0, 0x8022},
                                               {u"写真", 11, 0, 34},
                                               {u"有効", 1, 1, 33},
                                               {u"与信", 5, 8, 33}};
  auto fields = Items(*Table(u"顧客")->Fields());
  ASSERT_EQ(fields.size(), expected.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(ToUtf8(expected[i].name));
    EXPECT_EQ(fields[i]->Name(), expected[i].name);
    EXPECT_EQ(fields[i]->Type(), expected[i].type);
    EXPECT_EQ(fields[i]->Size(), expected[i].size);
    EXPECT_EQ(fields[i]->Attributes(), expected[i].attributes);
    EXPECT_EQ(fields[i]->OrdinalPosition(), static_cast<int16_t>(i));
    EXPECT_EQ(fields[i]->SourceTable(), u"顧客");
  }
  const dbmodel::Field& name = *fields[1];
  EXPECT_EQ(name.Required(), dbmodel::kTrue);
  EXPECT_EQ(name.AllowZeroLength(), dbmodel::kTrue);
  EXPECT_EQ(name.DefaultValue(), dbmodel::Variant(dbmodel::Text(u"\"未定\"")));
  EXPECT_EQ(name.ValidationRule(), u"<>\"x\"");
  EXPECT_EQ(name.ValidationText(), u"xは不可");
  EXPECT_EQ(fields[0]->Required(), dbmodel::kFalse);
  EXPECT_EQ(fields[0]->DefaultValue(), dbmodel::Variant(dbmodel::Text()));
}

TEST_P(WrittenModelTest, IndexesWithForeignKeyOfTheRelationship) {
  auto customer_indexes = Items(*Table(u"顧客")->Indexes());
  ASSERT_EQ(customer_indexes.size(), 2u);  // the primary side's reference is Jet's own
  EXPECT_EQ(customer_indexes[0]->Name(), u"PrimaryKey");
  EXPECT_EQ(customer_indexes[0]->Primary(), dbmodel::kTrue);
  EXPECT_EQ(customer_indexes[0]->Unique(), dbmodel::kTrue);
  EXPECT_EQ(customer_indexes[1]->Name(), u"会社名");
  EXPECT_EQ(customer_indexes[1]->Unique(), dbmodel::kTrue);
  EXPECT_EQ(customer_indexes[1]->IgnoreNulls(), dbmodel::kTrue);
  EXPECT_EQ(customer_indexes[1]->Required(), dbmodel::kFalse);
  auto key = customer_indexes[1]->Fields()->Item(0);
  EXPECT_EQ(key->Name(), u"会社名");
  EXPECT_EQ(key->Attributes(), 1);  // descending

  bool foreign_seen = false;
  for (const auto& index : Items(*Table(u"受注")->Indexes())) {
    if (index->Foreign() != dbmodel::kTrue) continue;
    foreign_seen = true;
    EXPECT_EQ(index->Primary(), dbmodel::kFalse);
    auto fields = index->Fields();
    ASSERT_EQ(fields->Count(), 1);
    EXPECT_EQ(fields->Item(0)->Name(), u"顧客ID");
  }
  EXPECT_TRUE(foreign_seen);
}

TEST_P(WrittenModelTest, Links) {
  auto link = Table(u"外部");
  EXPECT_EQ(link->Connect(), u";DATABASE=C:\\data\\外部.mdb");
  EXPECT_EQ(link->SourceTableName(), u"商品");
  EXPECT_EQ(link->RecordCount(), -1);
  EXPECT_EQ(link->Updatable(), dbmodel::kFalse);
  auto odbc = Table(u"SQL受注");
  EXPECT_EQ(odbc->Connect(), u"ODBC;DSN=sales;UID=u;PWD=p");
  EXPECT_EQ(odbc->SourceTableName(), u"dbo.Orders");
  auto protected_link = Table(u"保護");
  EXPECT_EQ(protected_link->Connect(), u"MS Access;PWD=geheim;DATABASE=C:\\data\\保護.mdb");
  EXPECT_EQ(protected_link->SourceTableName(), u"顧客");
  EXPECT_EQ(protected_link->Attributes(), 0x40000000);
}

TEST_P(WrittenModelTest, Relation) {
  auto relations = Items(*database_->Relations());
  ASSERT_EQ(relations.size(), 1u);
  EXPECT_EQ(relations[0]->Name(), u"顧客受注");
  EXPECT_EQ(relations[0]->Table(), u"顧客");
  EXPECT_EQ(relations[0]->ForeignTable(), u"受注");
  EXPECT_EQ(relations[0]->Attributes(), 256);
  auto field = relations[0]->Fields()->Item(0);
  EXPECT_EQ(field->Name(), u"顧客ID");
  EXPECT_EQ(field->ForeignName(), u"顧客ID");
}

TEST_P(WrittenModelTest, QueryDefsIncludingHiddenOnes) {
  auto queries = Items(*database_->QueryDefs());
  ASSERT_EQ(queries.size(), 4u);
  EXPECT_EQ(queries[0]->Name(), u"~sq_f顧客");  // punctuation first
  EXPECT_EQ(queries[0]->SQL(), u"SELECT 顧客.会社名\r\nFROM 顧客;\r\n");
  EXPECT_EQ(queries[1]->Name(), u"削除");
  EXPECT_EQ(queries[1]->Type(), 32);
  EXPECT_EQ(queries[1]->ReturnsRecords(), dbmodel::kFalse);
  EXPECT_EQ(queries[2]->Name(), u"直接");
  EXPECT_EQ(queries[2]->Type(), 112);
  EXPECT_EQ(queries[2]->Connect(), u"ODBC;DSN=sales");
  EXPECT_EQ(queries[2]->ODBCTimeout(), 30);
  EXPECT_EQ(queries[3]->Name(), u"顧客一覧");
  EXPECT_EQ(queries[3]->Type(), 0);
  EXPECT_EQ(queries[3]->ReturnsRecords(), dbmodel::kTrue);
  EXPECT_EQ(queries[3]->ODBCTimeout(), 60);
  EXPECT_EQ(queries[3]->DateCreated(), dbmodel::DateTime{45385});
  EXPECT_EQ(queries[3]->SQL(), u"SELECT 顧客.会社名\r\nFROM 顧客;\r\n");
}

INSTANTIATE_TEST_SUITE_P(Formats, WrittenModelTest,
                         testing::Values(FormatCase{"Jet3", jw::Format::kJet3, u"3.0", 34},
                                         FormatCase{"Jet4", jw::Format::kJet4, u"4.0", 34}),
                         [](const auto& info) { return info.param.label; });

TEST(WrittenReadOnlyTest, FileThatCannotBeWrittenIsNotUpdatable) {
  const ScratchFolder scratch("jetstruct-test", ScratchFolder::Reach::kEveryone);
  const fs::path path = scratch.path() / "readonly.mdb";
  jw::WriteDatabaseFile(Description(jw::Format::kJet4), path.string());
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // As a user the permissions bind (root writes every file).
  const std::string seen = ::jetstruct::testing_support::RunUnprivileged(scratch.path(), [&]() -> std::string {
    try {
      auto database = testing_support::Open(path);
      return "database " + std::to_string(database->Updatable()) + ", query " +
             std::to_string(database->QueryDefs()->Item(0)->Updatable());
    } catch (const base::Failure& failure) {
      return "failure " + std::to_string(failure.number());
    }
  });
  EXPECT_EQ(seen, "database " + std::to_string(dbmodel::kFalse) + ", query " +
                      std::to_string(dbmodel::kFalse));
}

TEST(WrittenPasswordTest, DatabasePasswordRefusesTheOpen) {
  jw::Database db = Description(jw::Format::kJet4);
  db.password = u"secret";
  const ScratchFolder scratch;
  const fs::path path = scratch.path() / "password.mdb";
  jw::WriteDatabaseFile(db, path.string());
  ExpectFailure([&] { testing_support::Open(path); }, 3031);
}

}  // namespace
}  // namespace jetstruct::dao
