// Access 1.0, 1.1 and 2.0 files (Jet 1.x/2.x). Their catalog describes
// itself: a table's header page holds no columns or indexes; those are rows
// of MSysColumns and MSysIndexes, the catalog tables' own among them. The
// description, the names, the cells of a row, the query parts, the property
// blocks and the jump table of a long row are the Jet 3 writer's
// (writer_state.h); the pages and the rows are laid out by this writer's
// parts, each defining its own members of Jet2Writer:
//   jet2_catalog.cpp           the catalog tables and their rows
//   jet2_table_definition.cpp  the plan of each table: columns, indexes, relationships
//   jet2_rows.cpp              rows, data pages and the long-value store
//   jet2_image.cpp             page 0, the table header pages, the whole file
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
#ifndef JETSTRUCT_TOOLS_JETWRITE_INTERNAL_JET2_WRITER_H_
#define JETSTRUCT_TOOLS_JETWRITE_INTERNAL_JET2_WRITER_H_

#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jetwrite/internal/bytes.h"
#include "jetwrite/internal/writer_state.h"

namespace jetstruct::jetwrite {

constexpr size_t kPageSize = jet::kJet2PageSize;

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

// The catalog tables in the order of their ids, from jet::kJet2ObjectsTable.
enum CatalogTableIndex : size_t { kObjects, kColumns, kIndexes, kAces, kQueries, kRelationships };

// The catalog tables in that order (jet2_catalog.cpp); MSysRelationships
// in Access 2.0 files alone.
std::deque<Table> Jet2CatalogTables(bool access2);

// The data pages of one table, filled row after row from each page's end,
// chained in the order they were opened.
class Jet2DataPages {
 public:
  Jet2DataPages(PageStore& store, uint32_t owner) : store_(store), owner_(owner) {}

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
  void Append(const Jet2DataPages& other) {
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
class Jet2LongValueStore {
 public:
  explicit Jet2LongValueStore(PageStore& store) : pages_(store, jet::kJet2LongValueStore) {}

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
  const Jet2DataPages& pages() const { return pages_; }
  uint32_t rows() const { return rows_; }

 private:
  Jet2DataPages pages_;
  uint32_t rows_ = 0;
};

struct Jet2ColumnPlan {
  ColumnType type;
  bool fixed;
  uint8_t slot;     // the fixed column's ordinal, or the variable slot
  uint16_t offset;  // a fixed column's offset in the row
  uint8_t size;     // the handle's size byte
  uint32_t handle;  // MSysColumns.Hcolumn
  bool required;
};

struct Jet2TablePlan;

struct Jet2IndexPlan {
  const Index* index = nullptr;  // nullptr: a relationship's
  std::u16string name;
  std::vector<std::pair<size_t, bool>> keys;  // column position, descending
  // A relationship's reference: the referenced table and its index, the
  // referenced columns' positions there.
  const Relationship* relationship = nullptr;
  const Jet2TablePlan* referenced = nullptr;
  uint16_t referenced_index = 0;
  std::vector<size_t> referenced_keys;
  uint32_t leaf_page = 0;
};

struct Jet2TablePlan {
  const Table* table;
  uint32_t id;
  bool jet_table;  // one of the catalog's, made by the engine
  std::vector<Jet2ColumnPlan> columns;
  size_t fixed_count = 0;
  size_t variable_count = 0;
  size_t fixed_bytes = 0;
  std::vector<Jet2IndexPlan> indexes;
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
  void PlanTable(Jet2TablePlan& plan) const;
  void PlanIndexes(Jet2TablePlan& plan) const;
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
                 const Jet2TablePlan* table = nullptr, std::string properties = {},
                 const LinkedTable* link = nullptr);
  void AddColumnRows(const Jet2TablePlan& plan);
  void AddIndexRows(const Jet2TablePlan& plan);
  std::string KeyDescriptors(const Jet2TablePlan& plan, const std::vector<size_t>& keys,
                             const std::vector<bool>& descending) const;
  std::string KeyLocales(const Jet2TablePlan& plan, const std::vector<size_t>& keys) const;
  std::string EncodeRow(const Jet2TablePlan& plan, const std::vector<Value>& values);
  void WriteRows(Jet2TablePlan& plan);
  std::string PageZero() const;
  void Encrypt(std::string& file) const;

  Jet2TablePlan& Catalog(CatalogTableIndex table) { return plans_[table]; }
  const Jet2TablePlan& Catalog(CatalogTableIndex table) const { return plans_[table]; }

  const Database& db_;
  bool access2_;
  TextCodec codec_;
  PageStore pages_;
  Jet2LongValueStore long_values_;
  std::deque<Table> catalog_;  // the catalog tables, their rows added as the objects are
  std::vector<Jet2TablePlan> plans_;  // the catalog tables first
  uint32_t next_object_id_ = kIdDatabaseObject + 1;
};

}  // namespace jetstruct::jetwrite

#endif  // JETSTRUCT_TOOLS_JETWRITE_INTERNAL_JET2_WRITER_H_
