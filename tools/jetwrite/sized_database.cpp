#include "jetwrite/sized_database.h"

#include <cstdio>
#include <string>

#include "base/failure_catalogue.h"

namespace jetstruct::jetwrite {
namespace {

std::u16string Numbered(const char* prefix, int32_t n, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%0*d", prefix, digits, static_cast<int>(n));
  return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

// The column types in turn, after the key; Decimal only where the format has it.
std::vector<ColumnType> ColumnTypes(Format format) {
  std::vector<ColumnType> types = {
      ColumnType::kText,     ColumnType::kLong,   ColumnType::kInteger, ColumnType::kDateTime,
      ColumnType::kCurrency, ColumnType::kDouble, ColumnType::kBoolean, ColumnType::kByte,
      ColumnType::kSingle,   ColumnType::kMemo,   ColumnType::kGuid,    ColumnType::kBinary,
      ColumnType::kOle};
  if (format == Format::kJet4) types.push_back(ColumnType::kDecimal);
  return types;
}

Value CellValue(ColumnType type, int32_t row, int32_t column) {
  const int64_t n = static_cast<int64_t>(row) * 31 + column;
  switch (type) {
    case ColumnType::kBoolean:
      return (n % 2) == 0;
    case ColumnType::kByte:
      return n % 256;
    case ColumnType::kInteger:
      return n % 30000;
    case ColumnType::kLong:
    case ColumnType::kDecimal:
      return n;
    case ColumnType::kCurrency:
      return n * 10000;
    case ColumnType::kSingle:
    case ColumnType::kDouble:
      return static_cast<double>(n) / 4;
    case ColumnType::kDateTime:
      return 45383.0 + static_cast<double>(n % 3650);
    case ColumnType::kText:
    case ColumnType::kMemo:
      return Numbered("value ", static_cast<int32_t>(n), 8);
    case ColumnType::kGuid: {
      std::string bytes(16, '\0');
      for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
      return Bytes{bytes};
    }
    case ColumnType::kBinary:
    case ColumnType::kOle:
      return Bytes{std::string(4, static_cast<char>('A' + n % 26))};
  }
  return std::monostate{};
}

}  // namespace

Database SizedDatabase(const DatabaseSize& size) {
  if (size.tables < 1 || size.columns < 3 || size.columns > 255 || size.rows < 0) {
    base::Raise(base::FailureKind::kUnwritableDescription,
                u"tables >= 1, columns 3 to 255, rows >= 0");
  }
  Database db;
  db.format = size.format;
  const std::vector<ColumnType> types = ColumnTypes(size.format);
  const int digits = size.tables >= 10000 ? 6 : 5;
  for (int32_t t = 0; t < size.tables; ++t) {
    Table table;
    table.name = Numbered("T", t, digits);
    Column key;
    key.name = u"ID";
    key.type = ColumnType::kLong;
    key.autoincrement = true;
    table.columns.push_back(key);
    for (int32_t c = 1; c < size.columns; ++c) {
      Column col;
      col.name = Numbered("F", c, 3);
      col.type = c == 1 ? ColumnType::kLong : types[(c - 2) % types.size()];
      col.size = col.type == ColumnType::kText ? 50 : col.type == ColumnType::kBinary ? 16 : 0;
      if (c % 7 == 3) col.properties = {MemoProperty(u"Description", u"column " + col.name, false)};
      table.columns.push_back(col);
    }
    Index second;
    second.name = u"F002";
    second.columns = {{table.columns[2].name, false}};
    table.indexes = {PrimaryKeyIndex({u"ID"}), second};
    for (int32_t r = 0; r < size.rows; ++r) {
      std::vector<Value> row;
      row.push_back(int64_t{r + 1});
      for (int32_t c = 1; c < size.columns; ++c) {
        row.push_back(c == 1 ? Value{int64_t{r + 1}} : CellValue(table.columns[c].type, r, c));
      }
      table.rows.push_back(std::move(row));
    }
    db.tables.push_back(std::move(table));
  }
  // A relationship from every odd table to the one before it (its F001 to
  // that table's key), and a query over every second table.
  const QueryType kinds[] = {QueryType::kSelect, QueryType::kCrosstab,  QueryType::kUpdate,
                             QueryType::kAppend, QueryType::kMakeTable, QueryType::kDelete,
                             QueryType::kUnion};
  for (int32_t t = 1; t < size.tables; t += 2) {
    const std::u16string& primary = db.tables[t - 1].name;
    const std::u16string& foreign = db.tables[t].name;
    Relationship r;
    r.name = primary + foreign;
    r.table = primary;
    r.foreign_table = foreign;
    r.columns = {{u"ID", u"F001"}};
    r.enforced = (t % 4) == 1;
    r.cascade_deletes = (t % 8) == 1;
    db.relationships.push_back(r);
  }
  for (int32_t t = 0; t < size.tables; t += 2) {
    const std::u16string& table = db.tables[t].name;
    const std::u16string column = u"[" + table + u"].[F002]";
    Query q;
    q.name = Numbered("Q", t, digits);
    q.type = kinds[(t / 2) % 7];
    q.tables = {{table, u"", u""}};
    switch (q.type) {
      case QueryType::kCrosstab:
        q.columns = {{u"Count(" + column + u")", u"n", u"", 0},
                     {u"[" + table + u"].[ID]", u"", u"", kCrosstabRowHeading},
                     {column, u"", u"", kCrosstabPivot}};
        q.group_by = {{u"[" + table + u"].[ID]", kCrosstabRowHeading}, {column, 0}};
        break;
      case QueryType::kUpdate:
        q.columns = {{u"0", u"", column, 0}};
        break;
      case QueryType::kAppend:
      case QueryType::kMakeTable:
        q.target = table + u"_copy";
        q.select_options = kSelectAllFields;
        break;
      case QueryType::kUnion:
        q.tables.clear();
        q.union_left = u"SELECT [ID] FROM [" + table + u"]";
        q.union_right = u"SELECT [ID] FROM [" + db.tables[0].name + u"]";
        break;
      default:
        q.columns = {{column, u"", u"", 0}};
        q.where = u"(((" + column + u")>0))";
        q.order_by = {{column, false}};
        break;
    }
    db.queries.push_back(q);
  }
  return db;
}

}  // namespace jetstruct::jetwrite
