// Access 1.0, 1.1 and 2.0 files (Jet 1.x/2.x). Their catalog describes
// itself: a table's header page holds no columns or indexes; those are rows
// of MSysColumns and MSysIndexes, the catalog tables' own among them. The
// description, the names, the cells of a row, the query parts, the property
// blocks and the jump table of a long row are the Jet 3 writer's; the pages
// and the rows are laid out here.
//
// What is written as Access writes it was read from real files; where no
// file shows it, the choice is marked as a guess:
//   - a relationship is an MSysIndexes row of the referencing table with
//     the reference filled in (ObjectIdReference, IdxidReference,
//     RgkeydReference, RglocaleReference), FDontEnforce for one not
//     enforced, UpdateAction / DeleteAction 1 for a cascade, MatchType 0;
//     Access 2.0 files also get its MSysRelationships rows and a catalog
//     object under the Relationships container, as Jet 3 files do;
//   - a deleted row keeps its bytes, its entry without flags;
//   - a row with more than one jump entry stores them as Jet 3 does, the
//     first step's nearest the end.
// What the file does not hold: index entries (each index has an empty leaf
// page), MSysACEs rows, free pages. An encrypted file is written as the
// plain one, then encrypted.
#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <span>
#include <tuple>

#include "jet/rc4.h"
#include "jetwrite/bytes.h"
#include "jetwrite/internal/writer_state.h"

namespace jetstruct::jetwrite {
namespace {

constexpr size_t kPageSize = jet::kJet2PageSize;

// Page 0 beside the reader's fields (jet/format.h):
//   0x000  4  01 00 00 00 (the page type)
//   0x004  4  count of free pages, then their bitmap (none here)
//   0x418     what the engine reads the catalog by (PageZero)
constexpr size_t kFreePageCount = 0x04;
constexpr size_t kBootstrapBlock = 0x418;
// Page 1: its type, the rest 0 (as in every small file).
constexpr uint16_t kPageOneType = 7;

// Table header page (type 5), one per table, its page number the table's
// id:
//   0x00  2  type 5
//   0x04  4  the table's id
//   0x08  4  80 00 40 00 on Jet's own tables, 00 01 80 00 on others (meaning unknown)
//   0x0C  4  first data page, 0x10 4 last data page (0: none)
//   0x20  4  data pages
//   0x24  4  rows
//   0x28  4  the next AutoNumber value
//   0x2C     per index (in Idxid order) 20 bytes: root page, depth, distinct
//            keys, entries, a count of unknown meaning (all but the root 0
//            here: the index holds no entries)
constexpr size_t kTableKind = 0x08;
constexpr uint8_t kJetTableKind[] = {0x80, 0x00, 0x40, 0x00};
constexpr uint8_t kUserTableKind[] = {0x00, 0x01, 0x80, 0x00};
constexpr size_t kTableLastPage = 0x10;
constexpr size_t kTablePageCount = 0x20;
constexpr size_t kTableNextAutoNumber = 0x28;

// Index leaf page (type 4), empty:
//   0x00 2 type 4, 0x04 4 the table's id, 0x08 2 Idxid, 0x0A 2 entries (0),
//   0x0C 2 0x0800, 0x0E 2 free bytes (page size - 24), then 8 bytes 0
constexpr size_t kLeafHead = 24;

// Rows:
//   0    2  the row's length
//   2    1  fixed columns, 3 1 variable columns in this row (to the last
//           that is not Null)
//   4       the fixed data in the order of the fixed columns (a Yes/No
//           value takes none), then the variable data
//   then, read from the row's end backwards: the null mask over the fixed
//   columns ((n + 7) / 8 bytes, the last byte holding columns 0-7; a Yes/No
//   column's bit is its value), for a row of 256 bytes and more its jump
//   table (JumpTable, the dummy entry the variable count), the variable
//   count, then the one-byte offsets of the variable values from the first
//   on, and the end of the data. A variable value of length 0 is Null.
constexpr size_t kRowHead = jet::kJet2RowFixedArea;
// The longest row Access 2.0 makes, and so the longest piece of a long value.
constexpr size_t kMaxRow = 2000;

// A column's handle (MSysColumns.Hcolumn, and each key of Rgkeyd):
//   0  2  id: a fixed column kFixedColumnId + its offset in the fixed data,
//         a variable one kVariableColumnId - its slot
//   2  1  signed: the fixed column's ordinal, or -(slot + 1)
//   3  1  size: the fixed type's, a Text or Binary column's; 255 for Memo, OLE
constexpr uint16_t kFixedColumnId = 2005;
constexpr uint16_t kVariableColumnId = 2000;
constexpr uint8_t kLongValueSize = 255;

// A long value (Memo, OLE) in its row is jet::kJet2LongValueInline (4 bytes)
// and the bytes. Elsewhere it is a reference into the long-value store:
//   0   4  length of the value
//   4   4  row pointer of its first piece
//   8   4  a stamp, repeated in each piece (the files hold times of some kind)
//   12  2  1 for a value of one piece, 0 for a chain
// and each piece a row of the store:
//   0   2  the row's length, 2 4 row pointer of the next piece (0: none),
//   6   4  the stamp, 10.. the bytes
constexpr size_t kPieceHead = jet::kJet2LongValuePiece;
constexpr size_t kPieceBytes = kMaxRow - kPieceHead;
constexpr uint32_t kLongValueStamp = 1;
// Values up to this length stay in their row; Access 2.0 keeps its OLE
// values (the property blocks among them) in the store whatever their length.
constexpr size_t kInRowLongValue = 240;

// The owners Jet 1/2 abbreviates its users' ids to (MSysObjects.Owner).
const Bytes kEngineOwner{std::string("\x02\x03", 2)};
const Bytes kAdminOwner{std::string("\x03\x01", 2)};

uint32_t Handle(uint16_t id, int8_t ordinal, uint8_t size) {
  return id | static_cast<uint32_t>(static_cast<uint8_t>(ordinal)) << 16 |
         static_cast<uint32_t>(size) << 24;
}

// ---- The catalog tables ----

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
  if (access2) {
    table.columns.push_back(MakeColumn(u"LvModule", kOle));
    table.columns.push_back(MakeColumn(u"LvProp", kOle));
  }
  return table;
}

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

Table QueriesTable() {
  return CatalogTable(
      u"MSysQueries",
      {{u"ObjectId", kLong, 0}, {u"Attribute", kByte, 0}, {u"Order", kBinary, 128},
       {u"Name1", kText, 255}, {u"Name2", kText, 255}, {u"Expression", kMemo, 0},
       {u"Flag", kInt, 0}},
      {CatalogIndex(u"ObjectIdAttribute", {u"ObjectId", u"Attribute", u"Order"}, true, true,
                    true)});
}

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

// The catalog tables in the order of their ids, from jet::kJet2ObjectsTable.
enum CatalogTableIndex : size_t { kObjects, kColumns, kIndexes, kAces, kQueries, kRelationships };

// The columns, by name, whose handles page 0 lists for the engine to read
// the catalog by, per catalog table (the others list none).
const std::vector<std::vector<std::u16string_view>> kBootstrapColumns = {
    {u"CbFixed", u"CFixed", u"CVar", u"DateCreate", u"DateUpdate", u"Flags", u"Id", u"Name",
     u"Owner", u"ParentId", u"Type"},
    {u"CodePage", u"Coltyp", u"Country", u"FAutoincrement", u"FDisallowNull", u"FVersion",
     u"Hcolumn", u"LanguageId", u"Name", u"ObjectId", u"PresentationOrder"},
    {u"DeleteAction", u"FDisallowAnyNull", u"FDontEnforce", u"FExcludeAllNull", u"FPrimary",
     u"FUnique", u"Idxid", u"IdxidReference", u"MatchType", u"Name", u"ObjectId",
     u"ObjectIdReference", u"Operation", u"Rgkeyd", u"RgkeydReference", u"Rglocale",
     u"RglocaleReference", u"UpdateAction"},
    {u"ACM", u"FInheritable", u"ObjectId", u"SID"},
};
// The block ends with these 8 bytes in every file (meaning unknown).
constexpr std::string_view kBootstrapEnd("\xD5\x07\x00\x04\x00\x00\x01\x00", 8);

// ---- Pages and rows ----

// The data pages of one table, filled row after row from each page's end,
// chained in the order they were opened.
class DataPages {
 public:
  DataPages(PageStore& store, uint32_t owner) : store_(store), owner_(owner) {}

  // Places `row` with the kind of its entry (jet::kJet2Row*, or 0 for a
  // deleted row) and returns its row pointer.
  uint32_t Add(std::string_view row, uint16_t kind) {
    if (row.size() > kPageSize - jet::kJet2DataRowTable - 2) Reject(u"a row is longer than a page holds");
    if (pages_.empty() || rows_ == 255 || top_ < row.size() + RowTableEnd(rows_ + 1)) Open();
    std::string& page = store_[pages_.back()];
    top_ -= row.size();
    std::memcpy(page.data() + top_, row.data(), row.size());
    Set16(page, jet::kJet2DataRowTable + 2 * rows_, static_cast<uint32_t>(top_) | kind);
    ++rows_;
    Set16(page, jet::kJet2DataRowCount, rows_);
    Set16(page, jet::kJet2DataLowestRow, static_cast<uint32_t>(top_));
    return RowPointer(pages_.back(), rows_ - 1);
  }
  void Open() {
    const uint32_t number = store_.Allocate();
    std::string& page = store_[number];
    Set16(page, 0, jet::kJet2DataPage);
    Set32(page, jet::kJet2DataOwner, owner_);
    Set16(page, jet::kJet2DataLowestRow, static_cast<uint32_t>(kPageSize));
    if (!pages_.empty()) {
      Set32(store_[pages_.back()], jet::kJet2DataNextPage, number);
      Set32(page, jet::kJet2DataPreviousPage, pages_.back());
    }
    pages_.push_back(number);
    rows_ = 0;
    top_ = kPageSize;
  }
  // Continues the chain with the pages of `other`.
  void Append(const DataPages& other) {
    if (other.pages_.empty()) return;
    if (!pages_.empty()) {
      Set32(store_[pages_.back()], jet::kJet2DataNextPage, other.pages_.front());
      Set32(store_[other.pages_.front()], jet::kJet2DataPreviousPage, pages_.back());
    }
    pages_.insert(pages_.end(), other.pages_.begin(), other.pages_.end());
  }
  const std::vector<uint32_t>& pages() const { return pages_; }

 private:
  static size_t RowTableEnd(size_t rows) { return jet::kJet2DataRowTable + 2 * rows; }

  PageStore& store_;
  uint32_t owner_;
  std::vector<uint32_t> pages_;
  uint32_t rows_ = 0;
  size_t top_ = 0;
};

// The long-value store (table jet::kJet2LongValueStore).
class LongValueStore {
 public:
  explicit LongValueStore(PageStore& store) : pages_(store, jet::kJet2LongValueStore) {}

  // The reference to `bytes`, placed in the store as one piece or a chain,
  // the last piece written first so that each knows the next.
  std::string Reference(const std::string& bytes) {
    if (bytes.size() > jet::kLongValueLengthMask) Reject(u"a long value is too long");
    const size_t pieces = bytes.empty() ? 1 : (bytes.size() + kPieceBytes - 1) / kPieceBytes;
    uint32_t next = 0;
    for (size_t i = pieces; i-- > 0;) {
      const std::string piece = bytes.substr(i * kPieceBytes, kPieceBytes);
      std::string row;
      Put16(row, static_cast<uint32_t>(kPieceHead + piece.size()));
      Put32(row, next);
      Put32(row, kLongValueStamp);
      next = pages_.Add(row + piece, jet::kJet2RowLive);
      ++rows_;
    }
    std::string reference;
    Put32(reference, static_cast<uint32_t>(bytes.size()));
    Put32(reference, next);
    Put32(reference, kLongValueStamp);
    Put16(reference, pieces == 1 ? 1 : 0);
    return reference;
  }
  const DataPages& pages() const { return pages_; }
  uint32_t rows() const { return rows_; }

 private:
  DataPages pages_;
  uint32_t rows_ = 0;
};

struct ColumnPlan {
  ColumnType type;
  bool fixed;
  uint8_t slot;     // the fixed column's ordinal, or the variable slot
  uint16_t offset;  // a fixed column's offset in the row
  uint8_t size;     // the handle's size byte
  uint32_t handle;  // MSysColumns.Hcolumn
  bool required;
};

struct TablePlan;

struct IndexPlan {
  const Index* index = nullptr;  // nullptr: a relationship's
  std::u16string name;
  std::vector<std::pair<size_t, bool>> keys;  // column position, descending
  // A relationship's reference: the referenced table and its index, the
  // referenced columns' positions there.
  const Relationship* relationship = nullptr;
  const TablePlan* referenced = nullptr;
  uint16_t referenced_index = 0;
  std::vector<size_t> referenced_keys;
  uint32_t leaf_page = 0;
};

struct TablePlan {
  const Table* table;
  uint32_t id;
  bool jet_table;  // one of the catalog's, made by the engine
  std::vector<ColumnPlan> columns;
  size_t fixed_count = 0;
  size_t variable_count = 0;
  size_t fixed_bytes = 0;
  std::vector<IndexPlan> indexes;
  std::vector<uint32_t> data_pages;
  uint32_t row_count = 0;

  size_t Position(std::u16string_view name) const {
    for (size_t i = 0; i < table->columns.size(); ++i) {
      if (table->columns[i].name == name) return i;
    }
    Reject(u"no column " + std::u16string(name) + u" in table " + table->name);
  }
};

class Jet2Writer {
 public:
  explicit Jet2Writer(const Database& database)
      : db_(database),
        access2_(database.format == Format::kJet20),
        codec_(database.format, database.code_page),
        pages_(kPageSize),
        long_values_(pages_) {}

  std::string Run();

 private:
  void CheckDescription() const;
  void PlanTable(TablePlan& plan) const;
  void PlanIndexes(TablePlan& plan) const;
  void PlanRelationships();
  std::string PropertiesOf(const PropertySets& sets) const;
  void AddObjectRows();
  struct Dates {
    double created;
    double updated;
  };
  Dates DatesOf(double created, double updated) const {
    return {created != 0 ? created : db_.creation_date, updated != 0 ? updated : db_.creation_date};
  }
  void AddObject(uint32_t id, uint32_t parent, const std::u16string& name, int16_t type,
                 Dates dates, std::optional<uint32_t> flags, const Bytes& owner,
                 const TablePlan* table = nullptr, std::string properties = {},
                 const LinkedTable* link = nullptr);
  void AddColumnRows(const TablePlan& plan);
  void AddIndexRows(const TablePlan& plan);
  std::string KeyDescriptors(const TablePlan& plan, const std::vector<size_t>& keys,
                             const std::vector<bool>& descending) const;
  std::string KeyLocales(const TablePlan& plan, const std::vector<size_t>& keys) const;
  std::string EncodeRow(const TablePlan& plan, const std::vector<Value>& values);
  void WriteRows(TablePlan& plan);
  void WriteHeaderPage(const TablePlan* plan, uint32_t page, const DataPages* store) const;
  std::string PageZero() const;
  void Encrypt(std::string& file) const;

  TablePlan& Catalog(CatalogTableIndex table) { return plans_[table]; }
  const TablePlan& Catalog(CatalogTableIndex table) const { return plans_[table]; }

  const Database& db_;
  bool access2_;
  TextCodec codec_;
  PageStore pages_;
  LongValueStore long_values_;
  std::deque<Table> catalog_;  // the catalog tables, their rows added as the objects are
  std::vector<TablePlan> plans_;  // the catalog tables first
  uint32_t next_object_id_ = kIdDatabaseObject + 1;
};

// ---- Planning ----

void Jet2Writer::CheckDescription() const {
  if (!db_.password.empty()) Reject(u"a Jet 1/2 file has no database password");
  if (db_.page_key != 0 && !db_.encrypted) Reject(u"a database key belongs to an encrypted file");
  auto check_properties = [&](const std::vector<Property>& properties) {
    if (access2_) return;
    for (const Property& property : properties) {
      if (property.name != u"Required") Reject(u"Access 1.x files keep no properties: " + property.name);
    }
  };
  check_properties(db_.properties);
  for (const Table& table : db_.tables) {
    check_properties(table.properties);
    for (const Column& column : table.columns) check_properties(column.properties);
  }
  for (const LinkedTable& link : db_.linked_tables) check_properties(link.properties);
  for (const Query& query : db_.queries) check_properties(query.properties);
}

// Fixed columns take their places in the fixed data in the order of their
// numbers, variable ones their slots; the handle follows from the place.
void Jet2Writer::PlanTable(TablePlan& plan) const {
  const Table& table = *plan.table;
  if (table.columns.empty() || table.columns.size() > 255) {
    Reject(u"a table needs 1 to 255 columns: " + table.name);
  }
  std::vector<size_t> order(table.columns.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  CheckColumnNumbers(table);
  if (!table.column_numbers.empty()) {
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return table.column_numbers[a] < table.column_numbers[b]; });
  }
  plan.columns.resize(table.columns.size());
  for (size_t position : order) {
    const Column& column = table.columns[position];
    // Jet 1/2 lists its columns in MSysColumns, whose rows a deletion removes.
    if (column.deleted) Reject(u"no deleted columns in Jet 1/2: " + column.name);
    if (column.type == ColumnType::kGuid || column.type == ColumnType::kDecimal) {
      Reject(u"Jet 1/2 has no Replication ID or Decimal columns: " + column.name);
    }
    if (column.fixed || column.compressed || column.hyperlink) {
      Reject(u"Jet 1/2 has no fixed, compressed or hyperlink columns: " + column.name);
    }
    if (column.autoincrement && column.type != ColumnType::kLong) {
      Reject(u"only Long columns count by themselves: " + column.name);
    }
    ColumnPlan& entry = plan.columns[position];
    entry.type = column.type;
    entry.fixed = IsFixedLengthType(static_cast<uint8_t>(column.type));
    entry.required = std::any_of(column.properties.begin(), column.properties.end(),
                                 [](const Property& property) {
                                   return property.name == u"Required" &&
                                          property.value == Value{true};
                                 });
    if (entry.fixed) {
      entry.slot = static_cast<uint8_t>(plan.fixed_count++);
      entry.offset = static_cast<uint16_t>(kRowHead + plan.fixed_bytes);
      // A Yes/No value is its bit in the null mask alone.
      entry.size = column.type == ColumnType::kBoolean ? 0 : static_cast<uint8_t>(FixedTypeSize(column.type));
      plan.fixed_bytes += entry.size;
      entry.handle = Handle(static_cast<uint16_t>(kFixedColumnId + entry.offset - kRowHead),
                            static_cast<int8_t>(entry.slot), entry.size);
    } else {
      if (column.type == ColumnType::kText || column.type == ColumnType::kBinary) {
        if (column.size == 0 || column.size > 255) {
          Reject(u"Text and Binary sizes are 1 to 255: " + column.name);
        }
        entry.size = static_cast<uint8_t>(column.size);
      } else {
        entry.size = kLongValueSize;
      }
      entry.slot = static_cast<uint8_t>(plan.variable_count++);
      entry.handle = Handle(static_cast<uint16_t>(kVariableColumnId - entry.slot),
                            static_cast<int8_t>(-1 - entry.slot), entry.size);
    }
  }
  PlanIndexes(plan);
}

void Jet2Writer::PlanIndexes(TablePlan& plan) const {
  for (const Index& index : plan.table->indexes) {
    if (index.columns.empty() || index.columns.size() > jet::kMaxIndexKeys) {
      Reject(u"an index needs 1 to 10 columns: " + index.name);
    }
    IndexPlan entry;
    entry.index = &index;
    entry.name = index.name;
    for (const IndexColumn& column : index.columns) {
      entry.keys.push_back({plan.Position(column.name), column.descending});
    }
    plan.indexes.push_back(std::move(entry));
  }
}

// A relationship is an index of the referencing table that refers to the
// referenced table's index on exactly the referenced columns.
void Jet2Writer::PlanRelationships() {
  auto find = [&](const std::u16string& name) -> TablePlan& {
    for (TablePlan& plan : plans_) {
      if (!plan.jet_table && plan.table->name == name) return plan;
    }
    Reject(u"a relationship names an unknown table: " + name);
  };
  for (const Relationship& relationship : db_.relationships) {
    TablePlan& primary = find(relationship.table);
    TablePlan& foreign = find(relationship.foreign_table);
    if (relationship.columns.empty() || relationship.columns.size() > jet::kMaxIndexKeys) {
      Reject(u"a relationship joins 1 to 10 columns: " + relationship.name);
    }
    IndexPlan entry;
    entry.name = relationship.name;
    entry.relationship = &relationship;
    entry.referenced = &primary;
    for (const auto& [primary_column, foreign_column] : relationship.columns) {
      entry.keys.push_back({foreign.Position(foreign_column), false});
      entry.referenced_keys.push_back(primary.Position(primary_column));
    }
    auto same_keys = [&](const IndexPlan& index) {
      if (index.keys.size() != entry.referenced_keys.size()) return false;
      for (size_t k = 0; k < index.keys.size(); ++k) {
        if (index.keys[k].first != entry.referenced_keys[k]) return false;
      }
      return true;
    };
    const auto referenced = std::find_if(primary.indexes.begin(), primary.indexes.end(), same_keys);
    if (referenced == primary.indexes.end()) {
      Reject(u"a Jet 1/2 relationship needs an index of its referenced columns: " +
             relationship.name);
    }
    entry.referenced_index = static_cast<uint16_t>(referenced - primary.indexes.begin());
    foreign.indexes.push_back(std::move(entry));
  }
}

std::string Jet2Writer::PropertiesOf(const PropertySets& sets) const {
  if (!access2_) return {};
  return PropertyBlock(codec_, std::string_view("KKD\0", 4), sets);
}

// ---- The catalog's rows ----

// A catalog object (MSysObjects row).
void Jet2Writer::AddObject(uint32_t id, uint32_t parent, const std::u16string& name, int16_t type,
                           Dates dates, std::optional<uint32_t> flags,
                           const Bytes& owner, const TablePlan* table, std::string properties,
                           const LinkedTable* link) {
  TablePlan& objects = Catalog(kObjects);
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
  if (table) {
    set(u"CbFixed", static_cast<int64_t>(kRowHead + table->fixed_bytes));
    set(u"CFixed", static_cast<int64_t>(table->fixed_count));
    set(u"CVar", static_cast<int64_t>(table->variable_count));
  }
  set(u"Owner", owner);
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
  for (size_t k = 0; k < catalog_.size(); ++k) {
    const TablePlan& plan = plans_[k];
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
  std::vector<Property> database_properties = db_.properties;
  database_properties.insert(database_properties.begin(),
                             TextProperty(u"AccessVersion", u"02.00", false));
  AddObject(kIdDatabaseObject, kIdDatabases, u"MSysDb", kTypeDatabaseObject, kJetDates,
            kSystemObjectFlag, access2_ ? kAdminOwner : kEngineOwner, nullptr,
            PropertiesOf({{u"", &database_properties}}));
  for (size_t k = catalog_.size(); k < plans_.size(); ++k) {
    const TablePlan& plan = plans_[k];
    const Table& table = *plan.table;
    PropertySets sets{{u"", &table.properties}};
    for (const Column& column : table.columns) sets.emplace_back(column.name, &column.properties);
    const uint32_t flags = (table.system ? kApplicationSystemFlag : 0) | (table.hidden ? kHiddenFlag : 0);
    AddObject(plan.id, kIdTables, table.name, kTypeTable,
              DatesOf(table.date_created, table.date_updated),
              flags ? std::optional<uint32_t>(flags) : std::nullopt, kAdminOwner, &plan,
              PropertiesOf(sets));
  }
  for (const LinkedTable& link : db_.linked_tables) {
    const bool odbc = link.kind == LinkedTable::Kind::kOdbc;
    uint32_t flags = odbc ? kOdbcLinkFlag : kAccessLinkFlag;
    if (link.saved_password) flags |= kSavedPasswordFlag;
    if (link.hidden) flags |= kHiddenFlag;
    AddObject(next_object_id_++, kIdTables, link.name, odbc ? kTypeOdbcLink : kTypeAccessLink,
              DatesOf(0, 0), flags, kAdminOwner, nullptr, PropertiesOf({{u"", &link.properties}}), &link);
  }
  for (const Query& query : db_.queries) {
    const uint32_t id = next_object_id_++;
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
void Jet2Writer::AddColumnRows(const TablePlan& plan) {
  const Table& columns = *Catalog(kColumns).table;
  for (size_t position = 0; position < plan.columns.size(); ++position) {
    const Column& column = plan.table->columns[position];
    const ColumnPlan& entry = plan.columns[position];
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
std::string Jet2Writer::KeyDescriptors(const TablePlan& plan, const std::vector<size_t>& keys,
                                       const std::vector<bool>& descending) const {
  std::string bytes;
  for (size_t k = 0; k < keys.size(); ++k) {
    const ColumnPlan& column = plan.columns[keys[k]];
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
std::string Jet2Writer::KeyLocales(const TablePlan& plan, const std::vector<size_t>& keys) const {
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

void Jet2Writer::AddIndexRows(const TablePlan& plan) {
  for (size_t number = 0; number < plan.indexes.size(); ++number) {
    const IndexPlan& index = plan.indexes[number];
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

// ---- Rows and pages ----

std::string Jet2Writer::EncodeRow(const TablePlan& plan, const std::vector<Value>& values) {
  const Table& table = *plan.table;
  if (values.size() != plan.columns.size()) {
    Reject(u"a row of " + table.name + u" has the wrong number of values");
  }
  const TextEncoder text = [this](std::u16string_view value, bool) { return codec_.Encode(value); };
  std::string fixed(plan.fixed_bytes, '\0');
  std::string mask((plan.fixed_count + 7) / 8, '\0');
  std::vector<std::string> variable(plan.variable_count);
  for (size_t position = 0; position < values.size(); ++position) {
    const ColumnPlan& column = plan.columns[position];
    const Cell cell = CellOf(table.columns[position], column.size, table.name, values[position], text);
    if (std::holds_alternative<NullCell>(cell)) continue;
    const bool* bit = std::get_if<bool>(&cell);
    if (column.fixed && (!bit || *bit)) {
      mask[mask.size() - 1 - column.slot / 8] |= static_cast<char>(1 << (column.slot % 8));
    }
    if (bit) continue;
    const uint8_t type = static_cast<uint8_t>(column.type);
    std::string stored;
    if (const int64_t* integer = std::get_if<int64_t>(&cell)) {
      stored = IntegerBytes(type, *integer);
    } else if (const double* floating = std::get_if<double>(&cell)) {
      stored = FloatingBytes(type, *floating);
    } else if (const LongValueCell* long_value = std::get_if<LongValueCell>(&cell)) {
      const bool in_row = long_value->bytes.size() <= kInRowLongValue &&
                          !(access2_ && column.type == ColumnType::kOle);
      if (in_row) {
        Put32(stored, jet::kJet2LongValueInline);
        stored += long_value->bytes;
      } else {
        stored = long_values_.Reference(long_value->bytes);
      }
    } else {
      stored = std::get<std::string>(cell);
    }
    if (column.fixed) {
      fixed.replace(column.offset - kRowHead, stored.size(), stored);
    } else {
      variable[column.slot] = std::move(stored);
    }
  }
  size_t used = variable.size();
  while (used > 0 && variable[used - 1].empty()) --used;
  std::string row;
  Put16(row, 0);
  Put8(row, static_cast<uint32_t>(plan.fixed_count));
  Put8(row, static_cast<uint32_t>(used));
  row += fixed;
  std::vector<size_t> offsets;
  for (size_t slot = 0; slot < used; ++slot) {
    offsets.push_back(row.size());
    row += variable[slot];
  }
  offsets.push_back(row.size());
  for (size_t k = offsets.size(); k-- > 0;) Put8(row, static_cast<uint32_t>(offsets[k] & 0xFF));
  Put8(row, static_cast<uint32_t>(used));
  row += JumpTable(offsets, offsets.size() + 1 + mask.size(), static_cast<uint8_t>(used));
  row += mask;
  if (row.size() > kMaxRow) Reject(u"a row of " + table.name + u" is longer than 2000 bytes");
  Set16(row, 0, static_cast<uint32_t>(row.size()));
  return row;
}

// The rows, each deleted row after the row of its position; a moved row
// is left as a pointer, the row itself on a page of moved rows at the end
// of the chain.
void Jet2Writer::WriteRows(TablePlan& plan) {
  const Table& table = *plan.table;
  DataPages rows(pages_, plan.id);
  DataPages moved(pages_, plan.id);
  for (size_t position : table.moved_rows) {
    if (position >= table.rows.size()) Reject(u"a moved row of " + table.name + u" is not one of its rows");
  }
  for (size_t i = 0; i < table.rows.size() || i < table.deleted_rows.size(); ++i) {
    if (i < table.rows.size()) {
      const std::string row = EncodeRow(plan, table.rows[i]);
      if (std::find(table.moved_rows.begin(), table.moved_rows.end(), i) != table.moved_rows.end()) {
        std::string pointer;
        Put32(pointer, moved.Add(row, jet::kJet2RowMoved));
        rows.Add(pointer, jet::kJet2RowPointer);
      } else {
        rows.Add(row, jet::kJet2RowLive);
      }
    }
    if (i < table.deleted_rows.size()) rows.Add(EncodeRow(plan, table.deleted_rows[i]), 0);
  }
  rows.Append(moved);
  plan.data_pages = rows.pages();
  plan.row_count = static_cast<uint32_t>(table.rows.size());
}

void SetTableHeader(std::string& page, uint32_t id, bool jet_table,
                    const std::vector<uint32_t>& data_pages, uint32_t rows, uint32_t next_autonumber) {
  Set16(page, 0, jet::kJet2TableHeaderPage);
  Set32(page, 4, id);
  std::memcpy(page.data() + kTableKind, jet_table ? kJetTableKind : kUserTableKind, 4);
  if (!data_pages.empty()) {
    Set32(page, jet::kJet2TableFirstPage, data_pages.front());
    Set32(page, kTableLastPage, data_pages.back());
  }
  Set32(page, kTablePageCount, static_cast<uint32_t>(data_pages.size()));
  Set32(page, jet::kJet2TableRowCount, rows);
  Set32(page, kTableNextAutoNumber, next_autonumber);
}

// Page 0: the header; its bootstrap block lists the ids of the long-value
// store and the catalog tables to MSysQueries, then the handles of the
// columns kBootstrapColumns names.
std::string Jet2Writer::PageZero() const {
  std::string page(kPageSize, '\0');
  Set16(page, 0, jet::kJet2HeaderPage);
  Set32(page, kFreePageCount, 0);
  page.replace(jet::kJet2MarkOffset, jet::kJet2Mark.size(), jet::kJet2Mark);
  page[jet::kJet2VersionOffset] = static_cast<char>(db_.format == Format::kJet10   ? jet::kJet2Version10
                                                    : db_.format == Format::kJet11 ? jet::kJet2Version11
                                                                                   : jet::kJet2Version20);
  Set16(page, jet::kJet2LanguageIdOffset, db_.sort_order);
  Set16(page, jet::kJet2CodePageOffset, db_.code_page);
  Set32(page, jet::kJet2DatabaseKeyOffset, db_.page_key);
  std::string block;
  for (uint32_t id = jet::kJet2LongValueStore; id <= jet::kJet2QueriesTable; ++id) Put32(block, id);
  for (size_t k = 0; k < kBootstrapColumns.size(); ++k) {
    for (std::u16string_view name : kBootstrapColumns[k]) {
      Put32(block, plans_[k].columns[plans_[k].Position(name)].handle);
    }
  }
  block += kBootstrapEnd;
  page.replace(kBootstrapBlock, block.size(), block);
  return page;
}

// Page 0 the header, page 1, the header pages of the long-value store and
// the catalog tables (their ids fixed), the users' tables' header pages,
// then the data pages, index leaves and long values as they come.
std::string Jet2Writer::Run() {
  CheckDescription();
  pages_.Allocate();
  Set16(pages_[pages_.Allocate()], 0, kPageOneType);
  const uint32_t store_page = pages_.Allocate();
  catalog_ = {ObjectsTable(access2_), ColumnsTable(), IndexesTable(), AcesTable(), QueriesTable()};
  if (access2_) catalog_.push_back(RelationshipsTable());
  ObjectNames names;
  plans_.reserve(catalog_.size() + db_.tables.size());
  for (const Table& table : catalog_) {
    plans_.push_back(TablePlan{&table, pages_.Allocate(), true});
    names.Claim(table.name);
  }
  for (const Table& table : db_.tables) {
    if (table.name.rfind(u"MSys", 0) == 0 && !table.system) {
      Reject(u"MSys names belong to system tables: " + table.name);
    }
    plans_.push_back(TablePlan{&table, pages_.Allocate(), false});
    names.Claim(table.name);
  }
  for (const LinkedTable& link : db_.linked_tables) names.Claim(link.name);
  for (const Query& query : db_.queries) names.Claim(query.name);
  ObjectNames relationship_names;
  for (const Relationship& relationship : db_.relationships) relationship_names.Claim(relationship.name);
  for (TablePlan& plan : plans_) PlanTable(plan);
  PlanRelationships();

  AddObjectRows();
  for (const TablePlan& plan : plans_) {
    AddColumnRows(plan);
    AddIndexRows(plan);
  }
  for (TablePlan& plan : plans_) WriteRows(plan);
  for (TablePlan& plan : plans_) {
    for (size_t number = 0; number < plan.indexes.size(); ++number) {
      const uint32_t leaf = pages_.Allocate();
      std::string& page = pages_[leaf];
      Set16(page, 0, jet::kJet2IndexLeafPage);
      Set32(page, 4, plan.id);
      Set16(page, 8, static_cast<uint32_t>(number));
      Set16(page, 0x0C, static_cast<uint32_t>(kPageSize));
      Set16(page, 0x0E, static_cast<uint32_t>(kPageSize - kLeafHead));
      plan.indexes[number].leaf_page = leaf;
    }
  }

  SetTableHeader(pages_[store_page], store_page, true, long_values_.pages().pages(),
                 long_values_.rows(), 1);
  for (const TablePlan& plan : plans_) {
    int64_t last_autonumber = 0;
    for (size_t position = 0; position < plan.columns.size(); ++position) {
      if (!plan.table->columns[position].autoincrement) continue;
      for (const std::vector<Value>& row : plan.table->rows) {
        if (const int64_t* value = std::get_if<int64_t>(&row[position])) {
          last_autonumber = std::max(last_autonumber, *value);
        }
      }
    }
    std::string& page = pages_[plan.id];
    SetTableHeader(page, plan.id, plan.jet_table, plan.data_pages, plan.row_count,
                   static_cast<uint32_t>(last_autonumber + 1));
    for (size_t number = 0; number < plan.indexes.size(); ++number) {
      Set32(page, jet::kJet2TableIndexes + jet::kJet2TableIndexEntrySize * number + jet::kJet2TableIndexRoot,
            plan.indexes[number].leaf_page);
    }
  }
  std::string file = PageZero();
  for (uint32_t number = 1; number < pages_.count(); ++number) file += pages_[number];
  if (db_.encrypted) Encrypt(file);
  return file;
}

// Encryption (jet/format.h): the header page's first bytes under the fixed
// key, each other page under the fixed key ^ the database key ^ its number.
void Jet2Writer::Encrypt(std::string& file) const {
  const auto page = [&](uint32_t number, size_t length) {
    return std::span(reinterpret_cast<uint8_t*>(file.data()) + number * kPageSize, length);
  };
  jet::ApplyRc4(jet::kJet2EncryptionKey, page(0, jet::kJet2EncryptedHeaderLength));
  for (uint32_t number = 1; number < pages_.count(); ++number) {
    jet::ApplyRc4(jet::kJet2EncryptionKey ^ db_.page_key ^ number, page(number, kPageSize));
  }
}

}  // namespace

std::string WriteJet2Database(const Database& database) { return Jet2Writer(database).Run(); }

}  // namespace jetstruct::jetwrite
