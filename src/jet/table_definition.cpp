// Table definitions: the definition's header, then runs of fixed-size
// entries (index statistics, columns, real indexes, logical indexes) and
// the name lists after the columns and the logical indexes. Each entry kind
// has its decoder, with its layout written down above it; the offsets come
// from the format table.
#include <algorithm>
#include <span>
#include <type_traits>

#include "jet/internal/engine_internal.h"
#include "jet/same_name.h"

namespace jetstruct::jet {
namespace {

constexpr uint8_t kTableDefinitionPage = 0x02;
// A definition longer than this many pages is taken as damage: 255 columns
// with the longest names and every index fit in far fewer.
constexpr size_t kMaxDefinitionPages = 64;
constexpr uint16_t kUnusedKeySlot = 0xFFFF;

// The pages of one definition joined: the first page whole, each further
// page without its 8-byte header.
std::vector<uint8_t> JoinDefinitionPages(const State& state, uint32_t first_page) {
  std::vector<uint8_t> joined;
  std::vector<uint32_t> seen;  // a few pages at most
  uint32_t number = first_page;
  while (number != 0) {
    if (std::find(seen.begin(), seen.end(), number) != seen.end() ||
        seen.size() == kMaxDefinitionPages) {
      base::Raise(base::FailureKind::kCorruptDatabase, state.name);
    }
    seen.push_back(number);
    Page page = state.pages->Read(number);
    const ByteReader& reader = page.reader();
    reader.Check(reader.U8(0) == kTableDefinitionPage);
    auto bytes = reader.Bytes(0, reader.size());
    if (joined.empty()) joined.reserve(bytes.size());
    joined.insert(joined.end(), bytes.begin() + (joined.empty() ? 0 : 8), bytes.end());
    number = reader.U32(4);
  }
  return joined;
}

// A run of `count` entries of `entry_size` bytes in the definition, from
// `offset` on, which moves past it. The count comes from the file: the run
// is checked to lie inside the definition before anything is made for it.
class EntryRun {
 public:
  EntryRun(const ByteReader& definition, size_t& offset, uint64_t count, size_t entry_size)
      : run_(definition.Sub(offset, CheckedLength(definition, count, entry_size))),
        count_(static_cast<size_t>(count)),
        entry_size_(entry_size) {
    offset += run_.size();
  }

  ByteReader operator[](size_t i) const { return run_.Sub(i * entry_size_, entry_size_); }

  // `decode(entry, i)` of every entry, in stored order.
  template <typename DecodeEntry>
  auto Decode(DecodeEntry decode) const {
    std::vector<std::invoke_result_t<DecodeEntry, const ByteReader&, size_t>> decoded;
    decoded.reserve(count_);
    for (size_t i = 0; i < count_; ++i) decoded.push_back(decode((*this)[i], i));
    return decoded;
  }

 private:
  static size_t CheckedLength(const ByteReader& definition, uint64_t count, size_t entry_size) {
    definition.Check(count <= definition.size() / entry_size);
    return static_cast<size_t>(count) * entry_size;
  }

  ByteReader run_;
  size_t count_;
  size_t entry_size_;
};

// Name list: one name for each entry of the run before it, in its order.
//
//   Jet3  Jet4  size   content
//   +0    +0    1 / 2  length in bytes
//   +1    +2    ...    the name: code-page text / UCS-2, compressed or not
template <typename Named>
void ReadNames(const State& state, const ByteReader& definition, size_t& offset,
               std::vector<Named>& entries) {
  const size_t length_size = state.format->name_length_size;
  for (Named& entry : entries) {
    const size_t length = definition.Unsigned(offset, length_size);
    offset += length_size;
    entry.name = state.text->Decode(definition.Bytes(offset, length));
    offset += length;
  }
}

// Column entry (18 bytes in Jet 3, 25 in Jet 4):
//
//   Jet3  Jet4  size  content
//   +0    +0    1     type
//   +1    +5    2     column number (position in the row data)
//   +3    +7    2     slot in the variable-length offset table
//   +5    +9    2     column id
//   +9    +11   2     sort order (LCID), but not on a Decimal (nor Jet 4 complex) column
//   +11   +11   1     Decimal: precision
//   +12   +12   1     Decimal: scale
//   --    +11   4     ACE complex column (type 0x12): its ComplexID in MSysComplexColumns
//   --    +14   1     sort order version
//   +11   --    2     Text and Memo: code page
//   +13   +15   1     flags
//   --    +16   1     extra flags
//   +14   +21   2     offset in the fixed-length area
//   +16   +23   2     length in bytes
Column DecodeColumn(const FormatTable& format, const ByteReader& entry) {
  Column column;
  column.type = entry.U8(format.column_type);
  column.number = entry.U16(format.column_number);
  column.variable_index = entry.U16(format.column_variable_index);
  column.id = entry.U16(format.column_id);
  column.flags = entry.U8(format.column_flags);
  if (format.column_extra_flags != 0) column.extra_flags = entry.U8(format.column_extra_flags);
  column.fixed_offset = entry.U16(format.column_fixed_offset);
  column.length = entry.U16(format.column_length);
  if (column.type == kTypeNumeric) {
    column.precision = entry.U8(format.column_precision);
    column.scale = entry.U8(format.column_scale);
  } else if (column.type == kTypeComplex && format.column_complex_id != 0) {
    column.complex_id = entry.U32(format.column_complex_id);
  } else {
    column.sort_order = entry.U16(format.column_sort_order);
    if (format.column_sort_order_version != 0) {
      column.sort_order_version = entry.U8(format.column_sort_order_version);
    }
    if (format.column_code_page != 0 && (column.type == kTypeText || column.type == kTypeMemo)) {
      column.code_page = entry.U16(format.column_code_page);
    }
  }
  return column;
}

// Real index definition (39 bytes in Jet 3, 52 in Jet 4), and its entry in
// the statistics before the columns (8 / 12 bytes):
//
//   Jet3  Jet4  size  content
//   +0    +4    30    10 key slots: column number 2 (0xFFFF unused), order 1 (0x01 ascending)
//   +34   +38   4     first index page
//   +38   +46   1     flags
//   statistics entry:
//   +4    +4    4     unique entry count
//
// Every key names a column of the table.
RealIndex DecodeRealIndex(const FormatTable& format, const ByteReader& entry,
                          const ByteReader& statistics, std::span<const Column> columns) {
  RealIndex index;
  for (size_t slot = 0; slot < kMaxIndexKeys; ++slot) {
    const size_t key = format.real_index_keys + slot * 3;
    const uint16_t number = entry.U16(key);
    if (number == kUnusedKeySlot) continue;
    entry.Check(std::ranges::any_of(columns, [&](const Column& c) { return c.number == number; }));
    index.keys.push_back({number, entry.U8(key + 2) != 0});
  }
  index.first_page = entry.U32(format.real_index_first_page);
  index.flags = entry.U8(format.real_index_flags);
  index.unique_entry_count = statistics.U32(format.real_index_unique_count);
  return index;
}

// Logical index entry (20 bytes in Jet 3, 28 in Jet 4):
//
//   Jet3  Jet4  size  content
//   +0    +4    4     index number
//   +4    +8    4     real index it uses (one of the table's)
//   +8    +12   1     related table type
//   +9    +13   4     related index number, -1 if none
//   +13   +17   4     related table definition page
//   +17   +21   1     cascade updates
//   +18   +22   1     cascade deletes
//   +19   +23   1     index type: 0 normal, 1 primary key, 2 foreign key
LogicalIndex DecodeLogicalIndex(const FormatTable& format, const ByteReader& entry,
                                uint32_t real_index_count) {
  LogicalIndex index{
      .name = {},  // from the name list after the entries
      .number = entry.I32(format.logical_index_number),
      .real_index = entry.I32(format.logical_index_real),
      .type = entry.U8(format.logical_index_type),
      .related_table_type = entry.U8(format.logical_index_related_type),
      .related_index = entry.I32(format.logical_index_related_index),
      .related_table_page = entry.U32(format.logical_index_related_page),
      .cascade_updates = entry.U8(format.logical_index_cascade_updates),
      .cascade_deletes = entry.U8(format.logical_index_cascade_deletes),
  };
  entry.Check(index.real_index >= 0 && static_cast<uint32_t>(index.real_index) < real_index_count);
  return index;
}

}  // namespace

std::optional<size_t> TableDefinition::FindColumn(std::u16string_view name) const {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (SameName(columns[i].name, name)) return i;
  }
  return std::nullopt;
}

// Table definition page (page type 0x02); the pages of one definition are
// joined by dropping the 8-byte header of each further page.
//
//   Jet3  Jet4  size  content
//   0x00  0x00  1     page type 0x02
//   0x04  0x04  4     next definition page, 0 if none
//   0x08  0x08  4     length of the definition data
//   0x0C  0x10  4     row count
//   0x14  0x28  1     table type: 0x4E user, 0x53 system
//   0x15  0x29  2     columns a row may carry (deleted ones included)
//   0x17  0x2B  2     variable-length column slots
//   0x19  0x2D  2     column count
//   0x1B  0x2F  4     logical index count
//   0x1F  0x33  4     real index count
//   0x23  0x37  4     row pointer to the table's page usage map
//   0x2B  0x3F        real index statistics, then column entries, column
//                     names, real index definitions, logical index
//                     entries, logical index names
TableDefinition DecodeTableDefinition(const State& state, uint32_t tdef_page) {
  if (state.format->rows_chained) return DecodeJet2TableDefinition(state, tdef_page);
  const FormatTable& format = *state.format;
  std::vector<uint8_t> joined = JoinDefinitionPages(state, tdef_page);
  ByteReader definition(joined, state.name);

  TableDefinition table;
  table.page = tdef_page;
  table.row_count = definition.U32(format.tdef_row_count);
  table.table_type = definition.U8(format.tdef_table_type);
  table.max_columns = definition.U16(format.tdef_max_columns);
  table.variable_columns = definition.U16(format.tdef_variable_columns);
  table.usage_map = definition.U32(format.tdef_usage_map);
  const uint16_t column_count = definition.U16(format.tdef_column_count);
  const uint32_t logical_count = definition.U32(format.tdef_logical_index_count);
  const uint32_t real_count = definition.U32(format.tdef_real_index_count);

  size_t offset = format.tdef_real_index_stats;
  const EntryRun statistics(definition, offset, real_count, format.real_index_stats_size);
  const EntryRun column_entries(definition, offset, column_count, format.column_entry_size);
  table.columns = column_entries.Decode(
      [&](const ByteReader& entry, size_t) { return DecodeColumn(format, entry); });
  ReadNames(state, definition, offset, table.columns);

  const EntryRun real_entries(definition, offset, real_count, format.real_index_entry_size);
  table.real_indexes = real_entries.Decode([&](const ByteReader& entry, size_t i) {
    return DecodeRealIndex(format, entry, statistics[i], table.columns);
  });

  const EntryRun logical_entries(definition, offset, logical_count,
                                 format.logical_index_entry_size);
  table.logical_indexes = logical_entries.Decode([&](const ByteReader& entry, size_t) {
    return DecodeLogicalIndex(format, entry, real_count);
  });
  ReadNames(state, definition, offset, table.logical_indexes);
  return table;
}

}  // namespace jetstruct::jet
