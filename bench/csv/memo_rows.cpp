// Writes a database whose table T holds ROWS rows, each a Long key and a
// Memo of 1 MiB (letters that vary from row to row, so that no two values
// are alike):  memo_rows ROWS FILE
#include <cstdint>
#include <cstdlib>
#include <string>

#include "jetwrite/writer.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const long rows = std::strtol(argv[1], nullptr, 10);
  using jetstruct::jetwrite::ColumnType;
  using jetstruct::jetwrite::MakeColumn;
  jetstruct::jetwrite::Table table{
      .name = u"T", .columns = {MakeColumn(u"K", ColumnType::kLong), MakeColumn(u"M", ColumnType::kMemo)}};
  for (long r = 0; r < rows; ++r) {
    std::u16string memo(size_t{1} << 20, u'a');
    for (size_t i = 0; i < memo.size(); ++i) memo[i] = static_cast<char16_t>(u'a' + (i * 7 + r) % 26);
    table.rows.push_back({int64_t{r}, std::move(memo)});
  }
  jetstruct::jetwrite::Database db;
  db.tables = {std::move(table)};
  jetstruct::jetwrite::WriteDatabaseFile(db, argv[2]);
  return 0;
}
