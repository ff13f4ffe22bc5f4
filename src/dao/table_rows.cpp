// The rows of local tables through the engine's row walk: the listed
// fields' values put into cells whose buffers are kept from row to row.
#include "dao/table_rows.h"

#include <algorithm>
#include <optional>

#include "dao/dao_values.h"
#include "dao/internal/attachment_data.h"
#include "dao/internal/opened_database.h"
#include "jet/same_name.h"

namespace jetstruct::dao {
namespace {

CellKind KindOf(jet::Format format, uint8_t type) {
  switch (type) {
    case jet::kTypeBoolean: return CellKind::kBoolean;
    case jet::kTypeByte: case jet::kTypeInteger: case jet::kTypeLong: case jet::kTypeBigInt:
      return CellKind::kInteger;
    case jet::kTypeComplex:
      return format == jet::Format::kAce ? CellKind::kComplex : CellKind::kBytes;
    case jet::kTypeCurrency: return CellKind::kCurrency;
    case jet::kTypeNumeric: return CellKind::kDecimal;
    case jet::kTypeSingle: return CellKind::kSingle;
    case jet::kTypeDouble: return CellKind::kDouble;
    case jet::kTypeDateTime: return CellKind::kDate;
    case jet::kTypeExtDateTime: return CellKind::kExtendedDate;
    case jet::kTypeGuid: return CellKind::kGuid;
    case jet::kTypeText: case jet::kTypeMemo: return CellKind::kText;
    default: return CellKind::kBytes;
  }
}

// The 128-bit magnitude of a stored Decimal: four 32-bit words, the most
// significant first, each little-endian.
std::array<uint64_t, 2> DecimalMagnitude(const std::array<uint8_t, 16>& stored) {
  std::array<uint64_t, 2> halves{};
  for (size_t word = 0; word < 4; ++word) {
    uint64_t value = 0;
    for (size_t b = 4; b-- > 0;) value = value << 8 | stored[4 * word + b];
    halves[word / 2] = halves[word / 2] << 32 | value;
  }
  return halves;
}

// The value of column `k` of `row` into `cell`.
void Fill(const jet::RowView& row, size_t k, CellKind kind, Cell& cell) {
  switch (kind) {
    case CellKind::kText:
      cell.null = !row.TextInto(k, cell.text);
      return;
    case CellKind::kBytes:
      cell.null = !row.BytesInto(k, cell.bytes);
      return;
    default:
      break;
  }
  const jet::Value value = row.Get(k);
  cell.null = std::holds_alternative<jet::Null>(value);
  if (cell.null) return;
  if (const auto* truth = std::get_if<bool>(&value)) {
    cell.integer = *truth ? 1 : 0;
  } else if (const auto* integer = std::get_if<int32_t>(&value)) {
    cell.integer = *integer;
  } else if (const auto* big = std::get_if<int64_t>(&value)) {
    cell.integer = *big;
  } else if (const auto* currency = std::get_if<jet::CurrencyValue>(&value)) {
    cell.integer = currency->scaled;
  } else if (const auto* single = std::get_if<float>(&value)) {
    cell.single = *single;
  } else if (const auto* real = std::get_if<double>(&value)) {
    cell.real = *real;
  } else if (const auto* date = std::get_if<jet::DateValue>(&value)) {
    cell.real = date->days;
  } else if (const auto* guid = std::get_if<jet::GuidValue>(&value)) {
    cell.bytes.assign(reinterpret_cast<const char*>(guid->bytes.data()), guid->bytes.size());
  } else if (const auto* decimal = std::get_if<jet::DecimalValue>(&value)) {
    cell.negative = decimal->negative;
    cell.magnitude = DecimalMagnitude(decimal->magnitude);
    cell.scale = decimal->scale;
  } else if (const auto* bytes = std::get_if<jet::Bytes>(&value)) {
    cell.text.assign(bytes->begin(), bytes->end());
  }
}

// The columns of an attachment's values that Access gives back, in its
// order; FileFlags is its own bookkeeping.
constexpr std::array<std::u16string_view, 5> kAttachmentValues = {
    u"FileName", u"FileType", u"FileURL", u"FileTimeStamp", u"FileData"};

}  // namespace

// The values of one complex field as a table of their own, TABLE.FIELD:
// read from the field's flat table, the complex id first.
struct ValueTable {
  size_t flat = 0;                     // the flat table's position among the tables
  dbmodel::Text name;                           // TABLE.FIELD
  std::vector<RowField> fields;        // the id (named as the field), then the values
  std::vector<std::u16string> columns;  // the flat table's columns, in the order of fields
  std::optional<size_t> file_data;     // an attachment's FileData among the fields
};

struct TableRows::Opened {
  explicit Opened(const dbmodel::Text& file) : database(file), value_tables_of(database.tables().size()) {}

  // The value tables of the complex fields of `table`, found at the first
  // call; their numbers run from the number of catalog tables up.
  std::pair<size_t, size_t> ValueTablesOf(size_t table);
  ValueTable MakeValueTable(size_t table, const jet::Column& column) const;

  OpenedDatabase database;
  std::vector<ValueTable> value_tables;
  std::vector<std::optional<std::pair<size_t, size_t>>> value_tables_of;  // by catalog position
};

std::pair<size_t, size_t> TableRows::Opened::ValueTablesOf(size_t table) {
  if (const auto& known = value_tables_of[table]) return *known;
  const TableInfo& info = database.Table(table);
  const size_t first = database.tables().size() + value_tables.size();
  for (size_t position : ListedColumns(database, *info.definition)) {
    const jet::Column& column = info.definition->columns[position];
    if (IsComplex(database, column)) value_tables.push_back(MakeValueTable(table, column));
  }
  const std::pair<size_t, size_t> range{first, database.tables().size() + value_tables.size()};
  value_tables_of[table] = range;
  return range;
}

// The flat table holds the type table's columns, the complex id the row
// holds and an AutoNumber of its own; the id is the one of the other two
// that is no AutoNumber.
ValueTable TableRows::Opened::MakeValueTable(size_t table, const jet::Column& column) const {
  const jet::TableDefinition& type_table = database.ComplexTypeTable(column.complex_id);
  const size_t flat = database.FlatTablePosition(column.complex_id);
  const TableInfo& flat_info = database.Table(flat);
  const jet::TableDefinition& definition = *flat_info.definition;
  const jet::Format format = database.file().header().format;
  ValueTable values;
  values.flat = flat;
  values.name = database.tables()[table].name + u'.' + column.name;
  const jet::Column* id = nullptr;
  for (const jet::Column& c : definition.columns) {
    if (type_table.FindColumn(c.name) || (c.flags & jet::kColumnAutoLong) != 0) continue;
    if (id != nullptr) base::Raise(base::FailureKind::kCorruptDatabase, database.name());
    id = &c;
  }
  if (id == nullptr) base::Raise(base::FailureKind::kCorruptDatabase, database.name());
  values.fields.push_back({column.name, CellKind::kInteger});
  values.columns.push_back(id->name);
  const auto add = [&](std::u16string_view name) {
    const std::optional<size_t> found = definition.FindColumn(name);
    if (!found) base::Raise(base::FailureKind::kCorruptDatabase, database.name());
    const jet::Column& value = definition.columns[*found];
    values.fields.push_back({value.name, KindOf(format, ValueType(flat_info, *found))});
    values.columns.push_back(value.name);
  };
  if (ComplexFieldType(type_table) == kDbAttachment) {
    for (const std::u16string_view name : kAttachmentValues) add(name);
    values.file_data = values.fields.size() - 1;
  } else {
    for (const jet::Column& c : type_table.columns) add(c.name);
  }
  return values;
}

TableRows::TableRows(const dbmodel::Text& file) : opened_(std::make_unique<Opened>(file)) {}
TableRows::TableRows(TableRows&&) noexcept = default;
TableRows::~TableRows() = default;

std::vector<size_t> TableRows::LocalTables() const {
  std::vector<size_t> local;
  const std::vector<jet::CatalogEntry>& tables = opened_->database.tables();
  for (size_t i = 0; i < tables.size(); ++i) {
    const jet::CatalogEntry& entry = tables[i];
    if (entry.type != kObjectLocalTable) continue;
    if ((TableAttributes(entry.type, entry.flags) & kDbSystemObject) != 0) continue;
    local.push_back(i);
    const auto [first, end] = opened_->ValueTablesOf(i);
    for (size_t v = first; v < end; ++v) local.push_back(v);
  }
  return local;
}

size_t TableRows::Find(const dbmodel::Text& table) const {
  const std::vector<jet::CatalogEntry>& tables = opened_->database.tables();
  const auto named = [&](std::u16string_view name) {
    return std::find_if(tables.begin(), tables.end(),
                        [&](const jet::CatalogEntry& e) { return jet::SameName(e.name, name); });
  };
  const auto found = named(table);
  if (found != tables.end()) {
    if (found->type != kObjectLocalTable) base::Raise(base::FailureKind::kNotSupported);
    return static_cast<size_t>(found - tables.begin());
  }
  // TABLE.FIELD: a complex field's values. Access allows no '.' in a name,
  // but a name written otherwise may hold one: every split is tried.
  const std::u16string_view whole = table;
  for (size_t dot = whole.find(u'.'); dot != std::u16string_view::npos;
       dot = whole.find(u'.', dot + 1)) {
    const auto owner = named(whole.substr(0, dot));
    if (owner == tables.end() || owner->type != kObjectLocalTable) continue;
    const auto [first, end] = opened_->ValueTablesOf(static_cast<size_t>(owner - tables.begin()));
    for (size_t v = first; v < end; ++v) {
      if (jet::SameName(Name(v), whole)) return v;
    }
  }
  base::Raise(base::FailureKind::kTableNotFound, table);
}

const ValueTable* TableRows::Values(size_t table) const {
  const size_t catalog = opened_->database.tables().size();
  return table < catalog ? nullptr : &opened_->value_tables[table - catalog];
}

dbmodel::Text TableRows::Name(size_t table) const {
  if (const ValueTable* values = Values(table)) return values->name;
  return opened_->database.tables()[table].name;
}

std::vector<RowField> TableRows::Fields(size_t table) const {
  if (const ValueTable* values = Values(table)) return values->fields;
  const OpenedDatabase& database = opened_->database;
  const TableInfo& info = database.Table(table);
  const jet::Format format = database.file().header().format;
  std::vector<RowField> fields;
  for (size_t position : ListedColumns(database, *info.definition)) {
    const jet::Column& column = info.definition->columns[position];
    fields.push_back({column.name, KindOf(format, ValueType(info, position))});
  }
  return fields;
}

int64_t TableRows::RecordCount(size_t table) const {
  const ValueTable* values = Values(table);
  return opened_->database.Table(values ? values->flat : table).definition->row_count;
}

void TableRows::Visit(size_t table, const CellVisitor& visit) const {
  const ValueTable* values = Values(table);
  const std::vector<RowField> fields = Fields(table);
  std::vector<std::u16string_view> names;
  names.reserve(fields.size());
  for (size_t k = 0; k < fields.size(); ++k) {
    names.push_back(values ? std::u16string_view(values->columns[k]) : fields[k].name);
  }
  std::vector<Cell> cells(fields.size());
  const OpenedDatabase& database = opened_->database;
  const TableInfo& info = database.Table(values ? values->flat : table);
  // The engine reads a calculated column's result as of its column's type.
  jet::TableDefinition definition = *info.definition;
  for (size_t i = 0; i < definition.columns.size(); ++i) {
    definition.columns[i].type = ValueType(info, i);
  }
  const std::optional<size_t> file_data = values ? values->file_data : std::nullopt;
  std::string stored;
  std::string inflated;
  database.file().VisitRows(definition, names, [&](const jet::RowView& row) {
    for (size_t k = 0; k < cells.size(); ++k) Fill(row, k, fields[k].kind, cells[k]);
    if (file_data && !cells[*file_data].null) {
      stored.swap(cells[*file_data].bytes);
      const auto* data = reinterpret_cast<const uint8_t*>(stored.data());
      UnwrapAttachment({data, stored.size()}, database.name(), inflated, cells[*file_data].bytes);
    }
    visit(cells);
  });
}

}  // namespace jetstruct::dao
