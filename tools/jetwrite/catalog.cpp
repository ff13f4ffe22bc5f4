// The catalog: MSysObjects and the other system tables (MSysACEs,
// MSysQueries, MSysRelationships), their rows for the objects of a
// description, and the property blocks those rows carry.
#include <algorithm>
#include <iterator>
#include <map>
#include <optional>

#include "jetwrite/internal/bytes.h"
#include "jetwrite/internal/writer_state.h"

namespace jetstruct::jetwrite {
namespace {

// The system tables, in the order of system_tables_, and the columns of
// MSysObjects by number.
enum SystemTable : size_t { kObjects, kAces, kQueries, kRelationships };
enum ObjectsColumn : size_t {
  kObjectId, kParentId, kName, kType, kDateCreate, kDateUpdate, kOwner, kFlags, kDatabase,
  kConnect, kForeignName, kRmtInfoShort, kRmtInfoLong, kLv, kLvProp, kLvModule, kLvExtra,
  kObjectsColumns,
};

// The names chunk of a property block.
constexpr uint16_t kPropertyNamesChunk = 0x0080;

Index SystemIndex(std::u16string name, std::vector<std::u16string> columns, bool primary,
                  bool unique) {
  Index index;
  index.name = std::move(name);
  for (std::u16string& column : columns) index.columns.push_back({std::move(column), false});
  index.primary = primary;
  index.unique = unique;
  return index;
}

Table ObjectsTable() {
  Table table;
  table.name = u"MSysObjects";
  table.columns = {
      MakeColumn(u"Id", ColumnType::kLong),
      MakeColumn(u"ParentId", ColumnType::kLong),
      MakeColumn(u"Name", ColumnType::kText, 255),
      MakeColumn(u"Type", ColumnType::kInteger),
      MakeColumn(u"DateCreate", ColumnType::kDateTime),
      MakeColumn(u"DateUpdate", ColumnType::kDateTime),
      MakeColumn(u"Owner", ColumnType::kBinary, 255),
      MakeColumn(u"Flags", ColumnType::kLong),
      MakeColumn(u"Database", ColumnType::kMemo),
      MakeColumn(u"Connect", ColumnType::kMemo),
      MakeColumn(u"ForeignName", ColumnType::kText, 255),
      MakeColumn(u"RmtInfoShort", ColumnType::kBinary, 255),
      MakeColumn(u"RmtInfoLong", ColumnType::kOle),
      MakeColumn(u"Lv", ColumnType::kOle),
      MakeColumn(u"LvProp", ColumnType::kOle),
      MakeColumn(u"LvModule", ColumnType::kOle),
      MakeColumn(u"LvExtra", ColumnType::kOle),
  };
  table.indexes = {SystemIndex(u"Id", {u"Id"}, true, true),
                   SystemIndex(u"ParentIdName", {u"ParentId", u"Name"}, false, true)};
  return table;
}

Table AcesTable() {
  Table table;
  table.name = u"MSysACEs";
  table.columns = {
      MakeColumn(u"ACM", ColumnType::kLong), MakeColumn(u"FInheritable", ColumnType::kBoolean),
      MakeColumn(u"ObjectId", ColumnType::kLong), MakeColumn(u"SID", ColumnType::kBinary, 255)};
  table.indexes = {SystemIndex(u"ObjectId", {u"ObjectId"}, false, false)};
  return table;
}

Table QueriesTable(Format format) {
  Table table;
  table.name = u"MSysQueries";
  table.columns = {
      MakeColumn(u"ObjectId", ColumnType::kLong),     MakeColumn(u"Attribute", ColumnType::kByte),
      MakeColumn(u"Order", ColumnType::kBinary, 255), MakeColumn(u"Name1", ColumnType::kText, 255),
      MakeColumn(u"Name2", ColumnType::kText, 255),   MakeColumn(u"Expression", ColumnType::kMemo),
      MakeColumn(u"Flag", ColumnType::kInteger)};
  if (HasJet4Layout(format)) table.columns.push_back(MakeColumn(u"LvExtra", ColumnType::kLong));
  table.indexes = {
      SystemIndex(u"ObjectIdAttribute", {u"ObjectId", u"Attribute", u"Order"}, false, true)};
  return table;
}

Table RelationshipsTable() {
  Table table;
  table.name = u"MSysRelationships";
  table.columns = {MakeColumn(u"szRelationship", ColumnType::kText, 64),
                   MakeColumn(u"grbit", ColumnType::kLong),
                   MakeColumn(u"ccolumn", ColumnType::kLong),
                   MakeColumn(u"icolumn", ColumnType::kLong),
                   MakeColumn(u"szObject", ColumnType::kText, 64),
                   MakeColumn(u"szColumn", ColumnType::kText, 64),
                   MakeColumn(u"szReferencedObject", ColumnType::kText, 64),
                   MakeColumn(u"szReferencedColumn", ColumnType::kText, 64)};
  table.indexes = {SystemIndex(u"szObject", {u"szObject"}, false, false),
                   SystemIndex(u"szReferencedObject", {u"szReferencedObject"}, false, false),
                   SystemIndex(u"szRelationship", {u"szRelationship"}, false, false)};
  return table;
}

// Jet 4 keeps the entries of its own tables in the order of their names
// (ignoring case), the data in the order they were made in.
void SortEntriesByName(Table& table) {
  std::vector<uint16_t> order(table.columns.size());
  for (uint16_t i = 0; i < order.size(); ++i) order[i] = i;
  auto folded = [&](uint16_t i) {
    std::u16string name = table.columns[i].name;
    for (char16_t& c : name) c = c >= u'a' && c <= u'z' ? c - 32 : c;
    return name;
  };
  std::sort(order.begin(), order.end(),
            [&](uint16_t a, uint16_t b) { return folded(a) < folded(b); });
  std::vector<Column> columns;
  for (uint16_t i : order) columns.push_back(table.columns[i]);
  table.columns = std::move(columns);
  table.column_numbers = std::move(order);
}

// The type as the query's attribute-1 row flags it, by the catalog's type
// (a multiple of 16): select 1, crosstab 6, delete 5, update 4, append 3,
// make-table 2, DDL 7, pass-through 8, union 9, pass-through returning no
// records 10.
int16_t QueryTypeRowFlag(QueryType type) {
  constexpr int16_t kRowFlags[] = {1, 6, 5, 4, 3, 2, 7, 8, 9, 10};
  const size_t index = static_cast<uint8_t>(type) / 16;
  return index < std::size(kRowFlags) ? kRowFlags[index] : 1;
}

Value TextOrNull(const std::u16string& text) {
  if (text.empty()) return std::monostate{};
  return text;
}

// One MSysQueries row of a query, before its order.
struct QueryPart {
  int attribute;
  std::optional<int16_t> flag;
  std::u16string name1;
  std::u16string name2;
  std::u16string expression;
  int32_t lv_extra = 0;
};

// The parts of a query: attribute 0 opens, 255 closes; between them the
// type (1), parameters (2), select options (3), source database (4), tables
// (5), output columns (6), joins (7), WHERE (8), GROUP BY (9), HAVING (10),
// ORDER BY (11) and any rows of later kinds.
std::vector<QueryPart> QueryParts(const Query& query) {
  const std::u16string none;
  std::vector<QueryPart> parts;
  parts.push_back({0, 0});
  const bool pass_through = query.type == QueryType::kPassThrough ||
                            query.type == QueryType::kPassThroughNoRecords;
  std::u16string statement;
  if (query.type == QueryType::kDdl || pass_through) {
    statement = query.sql;
    statement.push_back(u'\0');  // Jet keeps the text with its terminator
  }
  parts.push_back({1, QueryTypeRowFlag(query.type), pass_through ? query.connect : query.target,
                   query.target_database, statement});
  for (const QueryParameter& parameter : query.parameters) {
    parts.push_back({2, static_cast<int16_t>(parameter.type), parameter.name, none, none,
                     parameter.text_length});
  }
  if (query.select_options != 0 || !query.top.empty()) {
    parts.push_back({3, query.select_options, query.top});
  }
  if (!query.source_database.empty()) parts.push_back({4, std::nullopt, query.source_database});
  for (const QueryTable& table : query.tables) {
    parts.push_back({5, std::nullopt, table.name, table.alias, table.select});
  }
  if (query.type == QueryType::kUnion) {
    parts.push_back({5, std::nullopt, none, u"X7YZ_____1", query.union_left});
    parts.push_back({5, std::nullopt, none, u"X7YZ_____2", query.union_right});
  }
  for (const QueryColumn& column : query.columns) {
    parts.push_back({6, column.flag, column.alias, column.target, column.expression});
  }
  for (const QueryJoin& join : query.joins) {
    parts.push_back({7, static_cast<int16_t>(join.kind), join.left, join.right, join.on});
  }
  if (!query.where.empty()) parts.push_back({8, std::nullopt, none, none, query.where});
  for (const QueryGroup& group : query.group_by) {
    parts.push_back({9, group.flag, none, none, group.expression});
  }
  if (!query.having.empty()) parts.push_back({10, std::nullopt, none, none, query.having});
  for (const QueryOrder& sort : query.order_by) {
    parts.push_back({11, std::nullopt, sort.descending ? u"D" : none, none, sort.expression});
  }
  for (const QueryExtraRow& extra : query.extra_rows) {
    parts.push_back({extra.attribute, extra.flag, extra.name1, none, extra.expression,
                     extra.lv_extra});
  }
  parts.push_back({255, std::nullopt});
  return parts;
}

}  // namespace

TableLayout CatalogLayout(Format format) {
  const uint16_t text = format == Format::kJet3 ? 255 : 510;
  TableLayout layout;
  layout.table_type = jet::kTableTypeSystem;
  layout.columns = {
      {u"Id", jet::kTypeLong, 4},          {u"ParentId", jet::kTypeLong, 4},
      {u"Name", jet::kTypeText, text},     {u"Type", jet::kTypeInteger, 2},
      {u"DateCreate", jet::kTypeDateTime, 8}, {u"DateUpdate", jet::kTypeDateTime, 8},
      {u"Flags", jet::kTypeLong, 4},       {u"Database", jet::kTypeMemo, 0},
      {u"Connect", jet::kTypeMemo, 0},     {u"ForeignName", jet::kTypeText, text},
      {u"LvProp", jet::kTypeOle, 0},
  };
  layout.indexes = {{u"Id", {{0, true}}, jet::kIndexUnique | jet::kIndexRequired,
                     jet::kIndexTypePrimary}};
  return layout;
}

void Writer::BuildSystemTables() {
  system_tables_ = {ObjectsTable(), AcesTable(), QueriesTable(db_.format), RelationshipsTable()};
  if (HasJet4Layout(db_.format)) {
    for (Table& table : system_tables_) SortEntriesByName(table);
  }
}

// A catalog row (MSysObjects) of one object.
struct Writer::CatalogObject {
  uint32_t id;
  uint32_t parent;
  std::u16string name;
  int16_t type;
  double created;
  double updated;
  uint32_t flags;
  std::u16string database;
  std::u16string connect;
  std::u16string foreign_name;
  std::string properties;  // the LvProp block, empty for none
};

// A row of a system table from its values in the order of the column
// numbers, as the tables above list them.
void Writer::AddSystemRow(Table& table, std::vector<Value> by_number) {
  if (table.column_numbers.empty()) {
    table.rows.push_back(std::move(by_number));
    return;
  }
  std::vector<Value> row(by_number.size());
  for (size_t i = 0; i < row.size(); ++i) row[i] = std::move(by_number[table.column_numbers[i]]);
  table.rows.push_back(std::move(row));
}

void Writer::AddCatalogRow(const CatalogObject& object) {
  std::vector<Value> row(kObjectsColumns);
  row[kObjectId] = int64_t{static_cast<int32_t>(object.id)};
  row[kParentId] = int64_t{static_cast<int32_t>(object.parent)};
  row[kName] = object.name;
  row[kType] = int64_t{object.type};
  row[kDateCreate] = object.created;
  row[kDateUpdate] = object.updated;
  row[kFlags] = int64_t{static_cast<int32_t>(object.flags)};
  row[kDatabase] = TextOrNull(object.database);
  row[kConnect] = TextOrNull(object.connect);
  row[kForeignName] = TextOrNull(object.foreign_name);
  if (!object.properties.empty()) row[kLvProp] = Bytes{object.properties};
  AddSystemRow(system_tables_[kObjects], std::move(row));
}

void Writer::AddContainerRows() {
  const double made = db_.creation_date;
  for (auto [id, name] : {std::pair{kIdTables, u"Tables"}, std::pair{kIdDatabases, u"Databases"},
                          std::pair{kIdRelationships, u"Relationships"}}) {
    AddCatalogRow({id, kIdRoot, name, kTypeContainer, made, made, kSystemObjectFlag});
  }
}

void Writer::AddDatabaseObjectRow() {
  const double made = db_.creation_date;
  std::vector<Property> properties = db_.properties;
  properties.insert(properties.begin(),
                    TextProperty(u"AccessVersion", std::u16string(layout_.access_version), false));
  AddCatalogRow({kIdDatabaseObject, kIdDatabases, u"MSysDb", kTypeDatabaseObject, made, made,
                 kSystemObjectFlag, {}, {}, {}, PropertyBlock(codec_, layout_.property_magic, {{u"", &properties}})});
}

// A table's object carries the properties of the table and of its columns.
void Writer::AddTableRows() {
  auto date_or_made = [&](double date) { return date != 0 ? date : db_.creation_date; };
  for (const TablePlan& plan : plans_) {
    const Table& table = *plan.table;
    PropertySets sets{{u"", &table.properties}};
    for (const Column& column : table.columns) {
      if (!column.deleted) sets.emplace_back(column.name, &column.properties);
    }
    uint32_t flags = plan.system_table ? kSystemObjectFlag : 0;
    if (table.system) flags |= kApplicationSystemFlag;
    if (table.hidden) flags |= kHiddenFlag;
    AddCatalogRow({plan.page(), kIdTables, table.name, kTypeTable, date_or_made(table.date_created),
                   date_or_made(table.date_updated), flags, {}, {}, {}, PropertyBlock(codec_, layout_.property_magic, sets)});
  }
}

void Writer::AddLinkedTableRows(uint32_t& next_id) {
  const double made = db_.creation_date;
  for (const LinkedTable& link : db_.linked_tables) {
    const bool odbc = link.kind == LinkedTable::Kind::kOdbc;
    uint32_t flags = odbc ? kOdbcLinkFlag : kAccessLinkFlag;
    if (link.saved_password) flags |= kSavedPasswordFlag;
    if (link.hidden) flags |= kHiddenFlag;
    AddCatalogRow({next_id++, kIdTables, link.name, odbc ? kTypeOdbcLink : kTypeAccessLink, made,
                   made, flags, link.database, link.connect, link.foreign_name,
                   PropertyBlock(codec_, layout_.property_magic, {{u"", &link.properties}})});
  }
}

// A query's object keeps its type in its flags; its parts are rows of
// MSysQueries.
void Writer::AddQueryObjects(uint32_t& next_id) {
  auto date_or_made = [&](double date) { return date != 0 ? date : db_.creation_date; };
  for (const Query& query : db_.queries) {
    const uint32_t id = next_id++;
    uint32_t flags = static_cast<uint32_t>(query.type);
    if (query.hidden) flags |= kHiddenFlag;
    AddCatalogRow({id, kIdTables, query.name, kTypeQuery, date_or_made(query.date_created),
                   date_or_made(query.date_updated), flags, {}, {}, {},
                   PropertyBlock(codec_, layout_.property_magic, {{u"", &query.properties}})});
    AddQueryRows(query, id);
  }
}

// The MSysRelationships rows of a relationship, one per pair of columns it
// joins, in the columns' order of RelationshipsTable.
std::vector<std::vector<Value>> RelationshipRows(const Relationship& relationship) {
  const int64_t grbit = (relationship.one_to_one ? 0x1 : 0) | (relationship.enforced ? 0 : 0x2) |
                        (relationship.cascade_updates ? 0x100 : 0) |
                        (relationship.cascade_deletes ? 0x1000 : 0) |
                        (relationship.left_join ? 0x1000000 : 0) |
                        (relationship.right_join ? 0x2000000 : 0);
  const auto column_count = static_cast<int64_t>(relationship.columns.size());
  std::vector<std::vector<Value>> rows;
  for (size_t i = 0; i < relationship.columns.size(); ++i) {
    const auto& [primary_column, foreign_column] = relationship.columns[i];
    rows.push_back({relationship.name, grbit, column_count, static_cast<int64_t>(i),
                    relationship.foreign_table, foreign_column, relationship.table,
                    primary_column});
  }
  return rows;
}

// A relationship's object, and its rows of MSysRelationships.
void Writer::AddRelationshipRows(uint32_t& next_id) {
  const double made = db_.creation_date;
  for (const Relationship& relationship : db_.relationships) {
    AddCatalogRow({next_id++, kIdRelationships, relationship.name, kTypeRelationship, made, made, 0});
    for (std::vector<Value>& row : RelationshipRows(relationship)) {
      AddSystemRow(system_tables_[kRelationships], std::move(row));
    }
  }
}

void Writer::AddCatalog() {
  AddContainerRows();
  AddDatabaseObjectRow();
  AddTableRows();
  uint32_t next_id = kIdFirstObject;
  AddLinkedTableRows(next_id);
  AddQueryObjects(next_id);
  AddRelationshipRows(next_id);
}

// The MSysQueries rows of a query, in the columns' order of QueriesTable:
// its parts (QueryParts), each with its order, which counts 1, 2 ...
// within an attribute, stored big-endian so that the key sorts in that
// order.
std::vector<std::vector<Value>> QueryRows(const Query& query, uint32_t id, bool lv_extra) {
  std::vector<std::vector<Value>> rows;
  std::map<int, uint32_t> order;
  for (const QueryPart& part : QueryParts(query)) {
    std::string key;
    const uint32_t n = ++order[part.attribute];
    for (int shift = 24; shift >= 0; shift -= 8) Put8(key, n >> shift);
    std::vector<Value> row{int64_t{static_cast<int32_t>(id)},
                           int64_t{part.attribute},
                           Bytes{key},
                           TextOrNull(part.name1),
                           TextOrNull(part.name2),
                           TextOrNull(part.expression),
                           part.flag ? Value{int64_t{*part.flag}} : Value{}};
    if (lv_extra) row.push_back(part.lv_extra ? Value{int64_t{part.lv_extra}} : Value{});
    rows.push_back(std::move(row));
  }
  return rows;
}

void Writer::AddQueryRows(const Query& query, uint32_t id) {
  for (std::vector<Value>& row : QueryRows(query, id, HasJet4Layout(db_.format))) {
    AddSystemRow(system_tables_[kQueries], std::move(row));
  }
}

namespace {

std::string PropertyValue(const TextCodec& codec, const Property& property) {
  std::string value;
  if (const bool* truth = std::get_if<bool>(&property.value)) {
    Put8(value, *truth ? 1 : 0);
  } else if (const int64_t* integer = std::get_if<int64_t>(&property.value)) {
    value = IntegerBytes(static_cast<uint8_t>(property.type), *integer);
  } else if (const std::u16string* text = std::get_if<std::u16string>(&property.value)) {
    value = codec.Encode(*text);
  } else if (const Bytes* bytes = std::get_if<Bytes>(&property.value)) {
    value = bytes->data;
  } else if (const double* floating = std::get_if<double>(&property.value)) {
    value = FloatingBytes(static_cast<uint8_t>(property.type), *floating);
  }
  return value;
}

}  // namespace

// Property block (MSysObjects.LvProp):
//   "KKD\0" (Jet 1/2, Jet 3) / "MR2\0" (Jet 4), then chunks of 4-byte length (the
//   chunk's own bytes included) and 2-byte kind:
//   kind 0x0080: the property names, each a 2-byte byte count and the name;
//   kind 0x0000 (the object, the first set) / 0x0001 (a named column):
//   4-byte length and 2-byte byte count of the name, the name, then per
//   property: 2-byte entry length, flags (0x01 DDL), Jet type, 2-byte
//   position in the name list, 2-byte value length, the value.
// No block at all for no properties.
std::string PropertyBlock(const TextCodec& codec, std::string_view magic, const PropertySets& sets) {
  std::vector<std::u16string> names;
  auto name_index = [&](const std::u16string& name) {
    auto found = std::find(names.begin(), names.end(), name);
    if (found != names.end()) return static_cast<uint32_t>(found - names.begin());
    names.push_back(name);
    return static_cast<uint32_t>(names.size() - 1);
  };
  std::string set_chunks;
  for (size_t s = 0; s < sets.size(); ++s) {
    const auto& [owner, properties] = sets[s];
    if (properties->empty()) continue;
    std::string chunk;
    const std::string owner_bytes = codec.Encode(owner);
    Put32(chunk, static_cast<uint32_t>(6 + owner_bytes.size()));
    Put16(chunk, static_cast<uint32_t>(owner_bytes.size()));
    chunk += owner_bytes;
    for (const Property& property : *properties) {
      const std::string value = PropertyValue(codec, property);
      Put16(chunk, static_cast<uint32_t>(8 + value.size()));
      Put8(chunk, property.ddl ? 1 : 0);
      Put8(chunk, static_cast<uint8_t>(property.type));
      Put16(chunk, name_index(property.name));
      Put16(chunk, static_cast<uint32_t>(value.size()));
      chunk += value;
    }
    Put32(set_chunks, static_cast<uint32_t>(6 + chunk.size()));
    Put16(set_chunks, s == 0 ? jet::kPropertiesOfObject : jet::kPropertiesOfColumn);
    set_chunks += chunk;
  }
  if (set_chunks.empty()) return {};
  std::string names_chunk;
  for (const std::u16string& name : names) {
    const std::string bytes = codec.Encode(name);
    Put16(names_chunk, static_cast<uint32_t>(bytes.size()));
    names_chunk += bytes;
  }
  std::string block(magic);
  Put32(block, static_cast<uint32_t>(6 + names_chunk.size()));
  Put16(block, kPropertyNamesChunk);
  return block + names_chunk + set_chunks;
}

}  // namespace jetstruct::jetwrite
