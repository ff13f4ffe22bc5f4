// Rows of a table: the pages that hold them, the rows on a page, the values
// in a row, and long values (Memo, OLE) stored apart from their row.
#include <algorithm>
#include <optional>
#include <unordered_set>

#include "jet/internal/engine_internal.h"

namespace jetstruct::jet {
namespace {

// Data page (type 0x01; a long-value page is one with "LVAL" as its owner).
//
//   Jet3  Jet4  size  content
//   0x00  0x00  1     page type 0x01
//   0x04  0x04  4     owner: table definition page
//   0x08  0x0C  2     row count
//   0x0A  0x0E  2*n   row offsets: bits 0-12 the row's start in the page,
//                     0x4000 overflow (the row holds a row pointer to where
//                     it now lives), 0x8000 deleted
// Row i runs from its start to the start of row i-1 (row 0: to the page end).
// Jet moves a grown row once; a longer chain is damage.
constexpr size_t kMaxOverflowHops = 8;

// Where a row lies on its page, and its flags.
struct RowSlot {
  size_t start = 0;
  size_t length = 0;
  bool deleted = false;
  bool overflow = false;
};

// Finds row `row_number` on a data page of `count` rows. A deleted row
// comes back flagged and empty unless `through_pointer`: a row reached by a
// pointer (an overflow or a long value) is read whatever its flags say.
RowSlot SlotOf(const FormatTable& format, const ByteReader& reader, uint16_t count,
               uint32_t row_number, bool through_pointer) {
  reader.Check(row_number < count);
  uint16_t entry = reader.U16(format.data_row_table + 2 * size_t{row_number});
  const bool deleted = (entry & kRowDeleted) != 0;
  const bool overflow = (entry & kRowOverflow) != 0;
  if (deleted && !through_pointer) return RowSlot{0, 0, deleted, overflow};
  size_t start = entry & kRowStartMask;
  size_t end = row_number == 0
                   ? format.page_size
                   : reader.U16(format.data_row_table + 2 * size_t{row_number - 1}) & kRowStartMask;
  reader.Check(start >= format.data_row_table + 2 * size_t{count} && start < end &&
               end <= reader.size());
  return RowSlot{start, end - start, deleted, overflow};
}

// The same on a page not yet known to be a data page.
RowSlot LocateRow(const FormatTable& format, const ByteReader& reader, uint32_t row_number,
                  bool through_pointer) {
  reader.Check(reader.U8(0) == kDataPage);
  return SlotOf(format, reader, reader.U16(format.data_row_count), row_number, through_pointer);
}

// Follows overflow pointers from `row` (an overflow row's bytes) to the
// bytes its data now lives in, on the page `moved_to` then keeps alive.
ByteReader FollowOverflow(const State& state, ByteReader row, std::optional<Page>& moved_to) {
  for (size_t hops = 0;; ++hops) {
    row.Check(hops < kMaxOverflowHops);
    const RowLocation location = RowPointer(row.U32(0));
    Page page = state.pages->Read(location.page);
    RowSlot slot = LocateRow(*state.format, page.reader(), location.row, /*through_pointer=*/true);
    moved_to = std::move(page);
    row = moved_to->reader().Sub(slot.start, slot.length);
    if (!slot.overflow) return row;
  }
}

void AddMapBits(const State& state, const ByteReader& bitmap, uint64_t first_page,
                std::vector<uint32_t>& pages) {
  for (size_t i = 0; i < bitmap.size(); ++i) {
    uint8_t bits = bitmap.U8(i);
    for (int bit = 0; bits != 0 && bit < 8; ++bit) {
      if ((bits & (1 << bit)) == 0) continue;
      uint64_t page = first_page + i * 8 + static_cast<uint64_t>(bit);
      bitmap.Check(page < state.pages->page_count());
      pages.push_back(static_cast<uint32_t>(page));
    }
  }
}

// The pages a table owns, from its usage map, in ascending order: the
// pages that hold its rows.
//
// Usage map row, type 0 (inline): +0 type 0x00, +1 first page (4), +5 bitmap.
// Type 1 (indirect): +0 type 0x01, +1 pages (4 each, 0 unused) of type 0x05
// whose bitmaps, from byte 4 on, each cover (page size - 4) * 8 pages.
// Bit b of byte i marks page first + 8 i + b.
std::vector<uint32_t> TablePages(const State& state, const TableDefinition& table) {
  RowBytes row = ReadRowBytes(state, RowPointer(table.usage_map));
  ByteReader map = row.reader();
  std::vector<uint32_t> pages;
  uint8_t type = map.U8(0);
  if (type == 0) {
    AddMapBits(state, map.From(5), map.U32(1), pages);
  } else {
    map.Check(type == 1);
    uint64_t pages_per_map = (state.format->page_size - 4) * 8;
    std::unordered_set<uint32_t> seen;
    for (size_t k = 0; 1 + 4 * (k + 1) <= map.size(); ++k) {
      uint32_t map_page = map.U32(1 + 4 * k);
      if (map_page == 0) continue;
      map.Check(seen.insert(map_page).second);
      Page page = state.pages->Read(map_page);
      page.reader().Check(page.reader().U8(0) == kUsageMapPage);
      AddMapBits(state, page.reader().From(4), k * pages_per_map, pages);
    }
  }
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  return pages;
}

// Jet 1/2 data page (type 6; offsets in format.h):
//
//   0x00  2    page type 6
//   0x04  4    owning table id (its header page)
//   0x08  2    row count
//   0x0C  4    next page of the table's chain, 0 at its end
//   0x14  2*n  row entries: bits 0-10 the row's start in the page; bits
//              12-13 what it holds: 1 a row, 2 a 4-byte pointer (row u8,
//              page u24) to where the row now lives, 3 that moved row
//              (reached through its pointer only), 0 nothing (deleted)
// A row begins with its u16 length; a pointer is 4 bytes.
struct Jet2Slot {
  uint16_t kind = 0;  // kJet2Row*, or 0
  size_t start = 0;
  size_t length = 0;
};

Jet2Slot Jet2SlotOf(const ByteReader& page, uint32_t row_number) {
  const uint16_t count = page.U16(kJet2DataRowCount);
  page.Check(row_number < count);
  const uint16_t entry = page.U16(kJet2DataRowTable + 2 * size_t{row_number});
  const uint16_t kind = entry & kJet2RowKindMask;
  if (kind == 0) return {};
  const size_t start = entry & kJet2RowStartMask;
  page.Check(start >= kJet2DataRowTable + 2 * size_t{count});
  const size_t length = kind == kJet2RowPointer ? 4 : page.U16(start);
  page.Check(length >= kJet2RowFixedArea || kind == kJet2RowPointer);
  page.Require(start, length);
  return {kind, start, length};
}

// A page of the table `owner` (a data page of its chain).
Page Jet2DataPage(const State& state, uint32_t number, uint32_t owner) {
  Page page = state.pages->Read(number);
  const ByteReader& reader = page.reader();
  reader.Check(reader.U16(0) == kJet2DataPage && reader.U32(kJet2DataOwner) == owner);
  return page;
}

// The row a Jet 1/2 row pointer (row | page << 8) leads to on a page of
// `owner`, with the kind it must have; `page` then keeps it alive.
ByteReader Jet2RowAt(const State& state, uint32_t pointer, uint32_t owner, uint16_t kind,
                     std::optional<Page>& page) {
  const RowLocation location = RowPointer(pointer);
  page = Jet2DataPage(state, location.page, owner);
  const ByteReader& reader = page->reader();
  const Jet2Slot slot = Jet2SlotOf(reader, location.row);
  reader.Check(slot.kind == kind);
  return reader.Sub(slot.start, slot.length);
}

// Every data page of a Jet 1/2 table, in chain order, each visited once:
// the chain starts on the table's header page (type 5).
template <typename VisitPage>
void ForEachJet2Page(const State& state, uint32_t table, VisitPage visit) {
  Page header = state.pages->Read(table);
  header.reader().Check(header.reader().U16(0) == kJet2TableHeaderPage);
  std::unordered_set<uint32_t> seen;
  for (uint32_t number = header.reader().U32(kJet2TableFirstPage); number != 0;) {
    header.reader().Check(seen.insert(number).second);
    Page page = Jet2DataPage(state, number, table);
    visit(page);
    number = page.reader().U32(kJet2DataNextPage);
  }
}

}  // namespace

// Row layout (offsets from the row's start; n = row length, m = null mask
// length = (columns in the row + 7) / 8):
//
//   Jet 3                              Jet 4
//   0     1  columns in the row        0        2  columns in the row
//   1     fixed-length area            2        fixed-length area
//   ...   variable-length data         ...      variable-length data
//   n-m-2-j-v  1 each  offsets of the  n-m-4-2i 2  offset of variable
//         variable columns, reversed,           column i; entry v is the
//         entry v the data's end                data's end
//   n-m-2-j.. j bytes jump table       n-m-2    2  variable column count v
//   n-m-1 1  variable column count v
//   n-m   m  null mask                 n-m      m  null mask
//
// Jet 1/2 rows (format.h) follow Jet 3's from their end, with three
// differences: they begin with 0 u16 length, 2 u8 fixed-column count, 3 u8
// variable-column count, the fixed-length area from 4; the null mask covers
// the fixed-length columns only (m from the fixed-column count), its last
// byte first; the jump table lies between the mask and the variable column
// count (n-m-j.. j bytes, then the count at n-m-j-1), as the long rows of
// the real files show (their Long columns fall on whole values only so),
// a dummy last entry holding the count.
//
// Null mask bit k (byte k/8, bit k%8) is column number k: 1 has a value, 0
// is Null; a Boolean's value is its bit. Jet 3 offsets are one byte; the
// jump table (j = (n-1)/256 entries, the last possibly a dummy) lists, per
// 256-byte step, the first variable column past it.

// The null mask at the end of a row, with the row's column count: checked
// against the row once, then read in place.
class NullMask {
 public:
  NullMask(const FormatTable& format, const ByteReader& row)
      : columns_(row.Unsigned(format.row_column_count_at, format.row_column_count_size)),
        start_(MaskStart(format, row, (columns_ + 7) / 8)),
        mask_(row.From(start_)),
        last_byte_first_(format.row_mask_fixed_only) {}

  // Where the mask starts: the end of what comes before it.
  size_t start() const { return start_; }
  // Whether column number `number` has a value (a Boolean's value).
  bool Has(uint16_t number) const {
    if (number >= columns_) return false;
    const size_t byte = last_byte_first_ ? mask_.size() - 1 - number / 8 : number / 8;
    return (mask_.U8(byte) >> (number % 8) & 1) != 0;
  }

 private:
  static size_t MaskStart(const FormatTable& format, const ByteReader& row, size_t size) {
    row.Check(format.row_fixed_area + size <= row.size());
    return row.size() - size;
  }

  size_t columns_;
  size_t start_;
  ByteReader mask_;  // a byte for each 8 columns in the row
  bool last_byte_first_;  // Jet 1/2: columns 0-7 in the mask's last byte
};

// The variable-length offset table before a row's null mask: its count and
// every entry up to the count checked against the row once, then read in
// place. Where the format steps one-byte offsets with a jump table (rows of
// 256 bytes and more), the stepped offsets are worked out here, in order,
// into `stepped` (scratch space reused from row to row).
class VariableOffsets {
 public:
  VariableOffsets(const FormatTable& format, const ByteReader& row, size_t mask_start,
                  std::vector<size_t>& stepped)
      : width_(format.row_variable_offset_size), offsets_(row) {
    const size_t count_size = format.row_variable_count_size;
    size_t jumps = format.row_jump_table ? (row.size() - 1) / 256 : 0;
    // Read back from the mask: the count, then the jump table (Jet 1/2:
    // the jump table, then the count); then the offsets.
    const size_t count_after = format.row_jumps_next_to_mask ? jumps : 0;
    row.Check(mask_start >= format.row_fixed_area + count_size + count_after);
    const size_t count_at = mask_start - count_after - count_size;
    count_ = row.Unsigned(count_at, count_size);
    const size_t jumps_end = format.row_jumps_next_to_mask ? mask_start : count_at;
    const size_t jumps_before = format.row_jumps_next_to_mask ? 0 : jumps;
    row.Check(count_at >= jumps_before + width_ * (count_ + 1));
    const size_t table_end = count_at - jumps_before;
    const size_t table_start = table_end - width_ * (count_ + 1);
    offsets_ = row.Sub(table_start, table_end - table_start);
    if (table_start < jumps * 256) --jumps;  // the last jump entry is a dummy
    if (jumps == 0) return;
    size_t jumps_used = 0;
    stepped.resize(count_ + 1);
    for (size_t i = 0; i <= count_; ++i) {
      while (jumps_used < jumps && row.U8(jumps_end - 1 - jumps_used) == i) ++jumps_used;
      stepped[i] = InPlace(i) + 256 * jumps_used;
    }
    stepped_ = &stepped;
  }

  // Variable columns the row holds offsets for.
  size_t count() const { return count_; }
  // Offset `i` (0 to count()): where variable column i starts; offset
  // count() is the end of the variable-length data.
  size_t operator[](size_t i) const { return stepped_ ? (*stepped_)[i] : InPlace(i); }

 private:
  // Entries run backwards from the table's end.
  size_t InPlace(size_t i) const { return offsets_.Unsigned((count_ - i) * width_, width_); }

  size_t width_;
  size_t count_ = 0;
  ByteReader offsets_;  // entry count() first, entry 0 last
  const std::vector<size_t>* stepped_ = nullptr;
};

// One row's bytes, validated: the null mask is checked when the row is
// taken, the variable-length offset table on the first variable column
// asked for (a row read for its fixed columns alone never needs it). Each
// field is then read in place through the row's reader.
class CheckedRow {
 public:
  // `stepped` is scratch space, reused from row to row.
  CheckedRow(const State& state, const TableDefinition& table, const ByteReader& row,
             std::vector<size_t>& stepped)
      : state_(state),
        format_(*state.format),
        row_(row),
        mask_(format_, row_),
        has_variable_columns_(table.variable_columns > 0),
        stepped_(stepped) {}

  const State& state() const { return state_; }

  // Whether the row holds a value for the column (a Boolean's value).
  bool HasValue(const Column& column) const { return mask_.Has(column.number); }

  // The stored bytes of the column's value (not a Boolean's), or nullopt
  // when the value is Null.
  std::optional<ByteReader> Field(const Column& column) const {
    if (column.fixed()) {
      if (!HasValue(column)) return std::nullopt;
      return row_.Sub(format_.row_fixed_area + column.fixed_offset, column.length);
    }
    // Jet 1/2's mask says nothing of a variable-length column: no bytes is Null.
    if (!format_.row_mask_fixed_only && !HasValue(column)) return std::nullopt;
    if (!has_variable_columns_) return std::nullopt;
    const VariableOffsets& offsets = Offsets();
    if (column.variable_index >= offsets.count()) return std::nullopt;
    size_t start = offsets[column.variable_index];
    size_t end = offsets[column.variable_index + size_t{1}];
    row_.Check(start <= end);
    if (start == end && format_.row_mask_fixed_only) return std::nullopt;
    return row_.Sub(start, end - start);
  }

 private:
  // Once a row, so kept out of line: the reads that use it stay small.
  [[gnu::noinline]] const VariableOffsets& Offsets() const {
    if (!offsets_) offsets_.emplace(format_, row_, mask_.start(), stepped_);
    return *offsets_;
  }

  const State& state_;
  const FormatTable& format_;
  const ByteReader& row_;
  NullMask mask_;
  bool has_variable_columns_;
  std::vector<size_t>& stepped_;
  mutable std::optional<VariableOffsets> offsets_;
};

namespace {

// Bytes a fixed-size value of `type` needs, 0 for types of any length.
size_t FixedSize(uint8_t type) {
  switch (type) {
    case kTypeByte: return 1;
    case kTypeInteger: return 2;
    case kTypeLong: case kTypeSingle: case kTypeComplex: return 4;
    case kTypeCurrency: case kTypeDouble: case kTypeDateTime: case kTypeBigInt: return 8;
    case kTypeGuid: return 16;
    case kTypeNumeric: return 17;
    default: return 0;
  }
}

bool IsIntegerType(uint8_t type) {
  return type == kTypeByte || type == kTypeInteger || type == kTypeLong || type == kTypeComplex;
}

// The value of an integer type (IsIntegerType).
int32_t IntegerOf(uint8_t type, const ByteReader& data) {
  switch (type) {
    case kTypeByte: return int32_t{data.U8(0)};
    case kTypeInteger: return int32_t{data.I16(0)};
    default: return data.I32(0);
  }
}

// Whether DecodeValue gives a value of `type` as Bytes.
bool HeldAsBytes(uint8_t type) {
  switch (type) {
    case kTypeBoolean: case kTypeByte: case kTypeInteger: case kTypeLong: case kTypeCurrency:
    case kTypeSingle: case kTypeDouble: case kTypeDateTime: case kTypeText: case kTypeMemo:
    case kTypeGuid: case kTypeNumeric: case kTypeComplex: case kTypeBigInt:
      return false;
    default:
      return true;
  }
}

bool IsCalculated(const Column& column) {
  return (column.extra_flags & kColumnCalculated) == kColumnCalculated;
}

bool IsLongValueType(uint8_t type) { return type == kTypeMemo || type == kTypeOle; }

// A calculated column's stored result (ACE), of the type its Column gives
// (the model gives it the column's ResultType), wrapped; a Memo's wrapped
// result is the content of its long value:
//   +0   16  unknown
//   +16  4   length of the result
//   +20      the result, as a column of its type holds it
constexpr size_t kCalculatedLengthAt = 16;
constexpr size_t kCalculatedResultAt = 20;

ByteReader Unwrapped(const ByteReader& wrapped) {
  return wrapped.Sub(kCalculatedResultAt, wrapped.U32(kCalculatedLengthAt));
}

// A calculated column's field, unwrapped for a type kept in the row. A
// calculated result of no bytes is Null where the type has a size (a
// text's is "").
std::optional<ByteReader> CalculatedField(const CheckedRow& row, const Column& column) {
  std::optional<ByteReader> field = row.Field(column);
  if (!field || IsLongValueType(column.type)) return field;
  ByteReader result = Unwrapped(*field);
  if (result.size() == 0 && column.type != kTypeText) return std::nullopt;
  return result;
}

// The bytes of the column's value in the row: the stored bytes, unwrapped
// for a calculated column.
[[gnu::always_inline]] inline std::optional<ByteReader> ValueField(const CheckedRow& row,
                                                                   const Column& column) {
  if (IsCalculated(column)) return CalculatedField(row, column);
  return row.Field(column);
}

// A calculated Decimal's result is an OLE DECIMAL, its scale its own:
//   +0  2  14 (VT_DECIMAL)
//   +2  1  scale
//   +3  1  sign: 0x80 negative
//   +4  4  the magnitude's high 32 bits
//   +8  8  its low 64 bits
// given back with the magnitude laid out as a stored Decimal's.
constexpr uint8_t kMaxDecimalScale = 28;
DecimalValue CalculatedDecimal(const ByteReader& result) {
  result.Require(0, 16);
  DecimalValue decimal;
  decimal.scale = result.U8(2);
  result.Check(decimal.scale <= kMaxDecimalScale);
  decimal.negative = (result.U8(3) & 0x80) != 0;
  // Stored Decimal: four little-endian 32-bit words, the most significant first.
  const uint32_t words[4] = {0, result.U32(4), result.U32(12), result.U32(8)};
  for (size_t w = 0; w < 4; ++w) {
    for (size_t b = 0; b < 4; ++b) decimal.magnitude[4 * w + b] = static_cast<uint8_t>(words[w] >> (8 * b));
  }
  return decimal;
}

// The bytes of a long value whose field `field` is, unwrapped for a
// calculated column; `value` keeps them alive.
std::span<const uint8_t> LongValueBytes(const State& state, const Column& column,
                                        const ByteReader& field, std::optional<LongValue>& value) {
  value.emplace(ReadLongValue(state, field));
  if (!IsCalculated(column)) return value->bytes();
  const ByteReader wrapped(value->bytes(), state.name);
  const ByteReader result = Unwrapped(wrapped);
  return result.Bytes(0, result.size());
}

}  // namespace

Value DecodeValue(const State& state, uint8_t type, const ByteReader& data,
                  LongValues long_values, uint8_t scale) {
  data.Require(0, FixedSize(type));
  auto all = [&] { return data.Bytes(0, data.size()); };
  switch (type) {
    case kTypeByte: case kTypeInteger: case kTypeLong: case kTypeComplex:
      return IntegerOf(type, data);
    case kTypeCurrency: return CurrencyValue{data.I64(0)};
    case kTypeSingle: return data.F32(0);
    case kTypeDouble: return data.F64(0);
    case kTypeDateTime: return DateValue{data.F64(0)};
    case kTypeBigInt: return data.I64(0);
    case kTypeGuid: {
      GuidValue guid;
      std::ranges::copy(data.Bytes(0, 16), guid.bytes.begin());
      return guid;
    }
    case kTypeNumeric: {
      DecimalValue decimal;
      decimal.negative = (data.U8(0) & 0x80) != 0;
      std::ranges::copy(data.Bytes(1, 16), decimal.magnitude.begin());
      decimal.scale = scale;
      return decimal;
    }
    case kTypeText: return state.text->Decode(all());
    case kTypeMemo:
      if (long_values == LongValues::kInline) return state.text->Decode(all());
      return state.text->Decode(ReadLongValue(state, data).bytes());
    case kTypeOle:
      if (long_values == LongValues::kInRow) {
        LongValue value = ReadLongValue(state, data);
        return Bytes(value.bytes().begin(), value.bytes().end());
      }
      [[fallthrough]];
    default: {
      auto bytes = all();
      return Bytes(bytes.begin(), bytes.end());
    }
  }
}

Value RowView::Get(size_t k) const {
  const Column* column = columns_[k];
  if (!column) return Null{};
  if (column->type == kTypeBoolean && !IsCalculated(*column)) return row_.HasValue(*column);
  std::optional<ByteReader> field = ValueField(row_, *column);
  if (!field) return Null{};
  if (column->type == kTypeBoolean) return field->U8(0) != 0;
  if (IsCalculated(*column) && column->type == kTypeNumeric) return CalculatedDecimal(*field);
  if (IsCalculated(*column) && IsLongValueType(column->type)) {
    std::optional<LongValue> value;
    const ByteReader result(LongValueBytes(row_.state(), *column, *field, value), row_.state().name);
    return DecodeValue(row_.state(), column->type, result, LongValues::kInline, column->scale);
  }
  return DecodeValue(row_.state(), column->type, *field, LongValues::kInRow, column->scale);
}

std::optional<int32_t> RowView::Integer(size_t k) const {
  const Column* column = columns_[k];
  if (!column) return std::nullopt;
  if (column->type == kTypeBoolean && !IsCalculated(*column)) return row_.HasValue(*column) ? 1 : 0;
  if (!IsIntegerType(column->type)) return std::nullopt;
  std::optional<ByteReader> field = ValueField(row_, *column);
  if (!field) return std::nullopt;
  return IntegerOf(column->type, *field);
}

std::optional<double> RowView::Date(size_t k) const {
  const Column* column = columns_[k];
  if (!column || column->type != kTypeDateTime) return std::nullopt;
  std::optional<ByteReader> field = ValueField(row_, *column);
  if (!field) return std::nullopt;
  return field->F64(0);
}

bool RowView::TextInto(size_t k, std::u16string& out) const {
  const Column* column = columns_[k];
  if (!column || (column->type != kTypeText && column->type != kTypeMemo)) return false;
  std::optional<ByteReader> field = ValueField(row_, *column);
  if (!field) return false;
  const State& state = row_.state();
  if (column->type == kTypeText) {
    state.text->DecodeInto(field->Bytes(0, field->size()), out);
  } else if (!IsCalculated(*column)) {
    state.text->DecodeInto(ReadLongValue(state, *field).bytes(), out);
  } else {
    std::optional<LongValue> value;
    state.text->DecodeInto(LongValueBytes(state, *column, *field, value), out);
  }
  return true;
}

bool RowView::BytesInto(size_t k, Bytes& out) const {
  const Column* column = columns_[k];
  if (!column || !HeldAsBytes(column->type)) return false;
  std::optional<ByteReader> field = ValueField(row_, *column);
  if (!field) return false;
  auto assign = [&out](std::span<const uint8_t> bytes) {
    out.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  if (column->type == kTypeOle && !IsCalculated(*column)) {
    assign(ReadLongValue(row_.state(), *field).bytes());
  } else if (column->type == kTypeOle) {
    std::optional<LongValue> value;
    assign(LongValueBytes(row_.state(), *column, *field, value));
  } else {
    assign(field->Bytes(0, field->size()));
  }
  return true;
}

std::optional<std::span<const uint8_t>> RowView::InRowBytes(size_t k) const {
  const Column* column = columns_[k];
  if (!column || column->type == kTypeOle || !HeldAsBytes(column->type)) return std::nullopt;
  std::optional<ByteReader> field = ValueField(row_, *column);
  if (!field) return std::nullopt;
  return field->Bytes(0, field->size());
}

RowBytes ReadRowBytes(const State& state, RowLocation location) {
  Page page = state.pages->Read(location.page);
  RowSlot slot = LocateRow(*state.format, page.reader(), location.row, /*through_pointer=*/true);
  return RowBytes{std::move(page), slot.start, slot.length, slot.deleted, slot.overflow};
}

void VisitRows(const State& state, const TableDefinition& table,
               std::span<const std::u16string_view> column_names, const RowVisitor& visit) {
  std::vector<const Column*> wanted;
  wanted.reserve(column_names.size());
  for (std::u16string_view name : column_names) {
    auto position = table.FindColumn(name);
    wanted.push_back(position ? &table.columns[*position] : nullptr);
  }
  std::vector<size_t> stepped;
  if (state.format->rows_chained) {
    ForEachJet2Page(state, table.page, [&](const Page& page) {
      const ByteReader& reader = page.reader();
      const uint16_t count = reader.U16(kJet2DataRowCount);
      for (uint32_t i = 0; i < count; ++i) {
        const Jet2Slot slot = Jet2SlotOf(reader, i);
        if (slot.kind != kJet2RowLive && slot.kind != kJet2RowPointer) continue;
        std::optional<Page> moved_to;
        ByteReader bytes = reader.Sub(slot.start, slot.length);
        if (slot.kind == kJet2RowPointer) {
          bytes = Jet2RowAt(state, bytes.U32(0), table.page, kJet2RowMoved, moved_to);
        }
        CheckedRow checked(state, table, bytes, stepped);
        visit(RowView(checked, wanted));
      }
    });
    return;
  }
  for (uint32_t number : TablePages(state, table)) {
    Page page = state.pages->Read(number);
    const ByteReader& reader = page.reader();
    // Every page of a usage map is a data page of its table: so in every
    // table of every real file read (1555 tables in 93 files, Jet 3 to
    // ACE). Another page there, zeroed or another table's, is damage: to
    // skip it would drop its rows from the page without a word.
    reader.Check(reader.U8(0) == kDataPage && reader.U32(4) == table.page);
    uint16_t count = reader.U16(state.format->data_row_count);
    for (uint32_t i = 0; i < count; ++i) {
      RowSlot slot = SlotOf(*state.format, reader, count, i, /*through_pointer=*/false);
      if (slot.deleted) continue;
      std::optional<Page> moved_to;
      ByteReader bytes = reader.Sub(slot.start, slot.length);
      if (slot.overflow) bytes = FollowOverflow(state, bytes, moved_to);
      CheckedRow checked(state, table, bytes, stepped);
      visit(RowView(checked, wanted));
    }
  }
}

std::vector<Row> DecodeRows(const State& state, const TableDefinition& table,
                            std::span<const std::u16string_view> column_names) {
  std::vector<Row> rows;
  // The stored count, as far as it is plausible.
  rows.reserve(std::min<size_t>(table.row_count, 4096));
  VisitRows(state, table, column_names, [&](const RowView& row) {
    std::vector<Value>& values = rows.emplace_back().values;
    values.reserve(column_names.size());
    for (size_t k = 0; k < column_names.size(); ++k) values.push_back(row.Get(k));
  });
  return rows;
}

// Long value field (12 bytes in the row):
//   +0  4  length (bits 0-29) and kind (bits 30-31): 0x80000000 the value
//          follows at +12; 0x40000000 it is the whole row +4 points to;
//          0 it is a chain of rows, each a 4-byte pointer to the next row
//          (0 at the end) and then a piece of the value
//   +4  4  row pointer (kinds 0x40000000 and 0)
//   +8  4  unused
LongValue ReadLongValue(const State& state, const ByteReader& field) {
  if (state.format->rows_chained) return ReadJet2LongValue(state, field);
  uint32_t head = field.U32(0);
  size_t length = head & kLongValueLengthMask;
  uint32_t kind = head & kLongValueKindMask;
  if (kind == kLongValueInline) return LongValue(std::nullopt, field.Bytes(12, length));
  uint32_t pointer = field.U32(4);
  if (kind == kLongValueOneRow) {
    RowBytes row = ReadRowBytes(state, RowPointer(pointer));
    auto bytes = row.reader().Bytes(0, length);
    return LongValue(std::move(row.page), bytes);
  }
  field.Check(kind == 0 &&
              length <= uint64_t{state.pages->page_count()} * state.pages->page_size());
  Bytes value;
  std::unordered_set<uint32_t> seen;
  while (value.size() < length) {
    field.Check(pointer != 0 && seen.insert(pointer).second);
    RowBytes row = ReadRowBytes(state, RowPointer(pointer));
    ByteReader piece = row.reader();
    pointer = piece.U32(0);
    size_t take = std::min(length - value.size(), piece.size() - 4);
    auto bytes = piece.Bytes(4, take);
    value.append(bytes.begin(), bytes.end());
  }
  return LongValue(std::move(value));
}

// Jet 1/2 long value field (format.h): kJet2LongValueInline (4 bytes) and
// the value; or, in 14 bytes,
//   +0  4  length
//   +4  4  row pointer (row | page << 8) to the first long-value row
//   +8  6  unknown
// Long-value rows, on data pages of the long-value store (table 2):
//   +0  2  row length
//   +2  4  row pointer to the row of the next piece, 0 for none
//   +6  4  unknown (the same in every row of one value)
//   +10    a piece of the value
LongValue ReadJet2LongValue(const State& state, const ByteReader& field) {
  if ((field.U32(0) & kJet2LongValueInline) != 0) {
    return LongValue(std::nullopt, field.Bytes(4, field.size() - 4));
  }
  field.Check(field.size() == kJet2LongValueReferenceSize);
  const size_t length = field.U32(0);
  field.Check(length <= uint64_t{state.pages->page_count()} * state.pages->page_size());
  Bytes value;
  std::unordered_set<uint32_t> seen;
  uint32_t pointer = field.U32(4);
  while (value.size() < length) {
    field.Check(pointer != 0 && seen.insert(pointer).second);
    std::optional<Page> page;
    const ByteReader row = Jet2RowAt(state, pointer, kJet2LongValueStore, kJet2RowLive, page);
    row.Check(row.size() >= kJet2LongValuePiece);
    const ByteReader piece = row.From(kJet2LongValuePiece);
    auto bytes = piece.Bytes(0, std::min(length - value.size(), piece.size()));
    value.append(bytes.begin(), bytes.end());
    pointer = row.U32(kJet2LongValueNext);
  }
  return LongValue(std::move(value));
}

}  // namespace jetstruct::jet
