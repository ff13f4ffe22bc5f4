// The rows of local tables through the engine's row walk: the listed
// fields' values put into cells whose buffers are kept from row to row.
#include "dao/table_rows.h"

#include <algorithm>

#include "dao/dao_values.h"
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

}  // namespace

struct TableRows::Opened {
  explicit Opened(const dbmodel::Text& file) : database(file) {}
  OpenedDatabase database;
};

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
  }
  return local;
}

size_t TableRows::Find(const dbmodel::Text& table) const {
  const std::vector<jet::CatalogEntry>& tables = opened_->database.tables();
  const auto found = std::find_if(tables.begin(), tables.end(), [&](const jet::CatalogEntry& e) {
    return jet::SameName(e.name, table);
  });
  if (found == tables.end()) base::Raise(base::FailureKind::kTableNotFound, table);
  if (found->type != kObjectLocalTable) base::Raise(base::FailureKind::kNotSupported);
  return static_cast<size_t>(found - tables.begin());
}

dbmodel::Text TableRows::Name(size_t table) const { return opened_->database.tables()[table].name; }

std::vector<RowField> TableRows::Fields(size_t table) const {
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
  return opened_->database.Table(table).definition->row_count;
}

void TableRows::Visit(size_t table, const CellVisitor& visit) const {
  const std::vector<RowField> fields = Fields(table);
  std::vector<std::u16string_view> names;
  names.reserve(fields.size());
  for (const RowField& field : fields) names.push_back(field.name);
  std::vector<Cell> cells(fields.size());
  const OpenedDatabase& database = opened_->database;
  const TableInfo& info = database.Table(table);
  // The engine reads a calculated column's result as of its column's type.
  jet::TableDefinition definition = *info.definition;
  for (size_t i = 0; i < definition.columns.size(); ++i) {
    definition.columns[i].type = ValueType(info, i);
  }
  database.file().VisitRows(definition, names,
                            [&](const jet::RowView& row) {
                              for (size_t k = 0; k < cells.size(); ++k) {
                                Fill(row, k, fields[k].kind, cells[k]);
                              }
                              visit(cells);
                            });
}

}  // namespace jetstruct::dao
