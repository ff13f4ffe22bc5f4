// Table definitions: a description's columns and indexes planned as the
// entries of a definition, the definition's bytes, and its pages.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>

#include "jetwrite/internal/bytes.h"
#include "jetwrite/internal/writer_state.h"

namespace jetstruct::jetwrite {
namespace {

// Bytes the reader passes over (structure tags, the free-space word of a
// definition page) differ by version with no entry in its format table.
bool IsJet3(const jet::FormatTable& format) { return &format == &jet::Jet3Format(); }

constexpr uint8_t kTableDefinitionPage = 0x02;
// Structure tags Jet 4 repeats at the head of definition blocks.
constexpr uint32_t kJet4DefinitionTag = 1625;
constexpr uint32_t kJet4IndexColumnsTag = 1923;
// Set on every Jet 4 real index.
constexpr uint8_t kJet4IndexFlag = 0x80;
constexpr uint16_t kUnusedKeySlot = 0xFFFF;
// The longest name of a column or an index, in characters.
constexpr size_t kMaxNameLength = 64;

// The stored name with its length (1 byte on Jet 3, 2 on Jet 4).
std::string LengthAndName(const jet::FormatTable& format, const std::string& name) {
  std::string out;
  if (format.name_length_size == 1) {
    Put8(out, static_cast<uint32_t>(name.size()));
  } else {
    Put16(out, static_cast<uint32_t>(name.size()));
  }
  return out + name;
}

// The fixed block at the head of a definition (the reader's table names
// the offsets it reads; these are the others):
//   Jet 3  Jet 4
//   0      0      0x02, 0x01
//   2      2      Jet 3 'VC'; Jet 4 free space of the page minus 8 (set per page)
//   4      4      next definition page, 0 for none (set per page)
//   8      8      length of the whole definition
//   -      12     structure tag 1625
//   12     16     row count
//   16     20     last AutoNumber value given
//   -      24     0x01: a column numbers itself
//   20     40     table type ... 35 / 55 row pointer of the usage map (the reader's)
//   39     59     row pointer of the free-space map
//   43     63     per real index its statistics: 4 bytes 0, distinct entries (Jet 4: 4 more)
std::string DefinitionHeader(const jet::FormatTable& format,
                             const TableDefinitionFields& definition) {
  const bool jet4 = !IsJet3(format);
  std::string header(format.tdef_real_index_stats, '\0');
  header[0] = kTableDefinitionPage;
  header[1] = 0x01;
  if (!jet4) Set16(header, 2, 0x4356);  // 'VC'
  if (jet4) Set32(header, format.tdef_row_count - 4, kJet4DefinitionTag);
  Set32(header, format.tdef_row_count, definition.row_count);
  Set32(header, format.tdef_row_count + 4, definition.last_autonumber);
  if (jet4) header[format.tdef_row_count + 8] = definition.autonumbering ? 1 : 0;
  header[format.tdef_table_type] = static_cast<char>(definition.table_type);
  const auto column_count = static_cast<uint32_t>(definition.columns.size());
  const auto variable_count = static_cast<uint32_t>(std::count_if(
      definition.columns.begin(), definition.columns.end(),
      [](const ColumnEntry& column) { return !column.fixed(); }));
  // Access counts a deleted column among those ever made and, when it was
  // one, among the variable-length ones (withdeletedcolV2016.accdb: 10 made,
  // 9 variable, 5 listed).
  Set16(header, format.tdef_max_columns, column_count + definition.deleted_columns);
  Set16(header, format.tdef_variable_columns, variable_count + definition.deleted_variable_columns);
  Set16(header, format.tdef_column_count, column_count);
  Set32(header, format.tdef_logical_index_count,
        static_cast<uint32_t>(definition.logical_indexes.size()));
  Set32(header, format.tdef_real_index_count,
        static_cast<uint32_t>(definition.real_indexes.size()));
  Set32(header, format.tdef_usage_map, definition.usage_map);
  Set32(header, format.tdef_usage_map + 4, definition.free_map);
  for (const RealIndexEntry& index : definition.real_indexes) {
    std::string statistics(format.real_index_stats_size, '\0');
    Set32(statistics, format.real_index_unique_count, index.unique_count);
    header += statistics;
  }
  return header;
}

// Column entry (18 / 25 bytes); beside the reader's fields:
//   Jet 3  Jet 4
//   -      1      structure tag 1625
//   7      -      1
std::string ColumnEntryBytes(const jet::FormatTable& format, const ColumnEntry& column) {
  std::string entry(format.column_entry_size, '\0');
  entry[format.column_type] = static_cast<char>(column.type);
  if (!IsJet3(format)) Set32(entry, 1, kJet4DefinitionTag);
  Set16(entry, format.column_number, column.number);
  Set16(entry, format.column_variable_index, column.variable_index);
  Set16(entry, format.column_id, column.id);
  if (IsJet3(format)) Set16(entry, 7, 1);
  if (column.type == jet::kTypeNumeric) {
    entry[format.column_precision] = static_cast<char>(column.precision);
    entry[format.column_scale] = static_cast<char>(column.scale);
  } else if (column.type == jet::kTypeComplex && format.column_complex_id != 0) {
    Set32(entry, format.column_complex_id, column.complex_id);
  } else {
    Set16(entry, format.column_sort_order, column.sort_order);
    if (format.column_code_page != 0) Set16(entry, format.column_code_page, column.code_page);
  }
  entry[format.column_flags] = static_cast<char>(column.flags);
  if (format.column_extra_flags != 0) {
    entry[format.column_extra_flags] = static_cast<char>(column.extra_flags);
  }
  Set16(entry, format.column_fixed_offset, column.fixed_offset);
  Set16(entry, format.column_length, column.length);
  return entry;
}

// Real index definition (39 / 52 bytes); beside the reader's fields:
//   Jet 3  Jet 4
//   -      0      structure tag 1923
//   30     34     row pointer of its usage map
// An unused key slot is 0xFFFF with order 0.
std::string RealIndexEntryBytes(const jet::FormatTable& format, const RealIndexEntry& index) {
  if (index.keys.size() > jet::kMaxIndexKeys) Reject(u"an index has more than 10 keys");
  std::string entry(format.real_index_entry_size, '\0');
  if (!IsJet3(format)) Set32(entry, 0, kJet4IndexColumnsTag);
  for (size_t slot = 0; slot < jet::kMaxIndexKeys; ++slot) {
    const size_t at = format.real_index_keys + 3 * slot;
    if (slot < index.keys.size()) {
      Set16(entry, at, index.keys[slot].column_number);
      entry[at + 2] = index.keys[slot].ascending ? 1 : 0;
    } else {
      Set16(entry, at, kUnusedKeySlot);
    }
  }
  Set32(entry, format.real_index_keys + 3 * jet::kMaxIndexKeys, index.usage_map);
  Set32(entry, format.real_index_first_page, index.first_page);
  entry[format.real_index_flags] = static_cast<char>(index.flags);
  return entry;
}

// Logical index entry (20 / 28 bytes); beside the reader's fields: Jet 4's
// structure tag 1625 at 0.
std::string LogicalIndexEntryBytes(const jet::FormatTable& format,
                                   const LogicalIndexEntry& index) {
  std::string entry(format.logical_index_entry_size, '\0');
  if (!IsJet3(format)) Set32(entry, 0, kJet4DefinitionTag);
  Set32(entry, format.logical_index_number, index.number);
  Set32(entry, format.logical_index_real, index.real_index);
  entry[format.logical_index_related_type] = static_cast<char>(index.related_table_type);
  Set32(entry, format.logical_index_related_index, index.related_index);
  Set32(entry, format.logical_index_related_page, index.related_table_page);
  entry[format.logical_index_cascade_updates] = static_cast<char>(index.cascade_updates);
  entry[format.logical_index_cascade_deletes] = static_cast<char>(index.cascade_deletes);
  entry[format.logical_index_type] = static_cast<char>(index.type);
  return entry;
}

}  // namespace

bool IsFixedLengthType(uint8_t type) {
  return type != jet::kTypeText && type != jet::kTypeBinary && type != jet::kTypeMemo &&
         type != jet::kTypeOle;
}

// By type code: Yes/No 1 (its entry's length; the value is its bit in the
// null mask), Byte 1, Integer 2, Long 4, Currency 8, Single 4, Double 8,
// Date/Time 8, Replication ID 16, Decimal 17.
uint16_t FixedTypeSize(ColumnType type) {
  constexpr uint16_t kSizes[] = {0, 1, 1, 2, 4, 8, 4, 8, 8, 0, 0, 0, 0, 0, 0, 16, 17};
  const size_t code = static_cast<uint8_t>(type);
  return code < std::size(kSizes) ? kSizes[code] : 0;
}

void CheckColumnNumbers(const Table& table) {
  if (table.column_numbers.empty()) return;
  std::vector<uint16_t> sorted = table.column_numbers;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (sorted.size() != table.columns.size() || sorted[i] != i) {
      Reject(u"the column numbers of " + table.name + u" are not 0 to n - 1 each once");
    }
  }
}

void PlaceColumnsInRow(std::vector<ColumnEntry>& columns) {
  std::vector<ColumnEntry*> by_number;
  for (ColumnEntry& column : columns) by_number.push_back(&column);
  std::sort(by_number.begin(), by_number.end(),
            [](const ColumnEntry* a, const ColumnEntry* b) { return a->number < b->number; });
  uint16_t fixed_size = 0;
  uint16_t variable_count = 0;
  for (ColumnEntry* column : by_number) {
    if (column->fixed()) {
      column->fixed_offset = fixed_size;
      if (column->type != jet::kTypeBoolean) fixed_size += column->length;
    } else {
      column->variable_index = variable_count++;
    }
  }
}

// The definition, as one byte stream that continues on the pages its
// header links: the fixed block with the index statistics, the column
// entries, the column names, the real index definitions, the logical index
// entries, the logical index names, and 0xFFFF.
std::string EncodeTableDefinition(const jet::FormatTable& format,
                                  const TableDefinitionFields& definition) {
  std::string bytes = DefinitionHeader(format, definition);
  for (const ColumnEntry& column : definition.columns) bytes += ColumnEntryBytes(format, column);
  for (const ColumnEntry& column : definition.columns) bytes += LengthAndName(format, column.name);
  for (const RealIndexEntry& index : definition.real_indexes) {
    bytes += RealIndexEntryBytes(format, index);
  }
  for (const LogicalIndexEntry& index : definition.logical_indexes) {
    bytes += LogicalIndexEntryBytes(format, index);
  }
  for (const LogicalIndexEntry& index : definition.logical_indexes) {
    bytes += LengthAndName(format, index.name);
  }
  Put16(bytes, 0xFFFF);
  Set32(bytes, 8, static_cast<uint32_t>(bytes.size()));
  return bytes;
}

size_t DefinitionPageCount(const jet::FormatTable& format, size_t length) {
  const size_t page_size = format.page_size;
  if (length <= page_size) return 1;
  return 1 + (length - page_size + (page_size - 8) - 1) / (page_size - 8);
}

// Each further page of a definition: its own 8-byte header, then the rest.
void WriteDefinitionPages(PageStore& store, const jet::FormatTable& format,
                          const std::vector<uint32_t>& pages, std::string_view definition) {
  if (pages.size() != DefinitionPageCount(format, definition.size())) {
    Reject(u"a definition is given pages it does not fill");
  }
  const size_t page_size = format.page_size;
  size_t written = 0;
  for (size_t i = 0; i < pages.size(); ++i) {
    std::string& page = store[pages[i]];
    const size_t head = i == 0 ? 0 : 8;
    const size_t length = std::min(page_size - head, definition.size() - written);
    std::memcpy(page.data() + head, definition.data() + written, length);
    written += length;
    page[0] = kTableDefinitionPage;
    page[1] = 0x01;
    const size_t free = page_size - head - length;
    Set16(page, 2, IsJet3(format) ? 0x4356 : free >= 8 ? free - 8 : 0);
    Set32(page, 4, i + 1 < pages.size() ? pages[i + 1] : 0);
  }
}

TableDefinitionFields Image::DefinitionOf(const TableLayout& table) const {
  TableDefinitionFields definition;
  definition.row_count = table.row_count;
  definition.table_type = table.table_type;
  for (size_t position = 0; position < table.columns.size(); ++position) {
    const ColumnLayout& column = table.columns[position];
    const bool fixed = IsFixedLengthType(column.type) && !column.variable;
    ColumnEntry& entry = definition.columns.emplace_back();
    entry.name = name_codec_.Encode(column.name);
    entry.type = column.type;
    entry.number = entry.id = static_cast<uint16_t>(position);
    entry.length = column.length;
    entry.flags = static_cast<uint8_t>(column.flags | (fixed ? jet::kColumnFixed : 0));
    entry.sort_order = header_.sort_order;
    entry.code_page = header_.code_page;
    entry.precision = column.precision;
    entry.scale = column.scale;
    entry.complex_id = column.complex_id;
  }
  PlaceColumnsInRow(definition.columns);
  const size_t real_count = table.real_index_count ? table.real_index_count : table.indexes.size();
  for (size_t real = 0; real < real_count; ++real) {
    RealIndexEntry& entry = definition.real_indexes.emplace_back();
    for (const IndexLayout& index : table.indexes) {
      if (static_cast<size_t>(index.real_index) != real) continue;
      entry.keys = index.keys;
      entry.flags = index.flags;
      entry.unique_count = index.unique_count;
      break;
    }
  }
  for (const IndexLayout& index : table.indexes) {
    definition.logical_indexes.push_back(
        {name_codec_.Encode(index.name), static_cast<uint32_t>(index.number),
         static_cast<uint32_t>(index.real_index), index.related_table_type,
         static_cast<uint32_t>(index.related_index), index.related_table_page,
         index.cascade_updates, index.cascade_deletes, index.type});
  }
  return definition;
}

uint32_t Image::AddTable(const TableLayout& table) {
  TableDefinitionFields definition = DefinitionOf(table);
  definition.usage_map = usage_maps_.Add(UsageMap({}, layout_.usage_bitmap));
  const std::string bytes = EncodeTableDefinition(format(), definition);
  std::vector<uint32_t> pages(DefinitionPageCount(format(), bytes.size()));
  for (uint32_t& page : pages) page = pages_.Allocate();
  WriteDefinitionPages(pages_, format(), pages, bytes);
  tables_.push_back({pages.front(), std::move(definition.columns),
                     TableRows(pages_, format(), pages.front()), definition.usage_map});
  return pages.front();
}

// ---- Planned from a description ----

const ColumnEntry& TablePlan::Find(std::u16string_view name) const {
  for (size_t i = 0; i < table->columns.size(); ++i) {
    if (table->columns[i].name == name && !table->columns[i].deleted) return columns[i];
  }
  Reject(u"no column " + std::u16string(name) + u" in table " + table->name);
}

ColumnEntry Writer::PlanColumn(const TablePlan& plan, const Column& column,
                               uint16_t number) const {
  const bool jet4 = HasJet4Layout(db_.format);
  ColumnEntry entry;
  entry.type = static_cast<uint8_t>(column.type);
  entry.number = number;
  entry.id = plan.system_table ? 0 : number;
  entry.sort_order = db_.sort_order;
  entry.code_page = db_.code_page;
  entry.precision = column.precision;
  entry.scale = column.scale;
  if (column.type == ColumnType::kDecimal && !jet4) {
    Reject(u"Decimal columns need Jet 4: " + column.name);
  }
  const bool fixed = IsFixedLengthType(entry.type) || (column.type == ColumnType::kText && column.fixed);
  if (column.type == ColumnType::kText) {
    if (column.size == 0 || column.size > 255) Reject(u"Text size must be 1 to 255: " + column.name);
    entry.length = static_cast<uint16_t>(jet4 ? 2 * column.size : column.size);
  } else if (column.type == ColumnType::kBinary) {
    if (column.size == 0 || column.size > 255) {
      Reject(u"Binary size must be 1 to 255: " + column.name);
    }
    entry.length = column.size;
  } else {
    entry.length = FixedTypeSize(column.type);
  }
  if (fixed) entry.flags |= jet::kColumnFixed;
  if (column.autoincrement) {
    if (column.type == ColumnType::kLong) {
      entry.flags |= jet::kColumnAutoLong;
    } else if (column.type == ColumnType::kGuid) {
      entry.flags |= jet::kColumnAutoGuid;
    } else {
      Reject(u"only Long and Replication ID columns count by themselves: " + column.name);
    }
  }
  if (column.compressed && column.type != ColumnType::kText && column.type != ColumnType::kMemo) {
    Reject(u"only Text and Memo columns are compressed: " + column.name);
  }
  if (column.compressed) entry.extra_flags |= jet::kColumnCompressedUnicode;
  if (column.hyperlink) {
    if (column.type != ColumnType::kMemo) Reject(u"only Memo columns hold hyperlinks: " + column.name);
    entry.flags |= jet::kColumnHyperlink;
  }
  if (plan.system_table) entry.flags |= jet::kColumnHiddenSystem;
  return entry;
}

void Writer::PlanColumns(TablePlan& plan) const {
  const Table& table = *plan.table;
  if (table.columns.empty() || table.columns.size() > 255) {
    Reject(u"a table needs 1 to 255 columns: " + table.name);
  }
  CheckColumnNumbers(table);
  for (uint16_t position = 0; position < table.columns.size(); ++position) {
    const uint16_t number =
        table.column_numbers.empty() ? position : table.column_numbers[position];
    plan.columns.push_back(PlanColumn(plan, table.columns[position], number));
  }
  PlaceColumnsInRow(plan.columns);
}

void Writer::PlanIndexes(TablePlan& plan) const {
  for (const Index& index : plan.table->indexes) {
    if (index.columns.empty() || index.columns.size() > jet::kMaxIndexKeys) {
      Reject(u"an index needs 1 to 10 columns: " + index.name);
    }
    RealIndexPlan real;
    for (const IndexColumn& column : index.columns) {
      real.keys.push_back({plan.Find(column.name).number, !column.descending});
    }
    if (index.primary || index.unique) real.flags |= jet::kIndexUnique;
    if (index.ignore_nulls) real.flags |= jet::kIndexIgnoreNulls;
    if (index.primary || index.required) real.flags |= jet::kIndexRequired;
    if (HasJet4Layout(db_.format)) real.flags |= kJet4IndexFlag;
    LogicalIndexPlan logical;
    logical.name = index.name;
    logical.number = static_cast<uint32_t>(plan.logical_indexes.size());
    logical.real_index = static_cast<uint32_t>(plan.real_indexes.size());
    logical.type = index.primary ? jet::kIndexTypePrimary : jet::kIndexTypeNormal;
    plan.real_indexes.push_back(std::move(real));
    plan.logical_indexes.push_back(std::move(logical));
  }
}

// The real index of `plan` on exactly `keys`, made when there is none.
uint32_t Writer::SharedRealIndex(TablePlan& plan, const std::vector<IndexKey>& keys,
                                 uint8_t flags) const {
  for (size_t i = 0; i < plan.real_indexes.size(); ++i) {
    if (plan.real_indexes[i].keys == keys) return static_cast<uint32_t>(i);
  }
  RealIndexPlan real;
  real.keys = keys;
  real.flags = flags | (HasJet4Layout(db_.format) ? kJet4IndexFlag : 0);
  plan.real_indexes.push_back(std::move(real));
  return static_cast<uint32_t>(plan.real_indexes.size() - 1);
}

// An enforced relationship gets a foreign-key logical index on each side:
// the primary side shares the index on the referenced columns (made when
// there is none), the foreign side shares an index on exactly its columns
// or gets one of its own. Their pages are filled in once the definitions
// have their pages.
void Writer::PlanForeignKey(const Relationship& relationship, TablePlan& primary,
                            TablePlan& foreign) {
  std::vector<IndexKey> primary_keys, foreign_keys;
  for (const auto& [primary_column, foreign_column] : relationship.columns) {
    primary_keys.push_back({primary.Find(primary_column).number, true});
    foreign_keys.push_back({foreign.Find(foreign_column).number, true});
  }
  if (!relationship.enforced) return;
  LogicalIndexPlan primary_side, foreign_side;
  primary_side.name =
      std::u16string(u".r") + static_cast<char16_t>(primary.next_primary_key_name++);
  primary_side.real_index = SharedRealIndex(primary, primary_keys, jet::kIndexUnique);
  foreign_side.name = relationship.name;
  foreign_side.real_index = SharedRealIndex(foreign, foreign_keys, 0);
  primary_side.number = static_cast<uint32_t>(primary.logical_indexes.size());
  foreign_side.number =
      static_cast<uint32_t>(foreign.logical_indexes.size() + (&primary == &foreign ? 1 : 0));
  primary_side.type = foreign_side.type = jet::kIndexTypeForeign;
  primary_side.related_table_type = 1;
  foreign_side.related_table_type = 2;
  primary_side.related_index = foreign_side.number;
  foreign_side.related_index = primary_side.number;
  primary_side.related_table = &foreign;
  foreign_side.related_table = &primary;
  primary_side.cascade_updates = foreign_side.cascade_updates = relationship.cascade_updates ? 1 : 0;
  primary_side.cascade_deletes = foreign_side.cascade_deletes = relationship.cascade_deletes ? 1 : 0;
  primary.logical_indexes.push_back(std::move(primary_side));
  foreign.logical_indexes.push_back(std::move(foreign_side));
}

void Writer::PlanRelationships() {
  for (const Relationship& relationship : db_.relationships) {
    TablePlan* primary = FindTable(relationship.table);
    TablePlan* foreign = FindTable(relationship.foreign_table);
    if (!primary || !foreign) {
      Reject(u"relationship names an unknown table: " + relationship.name);
    }
    if (relationship.columns.empty() || relationship.columns.size() > jet::kMaxIndexKeys) {
      Reject(u"a relationship joins 1 to 10 columns: " + relationship.name);
    }
    PlanForeignKey(relationship, *primary, *foreign);
  }
}

// The statistics of each real index: its distinct keys among the rows.
void Writer::CountDistinctKeys(TablePlan& plan) const {
  std::vector<uint16_t> position_of(plan.columns.size());
  for (uint16_t position = 0; position < plan.columns.size(); ++position) {
    position_of[plan.columns[position].number] = position;
  }
  for (RealIndexPlan& real : plan.real_indexes) {
    std::set<std::vector<std::string>> keys;
    for (const std::vector<Value>& row : plan.table->rows) {
      std::vector<std::string> key;
      for (const IndexKey& part : real.keys) {
        const Value& value = row[position_of[part.column_number]];
        std::string bytes(1, static_cast<char>(value.index()));
        std::visit(
            [&](const auto& held) {
              using Held = std::decay_t<decltype(held)>;
              if constexpr (std::is_same_v<Held, std::u16string>) {
                for (char16_t c : held) Put16(bytes, c);
              } else if constexpr (std::is_same_v<Held, Bytes>) {
                bytes += held.data;
              } else if constexpr (std::is_same_v<Held, int64_t>) {
                Put64(bytes, static_cast<uint64_t>(held));
              } else if constexpr (std::is_same_v<Held, double>) {
                PutDouble(bytes, held);
              } else if constexpr (std::is_same_v<Held, bool>) {
                Put8(bytes, held ? 1 : 0);
              }
            },
            value);
        key.push_back(std::move(bytes));
      }
      keys.insert(std::move(key));
    }
    real.distinct_keys = static_cast<uint32_t>(keys.size());
  }
}

std::string Writer::StoredName(std::u16string_view name) const {
  if (name.empty() || name.size() > kMaxNameLength) {
    Reject(u"name empty or too long: " + std::u16string(name));
  }
  return codec_.Encode(name);
}

// The last AutoNumber given is the largest value of a counting Long column.
TableDefinitionFields Writer::DefinitionFields(const TablePlan& plan) const {
  const Table& table = *plan.table;
  TableDefinitionFields definition;
  definition.row_count = static_cast<uint32_t>(table.rows.size());
  int64_t last_autonumber = 0;
  for (size_t position = 0; position < plan.columns.size(); ++position) {
    if (!(plan.columns[position].flags & jet::kColumnAutoLong)) continue;
    definition.autonumbering = true;
    for (const std::vector<Value>& row : table.rows) {
      if (const int64_t* value = std::get_if<int64_t>(&row[position])) {
        last_autonumber = std::max(last_autonumber, *value);
      }
    }
  }
  definition.last_autonumber = static_cast<uint32_t>(last_autonumber);
  definition.table_type = plan.system_table ? jet::kTableTypeSystem : jet::kTableTypeUser;
  definition.usage_map = plan.usage_map;
  definition.free_map = plan.free_map;
  for (size_t position = 0; position < plan.columns.size(); ++position) {
    const ColumnEntry& column = plan.columns[position];
    if (table.columns[position].deleted) {
      ++definition.deleted_columns;
      if (!column.fixed()) ++definition.deleted_variable_columns;
      continue;
    }
    definition.columns.push_back(column);
    definition.columns.back().name = StoredName(table.columns[position].name);
  }
  for (const RealIndexPlan& real : plan.real_indexes) {
    definition.real_indexes.push_back(
        {real.keys, real.usage_map, real.leaf_page, real.flags, real.distinct_keys});
  }
  for (const LogicalIndexPlan& logical : plan.logical_indexes) {
    const TablePlan* related = logical.related_table;
    definition.logical_indexes.push_back(
        {StoredName(logical.name), logical.number, logical.real_index,
         logical.related_table_type, logical.related_index,
         related && !related->tdef_pages.empty() ? related->page() : 0, logical.cascade_updates,
         logical.cascade_deletes, logical.type});
  }
  return definition;
}

// Definitions take pages from 2 on, MSysObjects first, in one run each;
// their sizes do not depend on the pointers they will hold.
void Writer::AllocateDefinitions() {
  for (TablePlan& plan : plans_) {
    const size_t length = EncodeTableDefinition(layout_.table, DefinitionFields(plan)).size();
    const size_t page_count = DefinitionPageCount(layout_.table, length);
    for (size_t i = 0; i < page_count; ++i) plan.tdef_pages.push_back(image_.pages().Allocate());
  }
}

void Writer::WriteDefinitions() {
  for (const TablePlan& plan : plans_) {
    WriteDefinitionPages(image_.pages(), layout_.table, plan.tdef_pages,
                         EncodeTableDefinition(layout_.table, DefinitionFields(plan)));
  }
}

}  // namespace jetstruct::jetwrite
