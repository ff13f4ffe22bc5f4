#include "dao/internal/opened_database.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "dao/dao_values.h"
#include "dao/internal/row_values.h"
#include "dao/name_order.h"
#include "jet/database_folder.h"
#include "text/utf8.h"

namespace jetstruct::dao {
namespace {

// The properties the model reports, of a table and its columns, and of a
// query; the others of a block are left undecoded.
constexpr std::array<std::u16string_view, 6> kTableProperties = {
    u"AllowZeroLength", u"DefaultValue", u"Required",
    u"ResultType",  // of a calculated column
    u"ValidationRule", u"ValidationText"};
constexpr std::array<std::u16string_view, 1> kQueryProperties = {u"ODBCTimeout"};

// The Tables container: the parent of every table and query.
constexpr int32_t kContainerParent = 0x0F000000;
constexpr int16_t kObjectContainer = 3;
constexpr std::u16string_view kTablesContainer = u"Tables";

// The file-system path of a database name; a name holding U+0000, or
// longer than any path, can be no file name. Refused before it is copied.
std::string PathOf(const dbmodel::Text& name) {
  if (name.find(u'\0') != dbmodel::Text::npos ||
      text::Utf8Length(name) > dbmodel::kLongestFileName) {
    base::Raise(base::FailureKind::kInvalidFileName);
  }
  return text::Utf8Text(name);
}

// The entries of `positions` in `catalog`, in name order (stable), each
// moved once.
std::vector<jet::CatalogEntry> SortedByName(std::vector<jet::CatalogEntry>& catalog,
                                            std::vector<uint32_t>& positions) {
  std::stable_sort(positions.begin(), positions.end(), [&](uint32_t a, uint32_t b) {
    return NameBefore(catalog[a].name, catalog[b].name);
  });
  std::vector<jet::CatalogEntry> sorted;
  sorted.reserve(positions.size());
  for (uint32_t position : positions) sorted.push_back(std::move(catalog[position]));
  return sorted;
}

// The logical indexes DAO lists, in stored order: all but the foreign-key
// entries on the primary side, which Jet keeps for itself. Jet 3 and later
// store them in name order; Jet 1/2 keeps its MSysIndexes rows in the order
// they were made, and they are listed in name order as well.
std::vector<size_t> ListedIndexes(const jet::TableDefinition& definition, jet::Format format) {
  std::vector<size_t> listed;
  for (size_t i = 0; i < definition.logical_indexes.size(); ++i) {
    const jet::LogicalIndex& index = definition.logical_indexes[i];
    const bool primary_side_reference =
        index.type == jet::kIndexTypeForeign && index.related_table_type == 1;
    if (!primary_side_reference) listed.push_back(i);
  }
  if (format == jet::Format::kJet2) {
    std::stable_sort(listed.begin(), listed.end(), [&](size_t a, size_t b) {
      return NameBefore(definition.logical_indexes[a].name, definition.logical_indexes[b].name);
    });
  }
  return listed;
}

// A Text or Memo value of a row, copied into `pool` (by way of `scratch`,
// whose buffer is reused from value to value); nothing for Null (or a value
// of another kind).
std::optional<std::u16string_view> PooledText(const jet::RowView& row, size_t k,
                                              std::u16string& scratch,
                                              PiecePool<char16_t>& pool) {
  if (!row.TextInto(k, scratch)) return std::nullopt;
  const std::span<const char16_t> copy = pool.Copy(scratch);
  return std::u16string_view(copy.data(), copy.size());
}

// Rows reserved ahead for MSysQueries, whatever count its definition claims.
constexpr uint32_t kMaxStoredQueryRows = 4096;

const jet::Property* FindIn(const jet::PropertySet* set, std::u16string_view name) {
  if (!set) return nullptr;
  for (const jet::Property& property : set->properties) {
    if (SameName(property.name, name)) return &property;
  }
  return nullptr;
}

// Points `info` at the property sets of the table and of each column.
void IndexProperties(TableInfo& info) {
  const size_t columns = info.definition ? info.definition->columns.size() : 0;
  info.column_properties.assign(columns, nullptr);
  for (const jet::PropertySet& set : info.properties) {
    if (set.kind == jet::kPropertiesOfObject && set.name.empty()) {
      if (!info.own_properties) info.own_properties = &set;
      continue;
    }
    if (set.kind != jet::kPropertiesOfColumn) continue;
    for (size_t i = 0; i < columns; ++i) {
      if (!info.column_properties[i] && SameName(info.definition->columns[i].name, set.name)) {
        info.column_properties[i] = &set;
        break;
      }
    }
  }
}

}  // namespace

const jet::Property* TableInfo::OwnProperty(std::u16string_view name) const {
  return FindIn(own_properties, name);
}

const jet::Property* TableInfo::ColumnProperty(size_t column, std::u16string_view name) const {
  return FindIn(column_properties[column], name);
}

OpenedDatabase::OpenedDatabase(const dbmodel::Text& name)
    : file_(jet::DatabaseFolder::OfProcess().Open(PathOf(name), name)),
      updatable_(file_.writable()) {
  // The Tables container, and what it may hold.
  static constexpr int16_t kModelTypes[] = {kObjectContainer, kObjectLocalTable, kObjectLink,
                                            kObjectOdbcLink, kObjectQuery};
  std::vector<jet::CatalogEntry> catalog = file_.ReadCatalog(kModelTypes);
  const auto tables_container =
      std::find_if(catalog.begin(), catalog.end(), [](const jet::CatalogEntry& entry) {
        return entry.type == kObjectContainer && entry.parent_id == kContainerParent &&
               SameName(entry.name, kTablesContainer);
      });
  if (tables_container == catalog.end())
    base::Raise(base::FailureKind::kCorruptDatabase, file_.name());
  const int32_t tables_id = tables_container->id;
  std::vector<uint32_t> tables;
  std::vector<uint32_t> queries;
  for (uint32_t i = 0; i < catalog.size(); ++i) {
    const jet::CatalogEntry& entry = catalog[i];
    if (entry.parent_id != tables_id) continue;
    switch (entry.type) {
      case kObjectLocalTable:
      case kObjectLink:
      case kObjectOdbcLink:
        tables.push_back(i);
        break;
      case kObjectQuery:
        queries.push_back(i);
        break;
      default:
        break;
    }
  }
  tables_ = SortedByName(catalog, tables);
  queries_ = SortedByName(catalog, queries);
  table_infos_.resize(tables_.size());
  query_properties_.resize(queries_.size());
  stored_queries_.resize(queries_.size());
}

const jet::TableDefinition* OpenedDatabase::FindSystemTable(std::u16string_view name) const {
  for (size_t i = 0; i < tables_.size(); ++i) {
    if (tables_[i].type == kObjectLocalTable && SameName(tables_[i].name, name)) {
      return &*Table(i).definition;
    }
  }
  return nullptr;
}

const TableInfo& OpenedDatabase::ReadTable(size_t position) const {
  const jet::CatalogEntry& entry = tables_[position];
  auto info = std::make_unique<TableInfo>();
  // Jet keeps the definition of a local table, and a copy of an ODBC
  // link's remote definition (its Id then names the page); a link to
  // another Jet or ISAM file has none here (its Id has bit 31 set).
  if (entry.type == kObjectLocalTable || (entry.type == kObjectOdbcLink && entry.id >= 0)) {
    info->definition = file_.ReadTableDefinition(entry.tdef_page());
    info->listed_indexes = ListedIndexes(*info->definition, file_.header().format);
  }
  info->properties = file_.ReadProperties(entry.lv_prop, kTableProperties);
  IndexProperties(*info);
  table_infos_[position] = std::move(info);
  return *table_infos_[position];
}

// Jet 1/2 keeps a relationship as the foreign-key index row (MSysIndexes)
// of the referencing table, which names the referenced table and its index;
// the two indexes' keys pair the fields. A reference to a table or index the
// file lacks, or keys that do not pair, is damage.
std::vector<RelationInfo> OpenedDatabase::ForeignKeyRelations() const {
  std::vector<RelationInfo> relations;
  const auto column_name = [&](const jet::TableDefinition& table, const jet::IndexKey& key) {
    for (const jet::Column& column : table.columns) {
      if (column.number == key.column_number) return column.name;
    }
    base::Raise(base::FailureKind::kCorruptDatabase, name());
  };
  std::unordered_map<uint32_t, size_t> local_tables;  // by definition page; the first of a page
  for (size_t i = 0; i < tables_.size(); ++i) {
    if (tables_[i].type == kObjectLocalTable) local_tables.try_emplace(tables_[i].tdef_page(), i);
  }
  for (size_t i = 0; i < tables_.size(); ++i) {
    if (tables_[i].type != kObjectLocalTable) continue;
    const jet::TableDefinition& foreign = *Table(i).definition;
    for (const jet::LogicalIndex& index : foreign.logical_indexes) {
      if (index.type != jet::kIndexTypeForeign) continue;
      const auto primary_position = local_tables.find(index.related_table_page);
      if (primary_position == local_tables.end())
        base::Raise(base::FailureKind::kCorruptDatabase, name());
      const jet::CatalogEntry* primary_entry = &tables_[primary_position->second];
      const jet::TableDefinition& primary = *Table(primary_position->second).definition;
      const auto referenced = std::find_if(
          primary.logical_indexes.begin(), primary.logical_indexes.end(),
          [&](const jet::LogicalIndex& other) { return other.number == index.related_index; });
      if (referenced == primary.logical_indexes.end())
        base::Raise(base::FailureKind::kCorruptDatabase, name());
      const auto& foreign_keys = foreign.real_indexes[static_cast<size_t>(index.real_index)].keys;
      const auto& primary_keys = primary.real_indexes[static_cast<size_t>(referenced->real_index)].keys;
      if (foreign_keys.size() != primary_keys.size())
        base::Raise(base::FailureKind::kCorruptDatabase, name());
      RelationInfo& relation = relations.emplace_back();
      relation.name = index.name;
      relation.table = primary_entry->name;
      relation.foreign_table = tables_[i].name;
      relation.attributes = (index.cascade_updates ? kDbRelationUpdateCascade : 0) |
                            (index.cascade_deletes ? kDbRelationDeleteCascade : 0);
      for (size_t k = 0; k < foreign_keys.size(); ++k) {
        relation.fields.push_back({static_cast<int32_t>(k), column_name(primary, primary_keys[k]),
                                   column_name(foreign, foreign_keys[k])});
      }
    }
  }
  return relations;
}

const std::vector<RelationInfo>& OpenedDatabase::Relations() const {
  if (relations_) return *relations_;
  std::vector<RelationInfo> relations;
  if (file_.header().format == jet::Format::kJet2) {
    relations = ForeignKeyRelations();
  } else if (const jet::TableDefinition* definition = FindSystemTable(u"MSysRelationships")) {
    static constexpr std::array<std::u16string_view, 7> kColumns = {
        u"szRelationship",    u"grbit", u"icolumn", u"szObject", u"szColumn", u"szReferencedObject",
        u"szReferencedColumn"};
    // A relation has a row for each pair of fields: its position by name.
    std::unordered_map<dbmodel::Text, size_t> positions;
    dbmodel::Text name;
    file_.VisitRows(*definition, kColumns, [&](const jet::RowView& row) {
      if (!row.TextInto(0, name)) name.clear();
      const auto [position, added] = positions.try_emplace(name, relations.size());
      if (added) {
        RelationInfo& relation = relations.emplace_back();
        relation.name = name;
        relation.attributes = row.Integer(1).value_or(0);
        row.TextInto(3, relation.foreign_table);
        row.TextInto(5, relation.table);
      }
      RelationInfo::FieldPair& pair = relations[position->second].fields.emplace_back();
      pair.position = row.Integer(2).value_or(0);
      row.TextInto(6, pair.name);
      row.TextInto(4, pair.foreign_name);
    });
  }
  for (RelationInfo& relation : relations) {
    std::stable_sort(relation.fields.begin(), relation.fields.end(),
                     [](const RelationInfo::FieldPair& a, const RelationInfo::FieldPair& b) {
                       return a.position < b.position;
                     });
  }
  std::stable_sort(
      relations.begin(), relations.end(),
      [](const RelationInfo& a, const RelationInfo& b) { return NameBefore(a.name, b.name); });
  relations_ = std::move(relations);
  return *relations_;
}

// MSysComplexColumns read once: each ComplexID's type table and flat table,
// as positions in tables(). The first row of a ComplexID that names a type
// table counts.
const OpenedDatabase::ComplexTables& OpenedDatabase::ComplexColumn(uint32_t complex_id) const {
  if (!complex_tables_) {
    std::unordered_map<uint32_t, ComplexTables> found;
    if (const jet::TableDefinition* definition = FindSystemTable(u"MSysComplexColumns")) {
      std::unordered_map<int32_t, size_t> local_tables;  // by catalog Id; the first of an Id
      for (size_t i = 0; i < tables_.size(); ++i) {
        if (tables_[i].type == kObjectLocalTable) local_tables.try_emplace(tables_[i].id, i);
      }
      const auto position = [&](std::optional<int32_t> id) {
        const auto table = id ? local_tables.find(*id) : local_tables.end();
        return table == local_tables.end() ? kNoTable : table->second;
      };
      static constexpr std::array<std::u16string_view, 3> kColumns = {
          u"ComplexID", u"ComplexTypeObjectID", u"FlatTableID"};
      file_.VisitRows(*definition, kColumns, [&](const jet::RowView& row) {
        const std::optional<int32_t> id = row.Integer(0);
        const std::optional<int32_t> type_table = row.Integer(1);
        if (!id || !type_table) return;
        found.try_emplace(static_cast<uint32_t>(*id),
                          ComplexTables{position(type_table), position(row.Integer(2))});
      });
    }
    complex_tables_ = std::move(found);
  }
  // Access writes the row with the column: a column without one is damage.
  const auto tables = complex_tables_->find(complex_id);
  if (tables == complex_tables_->end()) base::Raise(base::FailureKind::kCorruptDatabase, name());
  return tables->second;
}

// A row of MSysComplexColumns naming a table the catalog lacks is damage.
size_t OpenedDatabase::Present(size_t position) const {
  if (position == kNoTable) base::Raise(base::FailureKind::kCorruptDatabase, name());
  return position;
}

// The rows of a query are mostly stored together: runs of one ObjectId are
// sorted, not rows, and each row then moves once. A run's key holds its
// stored position, so that the rows of one query keep their stored order.
// Saves 6.4% of a whole Nwind request's instructions (callgrind, 2026-12).
void OrderByObjectId(std::vector<QueryRow>& rows) {
  std::vector<std::tuple<int64_t, uint32_t, uint32_t>> runs;  // ObjectId, first row, end
  for (uint32_t i = 0; i < rows.size(); ++i) {
    const std::optional<int32_t>& id = rows[i].object_id;
    const int64_t key = id ? int64_t{*id} : INT64_MIN;
    if (runs.empty() || std::get<0>(runs.back()) != key) runs.emplace_back(key, i, i);
    std::get<2>(runs.back()) = i + 1;
  }
  if (std::is_sorted(runs.begin(), runs.end())) return;
  std::sort(runs.begin(), runs.end());
  std::vector<QueryRow> sorted;
  sorted.reserve(rows.size());
  for (const auto& [id, first, end] : runs) {
    sorted.insert(sorted.end(), rows.begin() + first, rows.begin() + end);
  }
  rows = std::move(sorted);
}

// All of MSysQueries, read once and laid out by ObjectId (rows of one query
// keep their stored order), so that each query finds its rows as one run.
std::span<const QueryRow> OpenedDatabase::QueryRows(int32_t object_id) const {
  if (!query_rows_) {
    QueryRowTable table;
    if (const jet::TableDefinition* definition = FindSystemTable(u"MSysQueries")) {
      static constexpr std::array<std::u16string_view, 8> kQueryColumns = {
          u"ObjectId", u"Attribute",  u"Order", u"Name1",
          u"Name2",    u"Expression", u"Flag",  u"LvExtra"};
      std::vector<QueryRow>& rows = table.rows;
      rows.reserve(std::min(definition->row_count, kMaxStoredQueryRows));
      std::u16string text;
      file_.VisitRows(*definition, kQueryColumns, [&](const jet::RowView& row) {
        QueryRow& added = rows.emplace_back();
        added.object_id = row.Integer(0);
        if (auto attribute = row.Integer(1)) added.attribute = static_cast<uint8_t>(*attribute);
        if (auto order = row.InRowBytes(2)) added.order = table.orders.Copy(*order);
        added.name1 = PooledText(row, 3, text, table.texts);
        added.name2 = PooledText(row, 4, text, table.texts);
        added.expression = PooledText(row, 5, text, table.texts);
        if (auto flag = row.Integer(6)) added.flag = static_cast<int16_t>(*flag);
        added.lv_extra = row.Integer(7);
      });
      OrderByObjectId(rows);
    }
    query_rows_ = std::move(table);
  }
  const std::vector<QueryRow>& rows = query_rows_->rows;
  const std::optional<int32_t> key = object_id;
  const auto first = std::lower_bound(
      rows.begin(), rows.end(), key,
      [](const QueryRow& row, const std::optional<int32_t>& id) { return row.object_id < id; });
  const auto last = std::upper_bound(
      first, rows.end(), key,
      [](const std::optional<int32_t>& id, const QueryRow& row) { return id < row.object_id; });
  return {first, last};
}

const StoredQuery& OpenedDatabase::Query(size_t position) const {
  if (!stored_queries_[position]) {
    const jet::CatalogEntry& entry = queries_[position];
    stored_queries_[position] = std::make_unique<const StoredQuery>(
        RebuildQuery(entry.name, entry.flags, QueryRows(entry.id),
                     file_.header().format == jet::Format::kJet2 ? EmptySelect::kEmptyList
                                                                 : EmptySelect::kCorrupt,
                     file_.header().format == jet::Format::kAce ? DerivedTables::kParenthesized
                                                                : DerivedTables::kBracketed));
  }
  return *stored_queries_[position];
}

const std::vector<jet::PropertySet>& OpenedDatabase::QueryProperties(size_t position) const {
  if (!query_properties_[position]) {
    query_properties_[position] = std::make_unique<const std::vector<jet::PropertySet>>(
        file_.ReadProperties(queries_[position].lv_prop, kQueryProperties));
  }
  return *query_properties_[position];
}

}  // namespace jetstruct::dao
