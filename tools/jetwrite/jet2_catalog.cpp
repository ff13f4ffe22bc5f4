// The Jet 1/2 catalog: its tables, which describe themselves, and their
// rows (MSysObjects, MSysColumns, MSysIndexes) for the description's objects.
#include <optional>
#include <tuple>

#include "jetwrite/internal/jet2_writer.h"

namespace jetstruct::jetwrite {
namespace {

// The owners Jet 1/2 abbreviates its users' ids to (MSysObjects.Owner).
const Bytes kEngineOwner{std::string("\x02\x03", 2)};
// Owns the objects taken from the description, and MSysDb in an Access 2 file; the catalog tables
// and the containers carry kEngineOwner.
const Bytes kAdminOwner{std::string("\x03\x01", 2)};

// Builds an index with ascending keys only. AddIndexRows lets primary imply both unique and
// required, so those two flags matter on their own only where primary is false.
Index CatalogIndex(std::u16string name, std::vector<std::u16string> columns, bool primary,
                   bool unique, bool required) {
  Index index;
  index.name = std::move(name);
  for (std::u16string& column : columns) index.columns.push_back({std::move(column), false});
  index.primary = primary;
  index.unique = unique;
  index.required = required;
  return index;
}

// Size 0 suits the types whose length PlanTable finds itself; Text and Binary columns must give 1
// to 255 or PlanTable rejects the table.
Table CatalogTable(std::u16string name,
                   std::initializer_list<std::tuple<std::u16string, ColumnType, uint16_t>> columns,
                   std::vector<Index> indexes) {
  Table table;
  table.name = std::move(name);
  for (const auto& [column, type, size] : columns) table.columns.push_back(MakeColumn(column, type, size));
  table.indexes = std::move(indexes);
  return table;
}

constexpr ColumnType kBool = ColumnType::kBoolean, kByte = ColumnType::kByte,
                     kInt = ColumnType::kInteger, kLong = ColumnType::kLong,
                     kDate = ColumnType::kDateTime, kText = ColumnType::kText,
                     kBinary = ColumnType::kBinary, kOle = ColumnType::kOle,
                     kMemo = ColumnType::kMemo;

// Their columns in the order of their MSysColumns rows, which is also the
// order of their places in a row.
Table ObjectsTable(bool access2) {
  // PlanTable turns this order into offsets and handles, so moving a column changes the file: Id
  // lies at 0 of the fixed data (handle id 2005), ParentId at 4 (2009), Type at 8 (2013).
  Table table = CatalogTable(
      u"MSysObjects",
      {{u"Id", kLong, 0}, {u"ParentId", kLong, 0}, {u"Name", kText, 255}, {u"Type", kInt, 0},
       {u"DateCreate", kDate, 0}, {u"DateUpdate", kDate, 0}, {u"Rgb", kBinary, 255},
       {u"Lv", kOle, 0}, {u"CbFixed", kInt, 0}, {u"CFixed", kByte, 0}, {u"CVar", kByte, 0},
       {u"Owner", kBinary, 255}, {u"Database", kMemo, 0}, {u"Connect", kMemo, 0},
       {u"ForeignName", kText, 255}, {u"RmtInfoShort", kBinary, 255}, {u"RmtInfoLong", kOle, 0},
       {u"Flags", kLong, 0}, {u"LvExtra", kOle, 0}, {u"Description", kMemo, 0}},
      {CatalogIndex(u"ParentIdName", {u"ParentId", u"Name"}, false, true, true),
       CatalogIndex(u"Id", {u"Id"}, true, true, true)});
  // Appended last, so the columns before them keep the same slots and handles in both formats;
  // LvModule takes variable slot 11 and LvProp slot 12.
  if (access2) {
    table.columns.push_back(MakeColumn(u"LvModule", kOle));
    table.columns.push_back(MakeColumn(u"LvProp", kOle));
  }
  return table;
}

// A Boolean takes an ordinal but no byte of the fixed data: FAutoincrement, FDisallowNull,
// FVersion and CodePage all lie at offset 9, and only the ordinals 3 to 6 in their handles tell
// them apart.
Table ColumnsTable() {
  return CatalogTable(
      u"MSysColumns",
      {{u"ObjectId", kLong, 0}, {u"Name", kText, 255}, {u"Hcolumn", kLong, 0},
       {u"Coltyp", kByte, 0}, {u"FAutoincrement", kBool, 0}, {u"FDisallowNull", kBool, 0},
       {u"FVersion", kBool, 0}, {u"CodePage", kInt, 0}, {u"LanguageId", kInt, 0},
       {u"Country", kInt, 0}, {u"FRestricted", kBool, 0}, {u"RmtInfoShort", kBinary, 255},
       {u"RmtInfoLong", kOle, 0}, {u"LvExtra", kOle, 0}, {u"Description", kMemo, 0},
       {u"PresentationOrder", kInt, 0}},
      {CatalogIndex(u"ObjectIdName", {u"ObjectId", u"Name"}, true, true, true)});
}

// The columns from MatchType to RglocaleReference are filled only for an index that stands for a
// relationship; AddIndexRows leaves them unset on the others.
Table IndexesTable() {
  return CatalogTable(
      u"MSysIndexes",
      {{u"ObjectId", kLong, 0}, {u"Name", kText, 255}, {u"Idxid", kInt, 0},
       {u"Operation", kByte, 0}, {u"Rgkeyd", kBinary, 255}, {u"Rglocale", kBinary, 255},
       {u"FUnique", kBool, 0}, {u"FPrimary", kBool, 0}, {u"FDisallowAnyNull", kBool, 0},
       {u"FExcludeAllNull", kBool, 0}, {u"FClustered", kBool, 0}, {u"MatchType", kByte, 0},
       {u"UpdateAction", kByte, 0}, {u"DeleteAction", kByte, 0},
       {u"ObjectIdReference", kLong, 0}, {u"IdxidReference", kInt, 0},
       {u"RgkeydReference", kBinary, 255}, {u"RglocaleReference", kBinary, 255},
       {u"FDontEnforce", kBool, 0}, {u"RmtInfoShort", kBinary, 255}, {u"RmtInfoLong", kOle, 0},
       {u"LvExtra", kOle, 0}, {u"Description", kMemo, 0}},
      {CatalogIndex(u"ObjectIdName", {u"ObjectId", u"Name"}, false, true, false)});
}

Table AcesTable() {
  return CatalogTable(u"MSysACEs",
                      {{u"ObjectId", kLong, 0}, {u"SID", kBinary, 255}, {u"ACM", kLong, 0},
                       {u"FInheritable", kBool, 0}},
                      {CatalogIndex(u"ObjectId", {u"ObjectId"}, false, false, true)});
}

// QueryRows delivers its rows by position, and AddObjectRows reaches into them as row[1]
// (Attribute) and row[6] (Flag), so this column order must stay in step with both.
Table QueriesTable() {
  return CatalogTable(
      u"MSysQueries",
      {{u"ObjectId", kLong, 0}, {u"Attribute", kByte, 0}, {u"Order", kBinary, 128},
       {u"Name1", kText, 255}, {u"Name2", kText, 255}, {u"Expression", kMemo, 0},
       {u"Flag", kInt, 0}},
      {CatalogIndex(u"ObjectIdAttribute", {u"ObjectId", u"Attribute", u"Order"}, true, true,
                    true)});
}

// The rows of RelationshipRows are stored as they come, so their values must follow this column
// order. The indexes are not unique, as a name may recur.
Table RelationshipsTable() {
  return CatalogTable(
      u"MSysRelationships",
      {{u"szRelationship", kText, 255}, {u"grbit", kLong, 0}, {u"ccolumn", kLong, 0},
       {u"icolumn", kLong, 0}, {u"szObject", kText, 255}, {u"szColumn", kText, 255},
       {u"szReferencedObject", kText, 255}, {u"szReferencedColumn", kText, 255}},
      {CatalogIndex(u"szRelationship", {u"szRelationship"}, false, false, false),
       CatalogIndex(u"szObject", {u"szObject"}, false, false, false),
       CatalogIndex(u"szReferencedObject", {u"szReferencedObject"}, false, false, false)});
}

}  // namespace

// The order is fixed by three users: the kObjects, kColumns and similar subscripts of catalog_,
// the header pages Run allocates in turn (MSysObjects gets page 3, after the long-value store on
// 2), and the lists of kBootstrapColumns. MSysRelationships comes last, so leaving it out shifts
// nothing.
std::deque<Table> Jet2CatalogTables(bool access2) {
  std::deque<Table> tables = {ObjectsTable(access2), ColumnsTable(), IndexesTable(), AcesTable(),
                              QueriesTable()};
  if (access2) tables.push_back(RelationshipsTable());
  return tables;
}

std::string Jet2Writer::PropertiesOf(const PropertySets& sets) const {
  // The empty result makes AddObject skip LvProp, a column that MSysObjects lacks before Access 2.
  if (!access2_) return {};
  // The explicit length keeps the zero byte that belongs to the signature.
  return PropertyBlock(codec_, std::string_view("KKD\0", 4), sets);
}

// A catalog object (MSysObjects row).
void Jet2Writer::AddObject(uint32_t id, uint32_t parent, const std::u16string& name, int16_t type,
                           Dates dates, std::optional<uint32_t> flags,
                           const Bytes& owner, const Jet2TablePlan* table, std::string properties,
                           const LinkedTable* link) {
  // Values are set by column name, so this method doesn't depend on the order in ObjectsTable;
  // columns not set keep the default Value. The row goes to the catalog table in memory and
  // reaches a page only in WriteRows, so objects must be added before that.
  Jet2TablePlan& objects = Catalog(kObjects);
  std::vector<Value> row(objects.table->columns.size());
  auto set = [&](std::u16string_view column, Value value) {
    row[objects.Position(column)] = std::move(value);
  };
  set(u"Id", int64_t{static_cast<int32_t>(id)});
  set(u"ParentId", int64_t{static_cast<int32_t>(parent)});
  set(u"Name", name);
  set(u"Type", int64_t{type});
  set(u"DateCreate", dates.created);
  set(u"DateUpdate", dates.updated);
  // These come from the plan, so PlanTable must have run. CbFixed counts the row head too and is
  // thus where the variable data starts. MSysObjects itself has 34 fixed bytes in 9 columns, and
  // 11 variable columns or 13 in Access 2.
  if (table) {
    set(u"CbFixed", static_cast<int64_t>(kRowHead + table->fixed_bytes));
    set(u"CFixed", static_cast<int64_t>(table->fixed_count));
    set(u"CVar", static_cast<int64_t>(table->variable_count));
  }
  set(u"Owner", owner);
  // No flags and flags of 0 differ: nullopt leaves the column unset, while 0, as relationships
  // pass it, is stored. The cast is needed because a Long is signed: 0x80000000 becomes
  // -2147483648.
  if (flags) set(u"Flags", int64_t{static_cast<int32_t>(*flags)});
  if (link) {
    if (!link->database.empty()) set(u"Database", link->database);
    if (!link->connect.empty()) set(u"Connect", link->connect);
    if (!link->foreign_name.empty()) set(u"ForeignName", link->foreign_name);
  }
  if (!properties.empty()) set(u"LvProp", Bytes{std::move(properties)});
  catalog_[kObjects].rows.push_back(std::move(row));
}

// The catalog tables, Jet's containers and MSysDb, then the objects of the
// description; queries and relationships count their ids on from MSysDb's.
void Jet2Writer::AddObjectRows() {
  // Jet's own objects are dated 0.
  constexpr Dates kJetDates{0, 0};
  // Run plans the catalog tables first, so plans_[k] belongs to catalog_[k] here, and the plans
  // from catalog_.size() on are the description's tables.
  for (size_t k = 0; k < catalog_.size(); ++k) {
    const Jet2TablePlan& plan = plans_[k];
    AddObject(plan.id, kIdTables, plan.table->name, kTypeTable, kJetDates, kSystemObjectFlag,
              kEngineOwner, &plan);
  }
  AddObject(kIdTables, kIdRoot, u"Tables", kTypeContainer, kJetDates, kSystemObjectFlag,
            kEngineOwner);
  AddObject(kIdDatabases, kIdRoot, u"Databases", kTypeContainer, kJetDates, kSystemObjectFlag,
            kEngineOwner);
  if (access2_) {
    AddObject(kIdRelationships, kIdRoot, u"Relationships", kTypeContainer, kJetDates,
              kSystemObjectFlag, kEngineOwner);
  }
  // A copy, since db_ must not gain the AccessVersion property put in front. The property set
  // below only points to this vector, which therefore has to outlive the PropertiesOf call.
  std::vector<Property> database_properties = db_.properties;
  database_properties.insert(database_properties.begin(),
                             TextProperty(u"AccessVersion", u"02.00", false));
  AddObject(kIdDatabaseObject, kIdDatabases, u"MSysDb", kTypeDatabaseObject, kJetDates,
            kSystemObjectFlag, access2_ ? kAdminOwner : kEngineOwner, nullptr,
            PropertiesOf({{u"", &database_properties}}));
  for (size_t k = catalog_.size(); k < plans_.size(); ++k) {
    const Jet2TablePlan& plan = plans_[k];
    const Table& table = *plan.table;
    // The set with the empty name holds the table's own properties; one set per column follows,
    // under the column's name. The sets point into the table and copy no properties.
    PropertySets sets{{u"", &table.properties}};
    for (const Column& column : table.columns) sets.emplace_back(column.name, &column.properties);
    const uint32_t flags = (table.system ? kApplicationSystemFlag : 0) | (table.hidden ? kHiddenFlag : 0);
    AddObject(plan.id, kIdTables, table.name, kTypeTable,
              DatesOf(table.date_created, table.date_updated),
              flags ? std::optional<uint32_t>(flags) : std::nullopt, kAdminOwner, &plan,
              PropertiesOf(sets));
  }
  // A linked table has no plan and no header page, so its id comes from the counter instead of a
  // page number. Links, queries and relationships share that counter: with two links and a query,
  // the query gets the third id.
  for (const LinkedTable& link : db_.linked_tables) {
    const bool odbc = link.kind == LinkedTable::Kind::kOdbc;
    uint32_t flags = odbc ? kOdbcLinkFlag : kAccessLinkFlag;
    if (link.saved_password) flags |= kSavedPasswordFlag;
    if (link.hidden) flags |= kHiddenFlag;
    AddObject(next_object_id_++, kIdTables, link.name, odbc ? kTypeOdbcLink : kTypeAccessLink,
              DatesOf(0, 0), flags, kAdminOwner, nullptr, PropertiesOf({{u"", &link.properties}}), &link);
  }
  for (const Query& query : db_.queries) {
    // Taken before the object is added because the query's MSysQueries rows need the same id to
    // refer to it.
    const uint32_t id = next_object_id_++;
    // The query's type and the hidden flag share one number, so the type's values must not use the
    // bit of kHiddenFlag.
    const uint32_t flags = static_cast<uint32_t>(query.type) | (query.hidden ? kHiddenFlag : 0);
    AddObject(id, kIdTables, query.name, kTypeQuery,
              DatesOf(query.date_created, query.date_updated), flags, kAdminOwner, nullptr,
              PropertiesOf({{u"", &query.properties}}));
    for (std::vector<Value>& row : QueryRows(query, id, false)) {
      // Access 1.x and 2.0 leave the Flag of the opening row (attribute 0) Null.
      if (row[1] == Value{int64_t{0}}) row[6] = std::monostate{};
      catalog_[kQueries].rows.push_back(std::move(row));
    }
  }
  // Before Access 2 catalog_ ends at MSysQueries, and kRelationships would index past it. The
  // relationships still reach such a file, as the index rows that PlanRelationships prepares.
  if (!access2_) return;
  for (const Relationship& relationship : db_.relationships) {
    AddObject(next_object_id_++, kIdRelationships, relationship.name, kTypeRelationship,
              DatesOf(0, 0), 0,
              kAdminOwner);
    for (std::vector<Value>& row : RelationshipRows(relationship)) {
      catalog_[kRelationships].rows.push_back(std::move(row));
    }
  }
}

// One MSysColumns row per column, in the description's order. Text and
// Memo columns carry the code page and language; a user's table numbers
// its columns for display from 1.
void Jet2Writer::AddColumnRows(const Jet2TablePlan& plan) {
  const Table& columns = *Catalog(kColumns).table;
  // The description's columns and the planned ones run parallel by position. Column numbers change
  // only the handle and the place in a row, not the order of these rows.
  for (size_t position = 0; position < plan.columns.size(); ++position) {
    const Column& column = plan.table->columns[position];
    const Jet2ColumnPlan& entry = plan.columns[position];
    std::vector<Value> row(columns.columns.size());
    auto set = [&](std::u16string_view name, Value value) {
      row[Catalog(kColumns).Position(name)] = std::move(value);
    };
    set(u"ObjectId", int64_t{static_cast<int32_t>(plan.id)});
    set(u"Name", column.name);
    set(u"Hcolumn", int64_t{static_cast<int32_t>(entry.handle)});
    set(u"Coltyp", int64_t{static_cast<uint8_t>(entry.type)});
    set(u"FAutoincrement", column.autoincrement);
    set(u"FDisallowNull", entry.required);
    set(u"FVersion", false);
    // Both columns are signed 2-byte integers, hence the casts: 1252 stays as it is, while a code
    // page of 65001 would be stored as -535.
    if (entry.type == ColumnType::kText || entry.type == ColumnType::kMemo) {
      set(u"CodePage", int64_t{static_cast<int16_t>(db_.code_page)});
      set(u"LanguageId", int64_t{static_cast<int16_t>(db_.sort_order)});
    }
    set(u"Country", int64_t{0});
    // Every file marks the catalog's own FRestricted column restricted.
    set(u"FRestricted", plan.jet_table && &plan == &Catalog(kColumns) && column.name == u"FRestricted");
    if (!plan.jet_table) set(u"PresentationOrder", static_cast<int64_t>(position + 1));
    catalog_[kColumns].rows.push_back(std::move(row));
  }
}

// Rgkeyd: per key the column's handle, its type, 2 bytes 0 and
// kDescendingKey or 0.
std::string Jet2Writer::KeyDescriptors(const Jet2TablePlan& plan, const std::vector<size_t>& keys,
                                       const std::vector<bool>& descending) const {
  // Each key takes 8 bytes, so the 10 keys an index may have fill 80 of the 255 bytes Rgkeyd
  // holds. For MSysObjects.Id the handle gives D5 07 00 04: id 2005, ordinal 0, size 4. The
  // descending list must be as long as keys.
  std::string bytes;
  for (size_t k = 0; k < keys.size(); ++k) {
    const Jet2ColumnPlan& column = plan.columns[keys[k]];
    Put32(bytes, column.handle);
    Put8(bytes, static_cast<uint8_t>(column.type));
    Put16(bytes, 0);
    Put8(bytes, descending[k] ? jet::kJet2KeyDescending : 0);
  }
  return bytes;
}

// Rglocale: per key 2 bytes 0, the language id and the code page, 2 bytes
// 0; Access leaves language and code page 0 on the non-text keys of its
// users' tables.
std::string Jet2Writer::KeyLocales(const Jet2TablePlan& plan, const std::vector<size_t>& keys) const {
  // Also 8 bytes per key. With language 1033 and code page 1252, a user's index on a Long and a
  // Text column gives eight zero bytes, then 00 00 09 04 E4 04 00 00.
  std::string bytes;
  for (size_t key : keys) {
    const ColumnType type = plan.columns[key].type;
    const bool text = type == ColumnType::kText || type == ColumnType::kMemo;
    Put16(bytes, 0);
    Put16(bytes, plan.jet_table || text ? db_.sort_order : 0);
    Put16(bytes, plan.jet_table || text ? db_.code_page : 0);
    Put16(bytes, 0);
  }
  return bytes;
}

// An index's number is its place in plan.indexes. Run uses the same place for the leaf page and
// the root entry in the table header, and referenced_index counts by it, so the list must not be
// reordered once PlanRelationships has run.
void Jet2Writer::AddIndexRows(const Jet2TablePlan& plan) {
  for (size_t number = 0; number < plan.indexes.size(); ++number) {
    const Jet2IndexPlan& index = plan.indexes[number];
    // Checked here because a table's own indexes and the relationships, whose names become index
    // names, both pass through.
    if (index.name.empty() || index.name.size() > 64) Reject(u"an index name has 1 to 64 characters");
    std::vector<Value> row(Catalog(kIndexes).table->columns.size());
    auto set = [&](std::u16string_view name, Value value) {
      row[Catalog(kIndexes).Position(name)] = std::move(value);
    };
    std::vector<size_t> keys;
    std::vector<bool> descending;
    for (const auto& [position, down] : index.keys) {
      keys.push_back(position);
      descending.push_back(down);
    }
    // Null for an index that stands for a relationship, so the uniqueness and null flags below all
    // come out false for it.
    const Index* described = index.index;
    set(u"ObjectId", int64_t{static_cast<int32_t>(plan.id)});
    set(u"Name", index.name);
    set(u"Idxid", static_cast<int64_t>(number));
    set(u"Operation", int64_t{0});
    set(u"Rgkeyd", Bytes{KeyDescriptors(plan, keys, descending)});
    set(u"Rglocale", Bytes{KeyLocales(plan, keys)});
    set(u"FUnique", described && (described->primary || described->unique));
    set(u"FPrimary", described && described->primary);
    set(u"FDisallowAnyNull", described && (described->primary || described->required));
    set(u"FExcludeAllNull", described && described->ignore_nulls);
    set(u"FClustered", false);
    set(u"FDontEnforce", false);
    // The referenced pointer leads into plans_, which Run reserves in full beforehand so that its
    // elements never move. FDontEnforce replaces the false set above.
    if (const Relationship* relationship = index.relationship) {
      set(u"MatchType", int64_t{0});
      set(u"UpdateAction", int64_t{relationship->cascade_updates ? 1 : 0});
      set(u"DeleteAction", int64_t{relationship->cascade_deletes ? 1 : 0});
      set(u"ObjectIdReference", int64_t{static_cast<int32_t>(index.referenced->id)});
      set(u"IdxidReference", int64_t{index.referenced_index});
      set(u"RgkeydReference",
          Bytes{KeyDescriptors(*index.referenced, index.referenced_keys,
                               std::vector<bool>(index.referenced_keys.size(), false))});
      set(u"RglocaleReference", Bytes{KeyLocales(*index.referenced, index.referenced_keys)});
      set(u"FDontEnforce", !relationship->enforced);
    }
    catalog_[kIndexes].rows.push_back(std::move(row));
  }
}

}  // namespace jetstruct::jetwrite
