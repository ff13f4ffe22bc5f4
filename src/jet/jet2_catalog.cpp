// Jet 1/2 table definitions. A table's header page holds no columns or
// indexes: they are rows of MSysColumns and MSysIndexes, which describe
// themselves. MSysColumns is read first through a fixed description of the
// columns needed of it; every definition, its own and MSysIndexes'
// included, is then made from its rows.
#include <algorithm>
#include <unordered_map>

#include "jet/internal/engine_internal.h"

namespace jetstruct::jet {

namespace {

// One MSysColumns row:
//
//   column          type     content
//   ObjectId        Long     the table's id
//   Name            Text     the column's name
//   Hcolumn         Long     u16 column id, then a signed byte: the
//                            fixed-column ordinal, or -(variable index + 1);
//                            then u8 the size (a Text column's; 255 for
//                            other variable-length columns)
//   Coltyp          Byte     a ColumnType
//   FAutoincrement  Boolean  a counter (AutoNumber)
//   FDisallowNull   Boolean  Null refused
//   CodePage        Integer  Text and Memo: code page
//   LanguageId      Integer  Text and Memo: collating order (LCID)
struct ColumnRow {
  int32_t table = 0;
  std::u16string name;
  uint8_t type = 0;
  uint32_t hcolumn = 0;
  bool autoincrement = false;
  bool not_null = false;
  uint16_t code_page = 0;
  uint16_t language = 0;
};

constexpr std::u16string_view kColumnRowColumns[] = {
    u"ObjectId", u"Name", u"Hcolumn", u"Coltyp", u"FAutoincrement",
    u"FDisallowNull", u"CodePage", u"LanguageId"};

// The columns of MSysColumns that its rows are read with: the same in
// every file, and the same as its own rows give.
const ColumnRow kColumnsTableColumns[] = {
    {0, u"ObjectId", kTypeLong, 0x040007D5},
    {0, u"Name", kTypeText, 0xFFFF07D0},
    {0, u"Hcolumn", kTypeLong, 0x040107D9},
    {0, u"Coltyp", kTypeByte, 0x010207DD},
    {0, u"FAutoincrement", kTypeBoolean, 0x000307DE},
    {0, u"FDisallowNull", kTypeBoolean, 0x000407DE},
    {0, u"FVersion", kTypeBoolean, 0x000507DE},
    {0, u"CodePage", kTypeInteger, 0x020607DE},
    {0, u"LanguageId", kTypeInteger, 0x020707E0},
};

// One MSysIndexes row:
//
//   column             type     content
//   ObjectId           Long     the table's id
//   Name               Text     the index's name
//   Idxid              Integer  its number: its entry on the table's header page
//   Rgkeyd             Binary   8 bytes for each key column: its Hcolumn
//                               (4), its type (1), 2 bytes, a byte whose
//                               bit 0x80 marks a descending column
//   FUnique            Boolean
//   FPrimary           Boolean
//   FDisallowAnyNull   Boolean  Required
//   FExcludeAllNull    Boolean  IgnoreNulls
//   UpdateAction       Byte     foreign key: cascade updates when 1
//   DeleteAction       Byte     foreign key: cascade deletes when 1
//   ObjectIdReference  Long     foreign key: the table referred to; Null for none
//   IdxidReference     Integer  foreign key: the index referred to
struct IndexRow {
  std::u16string name;
  int32_t number = 0;
  Bytes keys;
  bool unique = false;
  bool primary = false;
  bool required = false;
  bool ignore_nulls = false;
  uint8_t update_action = 0;
  uint8_t delete_action = 0;
  std::optional<int32_t> referenced_table;
  int32_t referenced_index = -1;
};

constexpr std::u16string_view kIndexRowColumns[] = {
    u"ObjectId",        u"Name",         u"Idxid",        u"Rgkeyd",
    u"FUnique",         u"FPrimary",     u"FDisallowAnyNull", u"FExcludeAllNull",
    u"UpdateAction",    u"DeleteAction", u"ObjectIdReference", u"IdxidReference"};

// Variable-length columns are numbered after every fixed-column ordinal
// (a signed byte), so that a column's number names it alone.
constexpr uint16_t kVariableNumbers = 128;

}  // namespace

struct Jet2Schema {
  // By table id, each in stored order.
  std::unordered_map<int32_t, std::vector<ColumnRow>> columns;
  std::unordered_map<int32_t, std::vector<IndexRow>> indexes;
};

namespace {

// The columns of a table from its MSysColumns rows, in stored order, with
// their places in the row: fixed-length columns lie in the order of their
// ordinals, each taking its size. Two columns of one ordinal or one
// variable index are damage.
std::vector<Column> ColumnsOf(const ByteReader& context, std::span<const ColumnRow> rows) {
  std::vector<Column> columns;
  columns.reserve(rows.size());
  for (const ColumnRow& row : rows) {
    Column& column = columns.emplace_back();
    column.name = row.name;
    column.type = row.type;
    column.id = static_cast<uint16_t>(row.hcolumn);
    const auto ordinal = static_cast<int8_t>(row.hcolumn >> (8 * kJet2HcolumnOrdinal));
    const auto size = static_cast<uint8_t>(row.hcolumn >> (8 * kJet2HcolumnSize));
    const bool long_value = row.type == kTypeMemo || row.type == kTypeOle;
    column.length = long_value ? 0 : size;
    if (ordinal >= 0) {
      column.flags = kColumnFixed;
      column.number = static_cast<uint8_t>(ordinal);
    } else {
      column.variable_index = static_cast<uint16_t>(-(ordinal + 1));
      column.number = kVariableNumbers + column.variable_index;
    }
    column.flags |= row.autoincrement ? kColumnAutoLong : kColumnUpdatable;
    column.not_null = row.not_null;
    if (row.type == kTypeText || row.type == kTypeMemo) {
      column.code_page = row.code_page;
      column.sort_order = row.language;
    }
  }
  std::vector<size_t> by_number(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) by_number[i] = i;
  std::sort(by_number.begin(), by_number.end(),
            [&](size_t a, size_t b) { return columns[a].number < columns[b].number; });
  uint16_t offset = 0;
  for (size_t i = 0; i < by_number.size(); ++i) {
    Column& column = columns[by_number[i]];
    context.Check(i == 0 || columns[by_number[i - 1]].number != column.number);
    if (!column.fixed()) continue;
    column.fixed_offset = offset;
    offset = static_cast<uint16_t>(offset + column.length);
  }
  return columns;
}

// The ordinal byte of a column's Hcolumn.
int OrdinalOf(const Column& column) {
  return column.fixed() ? column.number : -(column.variable_index + 1);
}

// Jet 1/2 table header page (type 5; offsets in format.h):
//
//   0x00  2   page type 5
//   0x04  4   the table's id (its page number)
//   0x0C  4   first data page
//   0x24  4   row count
//   0x2C  20  an entry for each index number: +0 root page, +8 distinct key count
//
// The definition of table `table_id` with its columns, and its indexes
// when `indexes` is given.
TableDefinition Definition(const State& state, uint32_t table_id,
                           std::span<const ColumnRow> column_rows,
                           const std::vector<IndexRow>* indexes) {
  Page header = state.pages->Read(table_id);
  const ByteReader& page = header.reader();
  page.Check(page.U16(0) == kJet2TableHeaderPage && page.U32(kJet2DataOwner) == table_id);
  TableDefinition table;
  table.page = table_id;
  table.row_count = page.U32(kJet2TableRowCount);
  table.columns = ColumnsOf(page, column_rows);
  table.max_columns = static_cast<uint16_t>(table.columns.size());
  table.variable_columns = static_cast<uint16_t>(
      std::count_if(table.columns.begin(), table.columns.end(),
                    [](const Column& c) { return !c.fixed(); }));
  if (!indexes) return table;
  for (const IndexRow& row : *indexes) {
    RealIndex& real = table.real_indexes.emplace_back();
    const ByteReader keys(
        std::span(reinterpret_cast<const uint8_t*>(row.keys.data()), row.keys.size()), state.name);
    keys.Check(keys.size() % kJet2KeyEntrySize == 0 &&
               keys.size() / kJet2KeyEntrySize <= kMaxIndexKeys);
    for (size_t at = 0; at < keys.size(); at += kJet2KeyEntrySize) {
      // A key names its column by the column's id and ordinal.
      const uint16_t id = keys.U16(at);
      const auto ordinal = static_cast<int8_t>(keys.U8(at + kJet2HcolumnOrdinal));
      const auto column = std::find_if(table.columns.begin(), table.columns.end(),
                                       [&](const Column& c) {
                                         return c.id == id && OrdinalOf(c) == ordinal;
                                       });
      keys.Check(column != table.columns.end());
      const bool descending = (keys.U8(at + kJet2KeyEntrySize - 1) & kJet2KeyDescending) != 0;
      real.keys.push_back({column->number, !descending});
    }
    if (row.unique) real.flags |= kIndexUnique;
    if (row.ignore_nulls) real.flags |= kIndexIgnoreNulls;
    if (row.required) real.flags |= kIndexRequired;
    page.Check(row.number >= 0);
    const ByteReader entry = page.Sub(
        kJet2TableIndexes + kJet2TableIndexEntrySize * static_cast<size_t>(row.number),
        kJet2TableIndexEntrySize);
    real.first_page = entry.U32(kJet2TableIndexRoot);
    real.unique_entry_count = entry.U32(kJet2TableIndexDistinct);

    LogicalIndex& logical = table.logical_indexes.emplace_back();
    logical.name = row.name;
    logical.number = row.number;
    logical.real_index = static_cast<int32_t>(table.real_indexes.size() - 1);
    if (row.primary) {
      logical.type = kIndexTypePrimary;
    } else if (row.referenced_table) {
      // The row of a foreign key is the referring table's.
      logical.type = kIndexTypeForeign;
      logical.related_table_type = 2;
      logical.related_table_page = static_cast<uint32_t>(*row.referenced_table);
      logical.related_index = row.referenced_index;
      logical.cascade_updates = row.update_action == 1 ? 1 : 0;
      logical.cascade_deletes = row.delete_action == 1 ? 1 : 0;
    }
  }
  return table;
}

const Jet2Schema& SchemaOf(const State& state) {
  if (state.jet2_schema) return *state.jet2_schema;
  auto schema = std::make_shared<Jet2Schema>();
  const TableDefinition columns_table =
      Definition(state, kJet2ColumnsTable, kColumnsTableColumns, nullptr);
  VisitRows(state, columns_table, kColumnRowColumns, [&](const RowView& row) {
    ColumnRow column;
    column.table = row.Integer(0).value_or(0);
    row.TextInto(1, column.name);
    column.hcolumn = static_cast<uint32_t>(row.Integer(2).value_or(0));
    column.type = static_cast<uint8_t>(row.Integer(3).value_or(0));
    column.autoincrement = row.Integer(4).value_or(0) != 0;
    column.not_null = row.Integer(5).value_or(0) != 0;
    column.code_page = static_cast<uint16_t>(row.Integer(6).value_or(0));
    column.language = static_cast<uint16_t>(row.Integer(7).value_or(0));
    schema->columns[column.table].push_back(std::move(column));
  });
  const TableDefinition indexes_table = Definition(
      state, kJet2IndexesTable, schema->columns[kJet2IndexesTable], nullptr);
  VisitRows(state, indexes_table, kIndexRowColumns, [&](const RowView& row) {
    IndexRow index;
    row.TextInto(1, index.name);
    index.number = row.Integer(2).value_or(0);
    row.BytesInto(3, index.keys);
    index.unique = row.Integer(4).value_or(0) != 0;
    index.primary = row.Integer(5).value_or(0) != 0;
    index.required = row.Integer(6).value_or(0) != 0;
    index.ignore_nulls = row.Integer(7).value_or(0) != 0;
    index.update_action = static_cast<uint8_t>(row.Integer(8).value_or(0));
    index.delete_action = static_cast<uint8_t>(row.Integer(9).value_or(0));
    index.referenced_table = row.Integer(10);
    index.referenced_index = row.Integer(11).value_or(-1);
    schema->indexes[row.Integer(0).value_or(0)].push_back(std::move(index));
  });
  state.jet2_schema = std::move(schema);
  return *state.jet2_schema;
}

}  // namespace

TableDefinition DecodeJet2TableDefinition(const State& state, uint32_t table_id) {
  const Jet2Schema& schema = SchemaOf(state);
  const auto id = static_cast<int32_t>(table_id);
  const auto columns = schema.columns.find(id);
  const auto indexes = schema.indexes.find(id);
  static const std::vector<IndexRow> kNoIndexes;
  // A table has a column at least.
  if (columns == schema.columns.end()) base::Raise(base::FailureKind::kCorruptDatabase, state.name);
  return Definition(state, table_id, columns->second,
                    indexes == schema.indexes.end() ? &kNoIndexes : &indexes->second);
}

}  // namespace jetstruct::jet
