// sql_test_database FILE: writes the database the SQL script tests load
// where no fixture has what they need: a two-column relation that cascades
// updates and deletes, with rows (a child's text key in another case than
// its parent's), names with Japanese, blanks, punctuation and quotes, every
// plain type with its defaults, Required fields, a descending index, a
// relation Access does not enforce, one the rows break, a linked table, a
// query whose text holds "*/" and lines that start with "--", and a table
// of the values hardest to write: line ends, NUL, quotes, backslashes, tabs,
// the least and greatest numbers, a Null of every type, a 3 MB memo and
// OLE object.
#include <cstdint>
#include <cstdio>

#include "base/failure.h"
#include "jetwrite/writer.h"

namespace jw = jetstruct::jetwrite;

namespace {

// Works on its own copy of the column and returns it, so calls can be nested inside a column list.
// `value` is the text of an expression, such as Now() or a quoted string, not a finished value.
jw::Column WithDefault(jw::Column column, std::u16string value) {
  column.properties.push_back(jw::TextProperty(u"DefaultValue", std::move(value)));
  return column;
}

// Like WithDefault, but stores a yes/no property; the column's type and size stay as they were.
jw::Column Required(jw::Column column) {
  column.properties.push_back(jw::BoolProperty(u"Required", true));
  return column;
}

// 3 * 1,048,576 = 3,145,728. It counts characters for the memo and bytes for the OLE object.
constexpr size_t kLongValue = size_t{3} << 20;

// Each row lists its values in the order of `table.columns`, fifteen to a row, so a column added
// or moved here means changing every row. The C++ type goes with the column: bool for Flag,
// int64_t for the whole numbers, Currency and Decimal, double for Single, Double and dates, and
// Bytes for OLE, binary and GUID.
jw::Table AwkwardValues() {
  jw::Table table;
  table.name = u"Awkward";
  jw::Column id = jw::MakeColumn(u"Id", jw::ColumnType::kLong);
  // The rows still give every Id themselves, 1 to 5.
  id.autoincrement = true;
  jw::Column amount = jw::MakeColumn(u"Amount", jw::ColumnType::kDecimal);
  amount.precision = 28;
  amount.scale = 4;
  table.columns = {id,
                   jw::MakeColumn(u"Flag", jw::ColumnType::kBoolean),
                   jw::MakeColumn(u"B", jw::ColumnType::kByte),
                   jw::MakeColumn(u"I", jw::ColumnType::kInteger),
                   jw::MakeColumn(u"L", jw::ColumnType::kLong),
                   jw::MakeColumn(u"C", jw::ColumnType::kCurrency),
                   amount,
                   jw::MakeColumn(u"S", jw::ColumnType::kSingle),
                   jw::MakeColumn(u"D", jw::ColumnType::kDouble),
                   jw::MakeColumn(u"T", jw::ColumnType::kDateTime),
                   jw::MakeColumn(u"Txt", jw::ColumnType::kText, 255),
                   jw::MakeColumn(u"M", jw::ColumnType::kMemo),
                   jw::MakeColumn(u"O", jw::ColumnType::kOle),
                   jw::MakeColumn(u"Bin", jw::ColumnType::kBinary, 16),
                   jw::MakeColumn(u"G", jw::ColumnType::kGuid)};
  table.indexes = {jw::PrimaryKeyIndex({u"Id"})};
  std::string guid;
  // Gives the bytes 00, 11, 22 up to FF (15 * 17 = 255). All sixteen differ, so a GUID written
  // with its bytes in another order shows.
  for (int i = 0; i < 16; ++i) guid += static_cast<char>(i * 17);
  std::string long_bytes(kLongValue, '\0');
  // 7 is odd, so i * 7 cut to a byte runs through all 256 values before it repeats: the object
  // holds every byte, NUL and line ends included.
  for (size_t i = 0; i < long_bytes.size(); ++i) long_bytes[i] = static_cast<char>(i * 7);
  const jw::Value none;
  using std::u16string;
  // Rows 1 and 2 hold the extremes, row 3 is Null but for Id and Flag, and rows 4 and 5 hold small
  // traps. 1.5 + 1.0 / 86400000 is noon and one millisecond. -0.0 equals 0.0 in a comparison, so
  // only its sign tells them apart. Bytes with a NUL are given a length, as they would otherwise
  // end there.
  table.rows = {
      {int64_t{1}, false, int64_t{0}, int64_t{-32768}, int64_t{INT32_MIN}, int64_t{INT64_MIN},
       int64_t{-999999999999999999}, -3.4028234663852886e38, -1.7976931348623157e308, -657434.0,
       u"CR LF\r\nlone CR\rLF\ntab\tend", u16string(u"NUL\0in the middle", 18),
       jw::Bytes{""}, jw::Bytes{std::string("\x00\xff", 2)}, jw::Bytes{guid}},
      {int64_t{2}, true, int64_t{255}, int64_t{32767}, int64_t{INT32_MAX}, int64_t{INT64_MAX},
       int64_t{999999999999999999}, 1.401298464324817e-45, 4.9406564584124654e-324, 2958465.99998843,
       u"it's \"quoted\", \\back\\slash\\, \\N, \\.", u16string(kLongValue, u'm'),
       jw::Bytes{long_bytes}, jw::Bytes{""}, jw::Bytes{std::string(16, '\xff')}},
      {int64_t{3}, false, none, none, none, none, none, none, none, none, none, none, none, none, none},
      {int64_t{4}, true, int64_t{1}, int64_t{-1}, int64_t{-1}, int64_t{-1234}, int64_t{1}, 0.1, 0.1,
       1.5 + 1.0 / 86400000, u"\\.", u"", jw::Bytes{"\r\n"}, jw::Bytes{"\\"}, none},
      {int64_t{5}, false, int64_t{2}, int64_t{2}, int64_t{2}, int64_t{50000}, int64_t{-5}, -0.0, -0.0,
       -1.25, u"日本語 ｶﾅ ＡＢＣ", u"\r\n\r\n", none, none, none},
  };
  return table;
}

// The parent table comes first because the relationships below take its name and its two key
// columns, Code and Nr.
jw::Database TestDatabase() {
  jw::Database db;
  db.format = jw::Format::kJet4;
  jw::Table parent;
  parent.name = u"受注 \"見出し\"";
  jw::Column amount = jw::MakeColumn(u"Amount", jw::ColumnType::kDecimal);
  amount.precision = 12;
  amount.scale = 3;
  // The defaults range from a plain number through functions, with and without a leading "=", to a
  // quoted text with doubled quotes, which reads as say "hi", and a DLookUp call that looks into
  // another table.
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
  // The flag beside each column marks it as descending: names run upward and, within one name, the
  // latest When comes first.
  jw::Index by_name{.name = u"By name, newest", .columns = {{u"名前 (it's)", false}, {u"When", true}}};
  // Both parent rows leave Id Null; ignoring Nulls keeps them from counting as duplicates in this
  // unique index.
  jw::Index unique_id{.name = u"Id", .columns = {{u"Id", false}}, .unique = true, .ignore_nulls = true};
  parent.indexes.push_back(by_name);
  parent.indexes.push_back(unique_id);
  const jw::Value none;
  // The second row is Null in Price, When and Day, which have defaults. A script that left those
  // columns out of its insert would get the defaults instead of Null.
  parent.rows = {
      {u"A", int64_t{1}, u"x", int64_t{15000}, int64_t{-123456789}, 45000.25, 45000.0, true, u"n", none,
       int64_t{-2}, int64_t{7}, 0.5, 1.0 / 3, none, none, none},
      {u"A", int64_t{2}, u"y", none, none, none, none, false, none, none, none, none, none, none, none, none,
       none},
  };

  jw::Table child;
  child.name = u"Order-Lines";
  jw::Column line = jw::MakeColumn(u"Line", jw::ColumnType::kLong);
  line.autoincrement = true;
  child.columns = {line, jw::MakeColumn(u"Code", jw::ColumnType::kText, 10),
                   jw::MakeColumn(u"Nr", jw::ColumnType::kLong), jw::MakeColumn(u"Qty", jw::ColumnType::kInteger)};
  child.indexes = {jw::PrimaryKeyIndex({u"Line"})};
  // The second line refers to parent ("A", 2) as "a": Jet compares text without regard to case,
  // but a database that tells case apart would refuse the row as having no parent.
  child.rows = {{int64_t{1}, u"A", int64_t{1}, int64_t{5}}, {int64_t{2}, u"a", int64_t{2}, int64_t{6}}};

  jw::Table loose;
  loose.name = u"Loose";
  loose.columns = {jw::MakeColumn(u"Code", jw::ColumnType::kText, 10)};

  // No parent has this code, which is allowed because OrdersLoose is not enforced.
  loose.rows = {{u"nobody"}};

  // Enforced, though a row refers to no parent: Access keeps such rows
  // when the rule came after them.
  jw::Table orphans;
  orphans.name = u"Orphans";
  orphans.columns = {jw::MakeColumn(u"Code", jw::ColumnType::kText, 10), jw::MakeColumn(u"Nr", jw::ColumnType::kLong)};
  // Only the first row has a parent, ("A", 1), again in another case. ("Z", 9) has none, and the
  // last has a Null in half of its key.
  orphans.rows = {{u"a", int64_t{1}}, {u"Z", int64_t{9}}, {u"Z", none}};

  // The tables are copied here, so a later change to `parent` or the others would not reach the
  // database.
  db.tables = {parent, child, loose, orphans, AwkwardValues()};
  // OrdersLoose uses Code alone, half of the parent's key, and Code is not unique there: both
  // parent rows have "A".
  db.relationships = {
      {.name = u"OrdersLines", .table = parent.name, .foreign_table = child.name,
       .columns = {{u"Code", u"Code"}, {u"Nr", u"Nr"}}, .cascade_updates = true, .cascade_deletes = true},
      {.name = u"OrdersLoose", .table = parent.name, .foreign_table = loose.name,
       .columns = {{u"Code", u"Code"}}, .enforced = false},
      {.name = u"OrdersOrphans", .table = parent.name, .foreign_table = orphans.name,
       .columns = {{u"Code", u"Code"}, {u"Nr", u"Nr"}}},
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

// Exits with 2 for a wrong number of arguments, 1 when the database cannot be written and 0 on
// success, so the caller can tell them apart.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sql_test_database FILE\n");
    return 2;
  }
  try {
    // The database is built inside the try as well, so a Failure raised while building it ends
    // with the same message and status 1.
    jw::WriteDatabaseFile(TestDatabase(), argv[1]);
  } catch (const jetstruct::base::Failure&) {
    std::fprintf(stderr, "sql_test_database: the database could not be written\n");
    return 1;
  }
  return 0;
}
