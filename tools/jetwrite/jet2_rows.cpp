// Jet 1/2 rows: a description's rows encoded and placed on their table's
// chain of data pages.
#include <algorithm>

#include "jetwrite/internal/jet2_writer.h"

namespace jetstruct::jetwrite {

// Null leaves no trace but a clear mask bit or an empty variable slot. The row is laid out as
// head, fixed data, variable data, offsets, jump table and mask.
std::string Jet2Writer::EncodeRow(const Jet2TablePlan& plan, const std::vector<Value>& values) {
  const Table& table = *plan.table;
  if (values.size() != plan.columns.size()) {
    Reject(u"a row of " + table.name + u" has the wrong number of values");
  }
  const TextEncoder text = [this](std::u16string_view value, bool) { return codec_.Encode(value); };
  std::string fixed(plan.fixed_bytes, '\0');
  std::string mask((plan.fixed_count + 7) / 8, '\0');
  std::vector<std::string> variable(plan.variable_count);
  for (size_t position = 0; position < values.size(); ++position) {
    const Jet2ColumnPlan& column = plan.columns[position];
    const Cell cell = CellOf(table.columns[position], column.size, table.name, values[position], text);
    if (std::holds_alternative<NullCell>(cell)) continue;
    const bool* bit = std::get_if<bool>(&cell);
    // Mask bytes run backwards: with 11 fixed columns the mask has 2 bytes, and slot 9 is bit 1 of
    // the first. A Boolean's bit is its value, so False and Null are stored alike.
    if (column.fixed && (!bit || *bit)) {
      mask[mask.size() - 1 - column.slot / 8] |= static_cast<char>(1 << (column.slot % 8));
    }
    if (bit) continue;
    const uint8_t type = static_cast<uint8_t>(column.type);
    std::string stored;
    if (const int64_t* integer = std::get_if<int64_t>(&cell)) {
      stored = IntegerBytes(type, *integer);
    } else if (const double* floating = std::get_if<double>(&cell)) {
      stored = FloatingBytes(type, *floating);
    } else if (const LongValueCell* long_value = std::get_if<LongValueCell>(&cell)) {
      // In Access 2 an OLE value goes to the long-value store whatever its size.
      const bool in_row = long_value->bytes.size() <= kInRowLongValue &&
                          !(access2_ && column.type == ColumnType::kOle);
      if (in_row) {
        Put32(stored, jet::kJet2LongValueInline);
        stored += long_value->bytes;
      } else {
        stored = long_values_.Reference(long_value->bytes);
      }
    } else {
      stored = std::get<std::string>(cell);
    }
    if (column.fixed) {
      fixed.replace(column.offset - kRowHead, stored.size(), stored);
    } else {
      variable[column.slot] = std::move(stored);
    }
  }
  // Trailing empty slots are dropped, inner ones kept: with slots 0 and 2 of 5 filled, used is 3
  // and slot 1 has equal start and end offsets.
  size_t used = variable.size();
  while (used > 0 && variable[used - 1].empty()) --used;
  std::string row;
  Put16(row, 0);
  Put8(row, static_cast<uint32_t>(plan.fixed_count));
  Put8(row, static_cast<uint32_t>(used));
  row += fixed;
  std::vector<size_t> offsets;
  for (size_t slot = 0; slot < used; ++slot) {
    offsets.push_back(row.size());
    row += variable[slot];
  }
  offsets.push_back(row.size());
  // Last offset first, and only the low bytes; JumpTable receives the full offsets to account for
  // what is cut off.
  for (size_t k = offsets.size(); k-- > 0;) Put8(row, static_cast<uint32_t>(offsets[k] & 0xFF));
  Put8(row, static_cast<uint32_t>(used));
  row += JumpTable(offsets, offsets.size() + 1 + mask.size(), static_cast<uint8_t>(used));
  row += mask;
  if (row.size() > kMaxRow) Reject(u"a row of " + table.name + u" is longer than 2000 bytes");
  // The length is known only now, so it replaces the 0 put at the start.
  Set16(row, 0, static_cast<uint32_t>(row.size()));
  return row;
}

// The rows, each deleted row after the row of its position; a moved row
// is left as a pointer, the row itself on a page of moved rows at the end
// of the chain.
void Jet2Writer::WriteRows(Jet2TablePlan& plan) {
  const Table& table = *plan.table;
  Jet2DataPages rows(pages_, plan.id);
  Jet2DataPages moved(pages_, plan.id);
  for (size_t position : table.moved_rows) {
    if (position >= table.rows.size()) Reject(u"a moved row of " + table.name + u" is not one of its rows");
  }
  // One row and three deleted ones come out as the row, then the three deleted.
  for (size_t i = 0; i < table.rows.size() || i < table.deleted_rows.size(); ++i) {
    if (i < table.rows.size()) {
      const std::string row = EncodeRow(plan, table.rows[i]);
      if (std::find(table.moved_rows.begin(), table.moved_rows.end(), i) != table.moved_rows.end()) {
        std::string pointer;
        // The moved row is added first because the pointer left in its place is what that call
        // returns.
        Put32(pointer, moved.Add(row, jet::kJet2RowMoved));
        rows.Add(pointer, jet::kJet2RowPointer);
      } else {
        rows.Add(row, jet::kJet2RowLive);
      }
    }
    if (i < table.deleted_rows.size()) rows.Add(EncodeRow(plan, table.deleted_rows[i]), 0);
  }
  // Must precede pages(), so that the table's header also counts the pages of moved rows.
  rows.Append(moved);
  plan.data_pages = rows.pages();
  // Deleted rows don't count, and a moved row counts once despite its pointer.
  plan.row_count = static_cast<uint32_t>(table.rows.size());
}

}  // namespace jetstruct::jetwrite
