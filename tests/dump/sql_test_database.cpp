// sql_test_database FILE: writes the database the SQL script tests load
// where no fixture has what they need: a two-column relation that cascades
// updates and deletes, names with Japanese, blanks, punctuation and quotes,
// every plain type with its defaults, Required fields, a descending index,
// a relation Access does not enforce, a linked table, and a query whose
// text holds "*/" and lines that start with "--".
#include <cstdio>

#include "base/failure.h"
#include "jetwrite/writer.h"

namespace jw = jetstruct::jetwrite;

namespace {

jw::Column WithDefault(jw::Column column, std::u16string value) {
  column.properties.push_back(jw::TextProperty(u"DefaultValue", std::move(value)));
  return column;
}

jw::Column Required(jw::Column column) {
  column.properties.push_back(jw::BoolProperty(u"Required", true));
  return column;
}

jw::Database TestDatabase() {
  jw::Database db;
  db.format = jw::Format::kJet4;
  jw::Table parent;
  parent.name = u"受注 \"見出し\"";
  jw::Column amount = jw::MakeColumn(u"Amount", jw::ColumnType::kDecimal);
  amount.precision = 12;
  amount.scale = 3;
  parent.columns = {
      jw::MakeColumn(u"Code", jw::ColumnType::kText, 10),
      jw::MakeColumn(u"Nr", jw::ColumnType::kLong),
      Required(jw::MakeColumn(u"名前 (it's)", jw::ColumnType::kText, 40)),
      WithDefault(jw::MakeColumn(u"Price", jw::ColumnType::kCurrency), u"1.5"),
      amount,
      WithDefault(jw::MakeColumn(u"When", jw::ColumnType::kDateTime), u"Now()"),
      WithDefault(jw::MakeColumn(u"Day", jw::ColumnType::kDateTime), u"=Date()"),
      WithDefault(jw::MakeColumn(u"Done", jw::ColumnType::kBoolean), u"Yes"),
      WithDefault(jw::MakeColumn(u"Note", jw::ColumnType::kMemo), u"\"say \"\"hi\"\"\""),
      WithDefault(jw::MakeColumn(u"Odd", jw::ColumnType::kLong), u"DLookUp(\"x\", \"y\")"),
      jw::MakeColumn(u"Small", jw::ColumnType::kInteger),
      jw::MakeColumn(u"Tiny", jw::ColumnType::kByte),
      jw::MakeColumn(u"Ratio", jw::ColumnType::kSingle),
      jw::MakeColumn(u"Big", jw::ColumnType::kDouble),
      jw::MakeColumn(u"Id", jw::ColumnType::kGuid),
      jw::MakeColumn(u"Raw", jw::ColumnType::kBinary, 16),
      jw::MakeColumn(u"Picture", jw::ColumnType::kOle),
  };
  parent.indexes = {jw::PrimaryKeyIndex({u"Code", u"Nr"})};
  jw::Index by_name{.name = u"By name, newest", .columns = {{u"名前 (it's)", false}, {u"When", true}}};
  jw::Index unique_id{.name = u"Id", .columns = {{u"Id", false}}, .unique = true, .ignore_nulls = true};
  parent.indexes.push_back(by_name);
  parent.indexes.push_back(unique_id);

  jw::Table child;
  child.name = u"Order-Lines";
  jw::Column line = jw::MakeColumn(u"Line", jw::ColumnType::kLong);
  line.autoincrement = true;
  child.columns = {line, jw::MakeColumn(u"Code", jw::ColumnType::kText, 10),
                   jw::MakeColumn(u"Nr", jw::ColumnType::kLong), jw::MakeColumn(u"Qty", jw::ColumnType::kInteger)};
  child.indexes = {jw::PrimaryKeyIndex({u"Line"})};

  jw::Table loose;
  loose.name = u"Loose";
  loose.columns = {jw::MakeColumn(u"Code", jw::ColumnType::kText, 10)};

  db.tables = {parent, child, loose};
  db.relationships = {
      {.name = u"OrdersLines", .table = parent.name, .foreign_table = child.name,
       .columns = {{u"Code", u"Code"}, {u"Nr", u"Nr"}}, .cascade_updates = true, .cascade_deletes = true},
      {.name = u"OrdersLoose", .table = parent.name, .foreign_table = loose.name,
       .columns = {{u"Code", u"Code"}}, .enforced = false},
  };
  jw::LinkedTable link{.name = u"Remote", .kind = jw::LinkedTable::Kind::kOdbc,
                       .connect = u"DSN=sales;UID=clerk;PWD=secret;", .foreign_name = u"dbo.Remote",
                       .saved_password = true};
  db.linked_tables = {link};
  jw::Query query{.name = u"Pass */ through", .type = jw::QueryType::kPassThrough,
                  .connect = u"ODBC;DSN=sales;",
                  .sql = u"SELECT 1 /* a */\r\n-- DROP TABLE x;\r\n*/ COMMIT;\rSELECT 2"};
  db.queries = {query};
  return db;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sql_test_database FILE\n");
    return 2;
  }
  try {
    jw::WriteDatabaseFile(TestDatabase(), argv[1]);
  } catch (const jetstruct::base::Failure&) {
    std::fprintf(stderr, "sql_test_database: the database could not be written\n");
    return 1;
  }
  return 0;
}
