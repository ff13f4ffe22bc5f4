// Rows: data pages, the encoding of a row (fixed-length area, variable-
// length data and its offsets, null mask), and a description's rows as
// cells.
#include <algorithm>
#include <climits>
#include <cstring>
#include <set>

#include "jetwrite/internal/bytes.h"
#include "jetwrite/internal/writer_state.h"

namespace jetstruct::jetwrite {

// Data page (type 0x01), beside the reader's fields:
//   0      1  page type 0x01
//   1      1  0x01
//   2      2  free space
//   4      4  owner: the table's first definition page ("LVAL" on long-value pages)
//   8      4  Jet 4 only: write stamp, 0
// Rows fill the page from its end, each entry of the offset table the
// row's start and its flags.
uint32_t RowPages::Add(std::string_view row, uint16_t flags) {
  if (row.size() > Capacity(format_)) Reject(u"a row is longer than a page holds");
  if (page_ == 0 || rows_ == 255 || row.size() + 2 > Free()) Open(0);
  std::string& page = store_[page_];
  top_ -= row.size();
  std::memcpy(page.data() + top_, row.data(), row.size());
  Set16(page, format_.data_row_table + 2 * rows_, static_cast<uint32_t>(top_) | flags);
  ++rows_;
  Set16(page, format_.data_row_count, rows_);
  Set16(page, 2, static_cast<uint32_t>(Free()));
  return RowPointer(page_, rows_ - 1);
}

void RowPages::Open(uint32_t page) {
  page_ = page ? page : store_.Allocate();
  pages_.push_back(page_);
  std::string& bytes = store_[page_];
  bytes[0] = static_cast<char>(jet::kDataPage);
  bytes[1] = 0x01;
  Set32(bytes, 4, owner_ == 0 ? page_ : owner_);
  rows_ = 0;
  top_ = format_.page_size;
  Set16(bytes, 2, static_cast<uint32_t>(Free()));
}

// Row i runs from its start to the start of row i - 1 (row 0: to the end).
void OverwriteRow(PageStore& store, const jet::FormatTable& format, uint32_t pointer,
                  std::string_view row) {
  std::string& page = store[pointer >> 8];
  const size_t number = pointer & 0xFF;
  const size_t entry = format.data_row_table + 2 * number;
  const size_t start = Get16(page, entry) & jet::kRowStartMask;
  const size_t end = number == 0 ? page.size() : Get16(page, entry - 2) & jet::kRowStartMask;
  if (end - start != row.size()) Reject(u"a row is replaced by one of another length");
  std::memcpy(page.data() + start, row.data(), row.size());
}

// A deleted row carries both flags, as rows Access deleted are found.
void TableRows::AddDeleted(std::string_view row) {
  rows_.Add(row, jet::kRowDeleted | jet::kRowOverflow);
}

// The moved row is flagged deleted where it now lives, so that a scan of
// its page passes it; it is reached through the pointer alone.
void TableRows::AddMoved(std::string_view row) {
  std::string pointer;
  Put32(pointer, moved_.Add(row, jet::kRowDeleted));
  rows_.Add(pointer, jet::kRowOverflow);
}

std::vector<uint32_t> TableRows::pages() const {
  std::vector<uint32_t> pages = rows_.pages();
  pages.insert(pages.end(), moved_.pages().begin(), moved_.pages().end());
  return pages;
}

std::string IntegerBytes(uint8_t type, int64_t value) {
  std::string bytes;
  switch (type) {
    case jet::kTypeByte:
      Put8(bytes, static_cast<uint32_t>(value));
      break;
    case jet::kTypeInteger:
      Put16(bytes, static_cast<uint32_t>(value));
      break;
    case jet::kTypeLong:
    case jet::kTypeComplex:
      Put32(bytes, static_cast<uint32_t>(value));
      break;
    case jet::kTypeCurrency:
    case jet::kTypeBigInt:
      Put64(bytes, static_cast<uint64_t>(value));
      break;
    case jet::kTypeNumeric: {
      // Sign byte (0x80 negative), then the 96-bit magnitude as four
      // 32-bit words, most significant first, each little-endian.
      const uint64_t magnitude =
          value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
      Put8(bytes, value < 0 ? 0x80 : 0);
      Put32(bytes, 0);
      Put32(bytes, 0);
      Put32(bytes, static_cast<uint32_t>(magnitude >> 32));
      Put32(bytes, static_cast<uint32_t>(magnitude));
      break;
    }
    default:
      Reject(u"an integer for a column or property of another type");
  }
  return bytes;
}

std::string FloatingBytes(uint8_t type, double value) {
  std::string bytes;
  if (type == jet::kTypeSingle) {
    const float single = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &single, sizeof bits);
    Put32(bytes, bits);
  } else if (type == jet::kTypeDouble || type == jet::kTypeDateTime) {
    PutDouble(bytes, value);
  } else {
    Reject(u"a floating value for a column or property of another type");
  }
  return bytes;
}

// The table has (row length - 1) / 256 entries, the row's length counting
// the entries themselves.
std::string JumpTable(const std::vector<size_t>& offsets, size_t tail, uint8_t dummy) {
  const size_t data_end = offsets.back();
  const size_t length = data_end + tail;
  size_t jumps = 0;
  while ((length + jumps - 1) / 256 != jumps) jumps = (length + jumps - 1) / 256;
  const size_t jumps_needed = data_end / 256;
  if (jumps < jumps_needed || jumps > jumps_needed + 1) Reject(u"a row cannot be laid out");
  std::string table;
  if (jumps > jumps_needed) Put8(table, dummy);
  for (size_t jump = jumps_needed; jump-- > 0;) {
    size_t first = 0;
    while (offsets[first] < (jump + 1) * 256) ++first;
    Put8(table, static_cast<uint32_t>(first));
  }
  return table;
}

namespace {

// The stored bytes of a value other than Null and a Yes/No bit.
std::string StoredValue(const jet::FormatTable& format, const ColumnEntry& column,
                        const Cell& cell, RowPages& long_values) {
  if (const int64_t* integer = std::get_if<int64_t>(&cell)) {
    return IntegerBytes(column.type, *integer);
  }
  if (const double* floating = std::get_if<double>(&cell)) {
    return FloatingBytes(column.type, *floating);
  }
  if (const LongValueCell* long_value = std::get_if<LongValueCell>(&cell)) {
    return LongValueField(format, *long_value, long_values);
  }
  return std::get<std::string>(cell);
}

// The offsets of the variable-length values from the row's start, the
// first value's last, preceded by the end of the data; then the count of
// variable values. Jet 4 offsets take two bytes each. Jet 3 offsets take
// one; for a row longer than 256 bytes a jump table (JumpTable), stored
// before the count, steps them; its dummy entry is 0xFF.
std::string VariableOffsetTable(const jet::FormatTable& format, const std::vector<size_t>& offsets,
                                size_t null_mask_size) {
  const size_t variable_count = offsets.size() - 1;
  std::string table;
  if (!format.row_jump_table) {
    for (size_t k = offsets.size(); k-- > 0;) Put16(table, static_cast<uint32_t>(offsets[k]));
    Put16(table, static_cast<uint32_t>(variable_count));
    return table;
  }
  for (size_t k = offsets.size(); k-- > 0;) Put8(table, static_cast<uint32_t>(offsets[k] & 0xFF));
  table += JumpTable(offsets, offsets.size() + 1 + null_mask_size, 0xFF);
  Put8(table, static_cast<uint32_t>(variable_count));
  return table;
}

}  // namespace

size_t FixedAreaSize(const std::vector<ColumnEntry>& columns, size_t count) {
  size_t size = 0;
  for (size_t i = 0; i < count; ++i) {
    const ColumnEntry& column = columns[i];
    if (column.fixed() && column.type != jet::kTypeBoolean) {
      size = std::max<size_t>(size, column.fixed_offset + column.length);
    }
  }
  return size;
}

// Row:
//   the column count (1 byte on Jet 3, 2 on Jet 4), the fixed-length area,
//   the variable-length values; then backwards from the end the null mask
//   (a bit per column number, 1 = not Null; a Yes/No column's value), and
//   before it the variable-length offsets (VariableOffsetTable), which a
//   table without variable-length columns leaves out.
std::string EncodeRow(const jet::FormatTable& format, const std::vector<ColumnEntry>& columns,
                      const RowCells& cells, RowPages& long_values) {
  const size_t count = cells.size();
  if (count > columns.size()) Reject(u"a row has more values than its table has columns");
  std::string fixed_area(FixedAreaSize(columns, count), '\0');
  std::string null_mask((count + 7) / 8, '\0');
  size_t variable_count = 0;
  for (size_t i = 0; i < count; ++i) variable_count += columns[i].fixed() ? 0 : 1;
  std::vector<std::string> variable_values(variable_count);
  for (size_t i = 0; i < count; ++i) {
    const ColumnEntry& column = columns[i];
    const Cell& cell = cells[i];
    if (std::holds_alternative<NullCell>(cell)) continue;
    const bool* bit = std::get_if<bool>(&cell);
    if (!bit || *bit) null_mask[column.number / 8] |= static_cast<char>(1 << (column.number % 8));
    if (bit) continue;
    std::string value = StoredValue(format, column, cell, long_values);
    if (column.fixed()) {
      if (value.size() > column.length) Reject(u"a value is longer than its fixed column");
      fixed_area.replace(column.fixed_offset, value.size(), value);
    } else {
      if (column.variable_index >= variable_count) Reject(u"a variable-length slot past those of the row");
      variable_values[column.variable_index] = std::move(value);
    }
  }
  std::string row;
  if (format.row_column_count_size == 1) {
    Put8(row, static_cast<uint32_t>(count));
  } else {
    Put16(row, static_cast<uint32_t>(count));
  }
  row += fixed_area;
  std::vector<size_t> offsets;
  for (const std::string& value : variable_values) {
    offsets.push_back(row.size());
    row += value;
  }
  offsets.push_back(row.size());
  const bool table_has_variable_columns = std::any_of(
      columns.begin(), columns.end(), [](const ColumnEntry& column) { return !column.fixed(); });
  if (table_has_variable_columns) row += VariableOffsetTable(format, offsets, null_mask.size());
  return row + null_mask;
}

void Image::AddRows(uint32_t tdef_page, const std::vector<RowCells>& rows,
                    const std::vector<bool>& deleted, const std::vector<bool>& moved) {
  AddedTable& table = Table(tdef_page);
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string row = EncodeRow(format(), table.columns, rows[i], long_values_);
    if (i < moved.size() && moved[i]) {
      table.rows.AddMoved(row);
    } else if (i < deleted.size() && deleted[i]) {
      table.rows.AddDeleted(row);
    } else {
      table.rows.AddLive(row);
    }
  }
  OverwriteRow(pages_, format(), table.usage_map,
               UsageMap(table.rows.pages(), layout_.usage_bitmap));
}

// ---- A description's rows ----

// Jet 4 text of a compressed column is stored compressed when every
// character fits a byte (0x01 to 0xFF) and that is shorter; other text, as
// all Jet 3 text, is stored as it is.
std::string Writer::TextValue(std::u16string_view text, bool compressed) const {
  const bool fits = text.size() > 2 && std::all_of(text.begin(), text.end(), [](char16_t c) {
                      return c != 0 && c <= 0xFF;
                    });
  if (db_.format == Format::kJet3 || !compressed || !fits) return codec_.Encode(text);
  return Compressed(text);
}

Cell CellOf(const Column& column, size_t length, std::u16string_view table, const Value& value,
            const TextEncoder& text_of) {
  auto mismatch = [&] {
    Reject(u"a value does not suit column " + column.name + u" of " + std::u16string(table));
  };
  if (std::holds_alternative<std::monostate>(value)) return NullCell{};
  const int64_t* integer = std::get_if<int64_t>(&value);
  const double* floating = std::get_if<double>(&value);
  const std::u16string* text = std::get_if<std::u16string>(&value);
  const Bytes* binary = std::get_if<Bytes>(&value);
  auto within = [&](int64_t low, int64_t high) {
    if (!integer || *integer < low || *integer > high) mismatch();
    return *integer;
  };
  std::string stored;
  switch (column.type) {
    case ColumnType::kBoolean:
      if (!std::holds_alternative<bool>(value)) mismatch();
      return std::get<bool>(value);
    case ColumnType::kByte:
      return within(0, 255);
    case ColumnType::kInteger:
      return within(-32768, 32767);
    case ColumnType::kLong:
      return within(INT32_MIN, INT32_MAX);
    case ColumnType::kCurrency:
    case ColumnType::kDecimal:
      return within(INT64_MIN, INT64_MAX);
    case ColumnType::kSingle:
    case ColumnType::kDouble:
    case ColumnType::kDateTime:
      if (!floating) mismatch();
      return *floating;
    case ColumnType::kGuid:
      if (!binary || binary->data.size() != 16) mismatch();
      stored = binary->data;
      break;
    case ColumnType::kMemo:
      if (!text) mismatch();
      return LongValueCell{text_of(*text, column.compressed)};
    case ColumnType::kOle:
      if (!binary) mismatch();
      return LongValueCell{binary->data};
    case ColumnType::kText:
      if (!text) mismatch();
      stored = text_of(*text, column.compressed);
      break;
    case ColumnType::kBinary:
      if (!binary) mismatch();
      stored = binary->data;
      break;
  }
  if (stored.size() > length) {
    Reject(u"a value is longer than column " + column.name + u" of " + std::u16string(table));
  }
  return stored;
}

std::string Writer::EncodeRowOf(const TablePlan& plan, const std::vector<Value>& row) {
  if (row.size() != plan.columns.size()) {
    Reject(u"a row of " + plan.table->name + u" has the wrong number of values");
  }
  const TextEncoder text = [this](std::u16string_view value, bool compressed) {
    return TextValue(value, compressed);
  };
  RowCells cells;
  for (size_t position = 0; position < row.size(); ++position) {
    cells.push_back(CellOf(plan.table->columns[position], plan.columns[position].length,
                           plan.table->name, row[position], text));
  }
  PlaceLongValues(plan, cells);
  return EncodeRow(layout_.table, plan.columns, cells, image_.long_values());
}

// The rows, each deleted row after the row of its position.
void Writer::WriteRows(TablePlan& plan) {
  const Table& table = *plan.table;
  TableRows rows(image_.pages(), layout_.table, plan.page());
  const std::set<size_t> moved(table.moved_rows.begin(), table.moved_rows.end());
  if (!moved.empty() && *moved.rbegin() >= table.rows.size()) {
    Reject(u"a moved row of " + table.name + u" is not one of its rows");
  }
  for (size_t i = 0; i < table.rows.size() || i < table.deleted_rows.size(); ++i) {
    if (i < table.rows.size()) {
      const std::string row = EncodeRowOf(plan, table.rows[i]);
      if (moved.count(i)) {
        rows.AddMoved(row);
      } else {
        rows.AddLive(row);
      }
    }
    if (i < table.deleted_rows.size()) rows.AddDeleted(EncodeRowOf(plan, table.deleted_rows[i]));
  }
  plan.data_pages = rows.pages();
  CountDistinctKeys(plan);
}

}  // namespace jetstruct::jetwrite
