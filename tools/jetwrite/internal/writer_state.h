// The state of one file being written from its description, shared by the
// writer's parts: the plan of each table (what its definition and its rows
// hold, and where they go), the system tables made for the file, and the
// image its pages are built in. Each part defines its own members:
//   writer.cpp            the whole: the tables planned, the maps, the file
//   catalog.cpp           MSysObjects and the other system tables, their rows
//   table_definition.cpp  columns, indexes, the definitions and their pages
//   rows.cpp              the rows of a table on its data pages
//   long_values.cpp       which long values a row keeps
// and the Access 1.0, 1.1 and 2.0 layout has its own writer (jet2_writer.h),
// which shares the helpers declared first below.
#ifndef JETSTRUCT_TOOLS_JETWRITE_INTERNAL_WRITER_STATE_H_
#define JETSTRUCT_TOOLS_JETWRITE_INTERNAL_WRITER_STATE_H_

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "jetwrite/description.h"
#include "jetwrite/image.h"
#include "jetwrite/layout.h"
#include "jetwrite/text_codec.h"

namespace jetstruct::jetwrite {

struct RealIndexPlan {
  std::vector<IndexKey> keys;
  uint8_t flags = 0;
  uint32_t distinct_keys = 0;
  uint32_t leaf_page = 0;
  uint32_t usage_map = 0;
};

struct TablePlan;

struct LogicalIndexPlan {
  std::u16string name;
  uint32_t number = 0;
  uint32_t real_index = 0;
  uint8_t type = jet::kIndexTypeNormal;
  uint8_t related_table_type = 0;
  uint32_t related_index = 0xFFFFFFFF;
  const TablePlan* related_table = nullptr;  // the other table of a foreign key
  uint8_t cascade_updates = 0;
  uint8_t cascade_deletes = 0;
};

struct TablePlan {
  const Table* table = nullptr;
  bool system_table = false;  // Jet's own: table type 0x53, system column flags
  // One per column of the description, in its order; their names are
  // stored as the definition is written.
  std::vector<ColumnEntry> columns;
  std::vector<RealIndexPlan> real_indexes;
  std::vector<LogicalIndexPlan> logical_indexes;
  std::vector<uint32_t> tdef_pages;
  std::vector<uint32_t> data_pages;
  uint32_t usage_map = 0;
  uint32_t free_map = 0;
  char next_primary_key_name = 'B';  // ".rB", ".rC" ... names of primary-side keys

  uint32_t page() const { return tdef_pages.front(); }
  // The entry of the named column.
  const ColumnEntry& Find(std::u16string_view name) const;
};

// ---- What the writers of both layouts share ----

// Catalog ids: tables use their definition page; Jet's containers and the
// database object have fixed ids; everything else counts up from
// kIdFirstObject (Jet 3, Jet 4) or from kIdDatabaseObject + 1 (Jet 1/2).
inline constexpr uint32_t kIdRoot = 0x0F000000;
inline constexpr uint32_t kIdTables = 0x0F000001;
inline constexpr uint32_t kIdDatabases = 0x0F000002;
inline constexpr uint32_t kIdRelationships = 0x0F000003;
inline constexpr uint32_t kIdDatabaseObject = 0x10000000;
inline constexpr uint32_t kIdFirstObject = 0x80000000;

// Catalog flags.
inline constexpr uint32_t kSystemObjectFlag = 0x80000000;  // Jet's own objects
inline constexpr uint32_t kApplicationSystemFlag = 0x2;    // an application's system table
inline constexpr uint32_t kHiddenFlag = 0x8;
inline constexpr uint32_t kAccessLinkFlag = 0x00200000;
inline constexpr uint32_t kOdbcLinkFlag = 0x20000000;
inline constexpr uint32_t kSavedPasswordFlag = 0x00100000;  // ODBC link keeping its password

// Catalog object types.
inline constexpr int16_t kTypeTable = 1;
inline constexpr int16_t kTypeDatabaseObject = 2;
inline constexpr int16_t kTypeContainer = 3;
inline constexpr int16_t kTypeOdbcLink = 4;
inline constexpr int16_t kTypeQuery = 5;
inline constexpr int16_t kTypeAccessLink = 6;
inline constexpr int16_t kTypeRelationship = 8;

// Names of objects kept under one parent: 1 to 64 characters, unique
// ignoring the case of ASCII letters, as Jet compares them. (writer.cpp)
class ObjectNames {
 public:
  void Claim(const std::u16string& name);

 private:
  std::set<std::u16string> folded_;
};

// Text and Binary values have lengths of their own, Memo and OLE values
// lie apart; every other type has one size: FixedTypeSize bytes (0 for
// Text, Binary, Memo and OLE). (table_definition.cpp)
bool IsFixedLengthType(uint8_t type);
uint16_t FixedTypeSize(ColumnType type);

// Refuses column numbers (Table::column_numbers) that are not 0 to n - 1
// each once. (table_definition.cpp)
void CheckColumnNumbers(const Table& table);

// The stored bytes of a value of a fixed-size type, in a row or a property
// block alike: an integer of Byte, Integer, Long, Currency (ten-thousandths),
// BigInt or Decimal; a floating value of Single (4 bytes), Double or
// Date/Time. A value for a type of another kind is refused. (rows.cpp)
std::string IntegerBytes(uint8_t type, int64_t value);
std::string FloatingBytes(uint8_t type, double value);

// The value as a cell of `column` of `table`, whose entry holds `length`
// bytes; text in the stored form `text` gives. Refused when it does not
// suit the column's type or is longer than the column. (rows.cpp)
using TextEncoder = std::function<std::string(std::u16string_view text, bool compressed)>;
Cell CellOf(const Column& column, size_t length, std::u16string_view table, const Value& value,
            const TextEncoder& text);

// The jump table of a row with one-byte variable-length offsets (`offsets`
// from the row's start, the end of the data last): per 256-byte step of the
// row, the first offset entry at or past it, in the order the row stores
// them (the last step first). The row's length counts the table itself and
// `tail`, the other bytes after the data; when that length calls for one
// entry more than the data needs, the last entry is `dummy`. (rows.cpp)
std::string JumpTable(const std::vector<size_t>& offsets, size_t tail, uint8_t dummy);

// A property block (MSysObjects.LvProp) of the sets given, the object's own
// set first, its text stored by `codec`, headed by `magic`; empty when no
// set has a property. (catalog.cpp)
using PropertySets = std::vector<std::pair<std::u16string, const std::vector<Property>*>>;
std::string PropertyBlock(const TextCodec& codec, std::string_view magic, const PropertySets& sets);

// The MSysQueries rows of a query with that catalog id, each in the
// columns' order ObjectId, Attribute, Order, Name1, Name2, Expression,
// Flag, and LvExtra where `lv_extra`. (catalog.cpp)
std::vector<std::vector<Value>> QueryRows(const Query& query, uint32_t id, bool lv_extra);

// The MSysRelationships rows of a relationship, one per pair of columns, in
// the columns' order szRelationship, grbit, ccolumn, icolumn, szObject,
// szColumn, szReferencedObject, szReferencedColumn. (catalog.cpp)
std::vector<std::vector<Value>> RelationshipRows(const Relationship& relationship);

// The file of an Access 1.0, 1.1 or 2.0 description. (jet2_image.cpp)
std::string WriteJet2Database(const Database& database);

// ---- The Jet 3 / Jet 4 writer ----

class Writer {
 public:
  explicit Writer(const Database& database);
  std::string Run();

 private:
  // writer.cpp
  TablePlan* FindTable(std::u16string_view name);
  void PlanTables();
  void AddIndexPagesAndMaps();

  // table_definition.cpp
  void PlanColumns(TablePlan& plan) const;
  ColumnEntry PlanColumn(const TablePlan& plan, const Column& column, uint16_t number) const;
  void PlanIndexes(TablePlan& plan) const;
  void PlanRelationships();
  void PlanForeignKey(const Relationship& relationship, TablePlan& primary, TablePlan& foreign);
  uint32_t SharedRealIndex(TablePlan& plan, const std::vector<IndexKey>& keys,
                           uint8_t flags) const;
  void CountDistinctKeys(TablePlan& plan) const;
  TableDefinitionFields DefinitionFields(const TablePlan& plan) const;
  std::string StoredName(std::u16string_view name) const;
  void AllocateDefinitions();
  void WriteDefinitions();

  // rows.cpp
  void WriteRows(TablePlan& plan);
  std::string EncodeRowOf(const TablePlan& plan, const std::vector<Value>& row);
  std::string TextValue(std::u16string_view text, bool compressed) const;

  // long_values.cpp
  void PlaceLongValues(const TablePlan& plan, RowCells& cells);

  // catalog.cpp
  void BuildSystemTables();
  void AddCatalog();
  void AddContainerRows();
  void AddDatabaseObjectRow();
  void AddTableRows();
  void AddLinkedTableRows(uint32_t& next_id);
  void AddQueryObjects(uint32_t& next_id);
  void AddRelationshipRows(uint32_t& next_id);
  void AddQueryRows(const Query& query, uint32_t id);
  struct CatalogObject;
  void AddCatalogRow(const CatalogObject& object);
  void AddSystemRow(Table& table, std::vector<Value> by_number);

  const Database& db_;
  const Layout& layout_;
  TextCodec codec_;
  Image image_;
  // MSysObjects, MSysACEs, MSysQueries, MSysRelationships.
  std::vector<Table> system_tables_;
  std::vector<TablePlan> plans_;  // system tables first
  std::unordered_map<std::u16string, size_t> plan_by_name_;
};

}  // namespace jetstruct::jetwrite

#endif  // JETSTRUCT_TOOLS_JETWRITE_INTERNAL_WRITER_STATE_H_
