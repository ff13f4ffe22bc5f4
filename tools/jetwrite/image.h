// The page layer of the writer: the pages of a Jet 3 / Jet 4 image built
// from fields as the file stores them (type bytes, flags, offsets, stored
// text), without the checks a description gets. The writer lays a
// description out into these fields (writer.h); tests use them directly for
// layouts no description makes: damaged or unusual definitions, long values
// of a chosen kind, moved rows, indirect usage maps, ACE headers and complex
// columns. Tests damage the bytes afterwards through page().
//
// Where the reader and this layer must agree (page sizes, offsets, flag
// bits, type bytes, the header mask, RC4), the fields are placed through
// the reader's own description of the format (jet/format.h, jet/database.h).
#ifndef JETSTRUCT_TOOLS_JETWRITE_IMAGE_H_
#define JETSTRUCT_TOOLS_JETWRITE_IMAGE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "jet/database.h"
#include "jet/format.h"
#include "jetwrite/description.h"
#include "jetwrite/layout.h"
#include "jetwrite/text_codec.h"

namespace jetstruct::jetwrite {

// ---- Pages ------------------------------------------------------------------

// A row pointer: page number in the upper three bytes, row in the low byte.
inline uint32_t RowPointer(uint32_t page, uint32_t row) { return (page << 8) | row; }

// The pages of an image, page 0 first.
class PageStore {
 public:
  explicit PageStore(size_t page_size) : page_size_(page_size) {}
  uint32_t Allocate() {
    pages_.emplace_back(page_size_, '\0');
    return static_cast<uint32_t>(pages_.size() - 1);
  }
  std::string& operator[](uint32_t page) { return pages_.at(page); }
  const std::string& operator[](uint32_t page) const { return pages_.at(page); }
  uint32_t count() const { return static_cast<uint32_t>(pages_.size()); }
  size_t page_size() const { return page_size_; }

 private:
  size_t page_size_;
  std::vector<std::string> pages_;
};

// The owner of long-value pages.
inline constexpr uint32_t kLongValueOwner = 0x4C41564C;  // "LVAL"

// Data pages of one owner, filled row after row; a page that cannot take
// the next row is left for a new one.
class RowPages {
 public:
  // `owner` 0: each page is its own owner (the pages of usage maps).
  RowPages(PageStore& store, const jet::FormatTable& format, uint32_t owner)
      : store_(store), format_(format), owner_(owner) {}

  // The longest row a page takes.
  static size_t Capacity(const jet::FormatTable& format) {
    return format.page_size - format.data_row_table - 2;
  }

  // Places `row` with the flags of its offset (jet::kRow*) and returns its
  // row pointer.
  uint32_t Add(std::string_view row, uint16_t flags = 0);
  // Opens a fresh page for the next rows: `page`, or a new one for 0.
  void Open(uint32_t page);
  const std::vector<uint32_t>& pages() const { return pages_; }

 private:
  size_t Free() const { return top_ - (format_.data_row_table + 2 * rows_); }

  PageStore& store_;
  const jet::FormatTable& format_;
  uint32_t owner_;
  uint32_t page_ = 0;
  uint32_t rows_ = 0;
  size_t top_ = 0;
  std::vector<uint32_t> pages_;
};

// Replaces the bytes of the row at `pointer` with as many others.
void OverwriteRow(PageStore& store, const jet::FormatTable& format, uint32_t pointer,
                  std::string_view row);

// The rows of one table, in order: each live, deleted, or moved to a page
// of moved rows and reached through a row pointer left in its place (as
// when an update made a row outgrow its page).
class TableRows {
 public:
  TableRows(PageStore& store, const jet::FormatTable& format, uint32_t tdef_page)
      : rows_(store, format, tdef_page), moved_(store, format, tdef_page) {}
  void AddLive(std::string_view row) { rows_.Add(row); }
  void AddDeleted(std::string_view row);
  void AddMoved(std::string_view row);
  // The pages of the rows, then those of the moved rows.
  std::vector<uint32_t> pages() const;

 private:
  RowPages rows_;
  RowPages moved_;
};

// Usage map row, inline (type 0): the pages, from the first of them on, in
// a bitmap of at least `min_bitmap` bytes.
std::string UsageMap(const std::vector<uint32_t>& pages, size_t min_bitmap);

// ---- Header page ---------------------------------------------------------------

struct HeaderFields {
  Format format = Format::kJet4;  // the page layout (ACE files have Jet 4's)
  std::string signature{jet::kJetSignature};
  uint8_t version = 1;            // 0 Jet 3, 1 Jet 4, 2.. ACE
  uint16_t code_page = 1252;
  uint16_t sort_order = 1033;
  uint8_t sort_order_version = 0;  // Jet 4 and ACE
  uint32_t page_key = 0;           // non-zero: pages encrypted with RC4 keyed by key ^ page
  double creation_date = 36526.5;  // Jet 4 and ACE; also masks their password
  std::string password;            // stored bytes before the date mask, empty for none
};

std::string HeaderPage(const jet::FormatTable& format, const HeaderFields& header);

// ---- Table definitions --------------------------------------------------------

// A column entry, as stored. `name` is the stored text, without its length.
struct ColumnEntry {
  std::string name;
  uint8_t type = 0;             // a jet::ColumnType
  uint16_t number = 0;          // the place of its value in a row's data
  uint16_t id = 0;
  uint16_t variable_index = 0;  // variable columns: slot in the variable-length offsets
  uint16_t fixed_offset = 0;    // fixed columns: offset in the fixed-length area
  uint16_t length = 0;          // bytes
  uint8_t flags = jet::kColumnUpdatable;  // jet::kColumnFixed places the value
  uint8_t extra_flags = 0;      // Jet 4
  uint16_t sort_order = 0;
  uint16_t code_page = 0;       // Jet 3
  uint8_t precision = 0;        // Decimal
  uint8_t scale = 0;
  uint32_t complex_id = 0;      // ACE complex column (type 0x12)

  bool fixed() const { return (flags & jet::kColumnFixed) != 0; }
};

// Gives each column its place in a row, in the order of the column numbers:
// a fixed column its offset in the fixed-length area (a Yes/No value lives
// in the null mask and takes none), any other its variable-length slot.
void PlaceColumnsInRow(std::vector<ColumnEntry>& columns);

using IndexKey = jet::IndexKey;

struct RealIndexEntry {
  std::vector<IndexKey> keys;  // at most jet::kMaxIndexKeys
  uint32_t usage_map = 0;      // row pointer of the map of its pages
  uint32_t first_page = 0;
  uint8_t flags = 0;           // jet::kIndex*, and 0x80 on Jet 4
  uint32_t unique_count = 0;   // the statistics' count of distinct entries
};

struct LogicalIndexEntry {
  std::string name;  // stored text
  uint32_t number = 0;
  uint32_t real_index = 0;
  uint8_t related_table_type = 0;  // 1: this table is the primary side, 2: the foreign side
  uint32_t related_index = 0xFFFFFFFF;
  uint32_t related_table_page = 0;
  uint8_t cascade_updates = 0;
  uint8_t cascade_deletes = 0;
  uint8_t type = jet::kIndexTypeNormal;
};

struct TableDefinitionFields {
  uint32_t row_count = 0;
  uint32_t last_autonumber = 0;  // the next AutoNumber is one more
  bool autonumbering = false;    // Jet 4: a column numbers itself
  uint8_t table_type = jet::kTableTypeUser;
  uint32_t usage_map = 0;        // row pointers of the maps of its pages and free space
  uint32_t free_map = 0;
  std::vector<ColumnEntry> columns;  // in the order of the entries
  // Columns deleted since, of them variable-length: counted in the header's
  // counts of the columns ever made and of variable-length columns.
  uint16_t deleted_columns = 0;
  uint16_t deleted_variable_columns = 0;
  std::vector<RealIndexEntry> real_indexes;
  std::vector<LogicalIndexEntry> logical_indexes;
};

// The definition as one byte stream, before it is spread over pages.
std::string EncodeTableDefinition(const jet::FormatTable& format,
                                  const TableDefinitionFields& definition);
// Pages a definition of `length` bytes takes.
size_t DefinitionPageCount(const jet::FormatTable& format, size_t length);
// Spreads `definition` over `pages`, linking each to the next.
void WriteDefinitionPages(PageStore& store, const jet::FormatTable& format,
                          const std::vector<uint32_t>& pages, std::string_view definition);

// ---- Rows and long values -----------------------------------------------------

// How a long value (Memo, OLE) is stored: after its field in the row, as
// one row of a long-value page, or as a chain of long-value rows.
enum class LongValueKind { kInRow, kOneRow, kChain };

struct LongValueCell {
  std::string bytes;
  LongValueKind kind = LongValueKind::kInRow;
  size_t chain_pieces = 0;  // kChain: in so many pieces; 0: each as long as a row holds
};

struct NullCell {};

// A value as a row stores it. Integers and floating values take their size
// from the column's type (Decimal: an integer, the unscaled value); text
// and binary values are their stored bytes; a Yes/No value is its bit in
// the null mask.
using Cell = std::variant<NullCell, bool, int64_t, double, std::string, LongValueCell>;
using RowCells = std::vector<Cell>;

// The long value field of a row for `value` (and the value itself when it
// stays in the row); puts the value's rows on `long_values` otherwise.
std::string LongValueField(const jet::FormatTable& format, const LongValueCell& value,
                           RowPages& long_values);

// Bytes of the fixed-length area of a row that carries the first `count`
// of `columns`.
size_t FixedAreaSize(const std::vector<ColumnEntry>& columns, size_t count);

// A row of the table of `columns`: cells[i] is the value of columns[i], and
// the row carries the columns of the cells given (fewer than the table has:
// a row written before the others were added).
std::string EncodeRow(const jet::FormatTable& format, const std::vector<ColumnEntry>& columns,
                      const RowCells& cells, RowPages& long_values);

// ---- The image ---------------------------------------------------------------

// A table laid out by the image from its columns in order: column numbers
// and ids are the positions, fixed types are fixed unless `variable`.
struct ColumnLayout {
  std::u16string name;
  uint8_t type = 0;
  uint16_t length = 0;                    // bytes
  uint8_t flags = jet::kColumnUpdatable;  // kColumnFixed is added for fixed columns
  bool variable = false;
  uint8_t precision = 0;
  uint8_t scale = 0;
  uint32_t complex_id = 0;
};

// A logical index and, for the first that names it, its real index.
struct IndexLayout {
  std::u16string name;
  std::vector<IndexKey> keys;
  uint8_t flags = 0;
  uint8_t type = jet::kIndexTypeNormal;
  int32_t number = 0;
  int32_t real_index = 0;
  uint8_t related_table_type = 0;
  int32_t related_index = -1;
  uint32_t related_table_page = 0;
  uint8_t cascade_updates = 0;
  uint8_t cascade_deletes = 0;
  uint32_t unique_count = 0;
};

struct TableLayout {
  std::vector<ColumnLayout> columns;
  std::vector<IndexLayout> indexes;
  size_t real_index_count = 0;  // 0: one per index
  uint32_t row_count = 0;
  uint8_t table_type = jet::kTableTypeUser;
};

// The catalog's columns the reader reads, as Jet writes them (Id, ParentId,
// Name, Type, DateCreate, DateUpdate, Flags, Database, Connect, ForeignName,
// LvProp), and its primary key on Id.
TableLayout CatalogLayout(Format format);

// An image being built: page 0 the header, made when the bytes are taken;
// page 1 the usage maps, row 0 the global one; then the pages as they are
// added.
class Image {
 public:
  explicit Image(HeaderFields header);

  const Layout& layout() const { return layout_; }
  const jet::FormatTable& format() const { return layout_.table; }
  PageStore& pages() { return pages_; }
  std::string& page(uint32_t number) { return pages_[number]; }
  uint32_t page_count() const { return pages_.count(); }
  RowPages& usage_maps() { return usage_maps_; }
  RowPages& long_values() { return long_values_; }

  // Marks the free pages in the global usage map: those past the end of the
  // file, which then takes no more pages.
  void WriteGlobalMap();
  // The file: the header page, then the others, encrypted when the header
  // has a page key.
  std::string Bytes() const;

  // A table definition laid out from `table`, at the next pages, with a
  // usage map of its own; returns its first page.
  uint32_t AddTable(const TableLayout& table);
  // Rows on new data pages of the table; row i is deleted where deleted[i],
  // moved where moved[i].
  void AddRows(uint32_t tdef_page, const std::vector<RowCells>& rows,
               const std::vector<bool>& deleted = {}, const std::vector<bool>& moved = {});
  // Makes the table's usage map the indirect kind: a map page.
  void UseIndirectMap(uint32_t tdef_page);

 private:
  struct AddedTable {
    uint32_t tdef_page;
    std::vector<ColumnEntry> columns;
    TableRows rows;
    uint32_t usage_map;
  };
  AddedTable& Table(uint32_t tdef_page);
  TableDefinitionFields DefinitionOf(const TableLayout& table) const;

  HeaderFields header_;
  const Layout& layout_;
  // Jet 3 names in the header's code page, 1252 where it names none.
  TextCodec name_codec_;
  PageStore pages_;
  RowPages usage_maps_;
  RowPages long_values_;
  std::vector<AddedTable> tables_;
};

}  // namespace jetstruct::jetwrite

#endif  // JETSTRUCT_TOOLS_JETWRITE_IMAGE_H_
