#include "report/dbmodel/opened_database.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "report/dbmodel/dao_values.h"
#include "report/dbmodel/file_path.h"
#include "report/dbmodel/name_order.h"
#include "report/dbmodel/row_values.h"

namespace jetstruct::dbmodel {
namespace {

constexpr int32_t kInvalidFileName = 3055;

// The Tables container: the parent of every table and query.
constexpr int32_t kContainerParent = 0x0F000000;
constexpr int16_t kObjectContainer = 3;
constexpr std::u16string_view kTablesContainer = u"Tables";

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 0x20);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 0x20);
    if (x != y) return false;
  }
  return true;
}

jet::Database OpenFile(const Text& name) {
  if (name.find(u'\0') != Text::npos) jet::RaiseFailure(kInvalidFileName, name);
  return jet::Database::Open(Utf8Path(name), name);
}

void SortByName(std::vector<jet::CatalogEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const jet::CatalogEntry& a, const jet::CatalogEntry& b) {
                     return NameBefore(a.name, b.name);
                   });
}

// The logical indexes DAO lists, in stored order: all but the foreign-key
// entries on the primary side, which Jet keeps for itself.
std::vector<size_t> ListedIndexes(const jet::TableDefinition& definition) {
  std::vector<size_t> listed;
  for (size_t i = 0; i < definition.logical_indexes.size(); ++i) {
    const jet::LogicalIndex& index = definition.logical_indexes[i];
    const bool primary_side_reference =
        index.type == jet::kIndexTypeForeign && index.related_table_type == 1;
    if (!primary_side_reference) listed.push_back(i);
  }
  return listed;
}

}  // namespace

const jet::Property* TableInfo::FindProperty(std::u16string_view column,
                                             std::u16string_view name) const {
  const uint16_t kind = column.empty() ? jet::kPropertiesOfObject : jet::kPropertiesOfColumn;
  for (const jet::PropertySet& set : properties) {
    if (set.kind != kind || !SameName(set.name, column)) continue;
    for (const jet::Property& property : set.properties) {
      if (SameName(property.name, name)) return &property;
    }
  }
  return nullptr;
}

OpenedDatabase::OpenedDatabase(const Text& name)
    : name_(name), file_(OpenFile(name)), updatable_(access(Utf8Path(name).c_str(), W_OK) == 0) {
  std::vector<jet::CatalogEntry> catalog = file_.ReadCatalog();
  const auto tables_container =
      std::find_if(catalog.begin(), catalog.end(), [](const jet::CatalogEntry& entry) {
        return entry.type == kObjectContainer && entry.parent_id == kContainerParent &&
               SameName(entry.name, kTablesContainer);
      });
  if (tables_container == catalog.end()) Raise(jet::kFailureCorrupt);
  const int32_t tables_id = tables_container->id;
  for (jet::CatalogEntry& entry : catalog) {
    if (entry.parent_id != tables_id) continue;
    switch (entry.type) {
      case kObjectLocalTable:
        system_tables_.push_back(entry);
        tables_.push_back(std::move(entry));
        break;
      case kObjectLink:
      case kObjectOdbcLink:
        tables_.push_back(std::move(entry));
        break;
      case kObjectQuery:
        queries_.push_back(std::move(entry));
        break;
      default:
        break;
    }
  }
  SortByName(tables_);
  SortByName(queries_);
  table_infos_.resize(tables_.size());
  query_properties_.resize(queries_.size());
}

void OpenedDatabase::Raise(int32_t number) const { jet::RaiseFailure(number, name_); }

const jet::CatalogEntry* OpenedDatabase::FindSystemTable(std::u16string_view name) const {
  for (const jet::CatalogEntry& entry : system_tables_) {
    if (SameName(entry.name, name)) return &entry;
  }
  return nullptr;
}

const TableInfo& OpenedDatabase::Table(size_t position) const {
  if (!table_infos_[position]) {
    const jet::CatalogEntry& entry = tables_[position];
    auto info = std::make_unique<TableInfo>();
    if (entry.type == kObjectLocalTable) {
      info->definition = file_.ReadTableDefinition(entry.tdef_page());
      info->listed_indexes = ListedIndexes(*info->definition);
    }
    info->properties = file_.ReadProperties(entry.lv_prop);
    table_infos_[position] = std::move(info);
  }
  return *table_infos_[position];
}

const std::vector<RelationInfo>& OpenedDatabase::Relations() const {
  if (relations_) return *relations_;
  std::vector<RelationInfo> relations;
  if (const jet::CatalogEntry* entry = FindSystemTable(u"MSysRelationships")) {
    static constexpr std::array<std::u16string_view, 7> kColumns = {
        u"szRelationship", u"grbit",  u"icolumn", u"szObject",
        u"szColumn",       u"szReferencedObject", u"szReferencedColumn"};
    const jet::TableDefinition definition = file_.ReadTableDefinition(entry->tdef_page());
    for (const jet::Row& row : file_.ReadRows(definition, kColumns)) {
      const Text name = TextValue(row.values[0]);
      auto relation = std::find_if(relations.begin(), relations.end(),
                                   [&](const RelationInfo& r) { return r.name == name; });
      if (relation == relations.end()) {
        RelationInfo added;
        added.name = name;
        added.attributes = IntegerValue(row.values[1]);
        added.foreign_table = TextValue(row.values[3]);
        added.table = TextValue(row.values[5]);
        relations.push_back(std::move(added));
        relation = relations.end() - 1;
      }
      relation->fields.push_back({IntegerValue(row.values[2]), TextValue(row.values[6]),
                                  TextValue(row.values[4])});
    }
  }
  for (RelationInfo& relation : relations) {
    std::stable_sort(relation.fields.begin(), relation.fields.end(),
                     [](const RelationInfo::FieldPair& a, const RelationInfo::FieldPair& b) {
                       return a.position < b.position;
                     });
  }
  std::stable_sort(relations.begin(), relations.end(),
                   [](const RelationInfo& a, const RelationInfo& b) {
                     return NameBefore(a.name, b.name);
                   });
  relations_ = std::move(relations);
  return *relations_;
}

const std::vector<jet::PropertySet>& OpenedDatabase::QueryProperties(size_t position) const {
  if (!query_properties_[position]) {
    query_properties_[position] = std::make_unique<const std::vector<jet::PropertySet>>(
        file_.ReadProperties(queries_[position].lv_prop));
  }
  return *query_properties_[position];
}

}  // namespace jetstruct::dbmodel
