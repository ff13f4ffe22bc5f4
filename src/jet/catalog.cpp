// The catalog: the rows of MSysObjects, every object of the database.
#include <algorithm>

#include "jet/internal/engine_internal.h"

namespace jetstruct::jet {
namespace {

constexpr std::u16string_view kCatalogColumns[] = {
    u"Id",         u"ParentId", u"Name",    u"Type",        u"Flags",  u"DateCreate",
    u"DateUpdate", u"Database", u"Connect", u"ForeignName", u"LvProp",
};
enum CatalogColumn : size_t {
  kId, kParentId, kName, kType, kFlags, kDateCreate, kDateUpdate, kDatabase, kConnect,
  kForeignName, kLvProp,
};

// Whether a catalog column has the type its values are read as (a column
// the table lacks is Null throughout, which any reading takes).
bool CatalogTypeFits(CatalogColumn column, uint8_t type) {
  if (type == 0) return true;
  switch (column) {
    case kId: case kParentId: case kType: case kFlags:
      return type == kTypeByte || type == kTypeInteger || type == kTypeLong ||
             type == kTypeComplex;
    case kDateCreate: case kDateUpdate:
      return type == kTypeDateTime;
    case kName: case kDatabase: case kConnect: case kForeignName:
      return type == kTypeText || type == kTypeMemo;
    case kLvProp:
      return type == kTypeBinary || type == kTypeOle;
  }
  return false;
}

}  // namespace

std::vector<CatalogEntry> Database::ReadCatalog(std::span<const int16_t> types) const {
  if (!state_->catalog_definition) {
    state_->catalog_definition = DecodeTableDefinition(*state_, CatalogPage(*state_));
  }
  const TableDefinition& table = *state_->catalog_definition;
  ByteReader context({}, state_->name);
  for (std::u16string_view required : {u"Id", u"Name", u"Type"}) {
    context.Check(table.FindColumn(required).has_value());
  }
  std::vector<CatalogEntry> entries;
  entries.reserve(std::min<size_t>(table.row_count, 4096));
  bool types_checked = false;
  VisitRows(table, kCatalogColumns, [&](const RowView& row) {
    if (!types_checked) {
      for (size_t k = 0; k < std::size(kCatalogColumns); ++k) {
        context.Check(CatalogTypeFits(static_cast<CatalogColumn>(k), row.Type(k)));
      }
      types_checked = true;
    }
    const auto type = static_cast<int16_t>(row.Integer(kType).value_or(0));
    if (!types.empty() && std::find(types.begin(), types.end(), type) == types.end()) return;
    CatalogEntry& entry = entries.emplace_back();
    entry.type = type;
    entry.id = row.Integer(kId).value_or(0);
    entry.parent_id = row.Integer(kParentId).value_or(0);
    row.TextInto(kName, entry.name);
    entry.flags = row.Integer(kFlags).value_or(0);
    entry.date_create = row.Date(kDateCreate);
    entry.date_update = row.Date(kDateUpdate);
    row.TextInto(kDatabase, entry.database);
    row.TextInto(kConnect, entry.connect);
    row.TextInto(kForeignName, entry.foreign_name);
    row.BytesInto(kLvProp, entry.lv_prop);
  });
  return entries;
}

}  // namespace jetstruct::jet
