// Read-only access to a Jet database file (.mdb of Jet 1/2, Jet 3 and Jet
// 4, .accdb of ACE): the header page, the catalog (MSysObjects), table
// definitions (Jet 1/2: made from the rows of MSysColumns and MSysIndexes),
// the rows of a table, and property blocks.
//
// Every byte of the file is distrusted: each page number, offset, length and
// count is checked before use, every walk of pages and chains is bounded and
// never visits a page twice. Anything the file does not allow raises
// jetstruct::base::Failure with a Jet error number and its text (the engine's
// kinds in base/failure_catalogue.h); nothing is read outside the file or a page.
//
// Only the pages a request needs are read. Opening reads the header page;
// the catalog, a table definition or a table's rows are read when asked for.
// A table's row count comes from its definition, never from its rows.
#ifndef JETSTRUCT_JET_DATABASE_H_
#define JETSTRUCT_JET_DATABASE_H_

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace jetstruct::jet {

enum class Format {
  kJet3,  // Access 95/97, 2 KiB pages
  kJet4,  // Access 2000-2003, 4 KiB pages
  kAce,   // Access 2007 and later (.accdb), 4 KiB pages
  kJet2,  // Access 1.0, 1.1 and 2.0 (Jet 1.x/2.x), 2 KiB pages; columns and indexes are catalog rows
};

// Facts of the header page (page 0), after its masked region is unmasked.
struct HeaderFacts {
  Format format = Format::kJet3;
  uint8_t version_byte = 0;      // 0 Jet 3, 1 Jet 4, 2.. ACE (2 = 2007, 3 = 2010, 5 = 2016, 6 = 2019);
                                 // Jet 1/2: 7 Access 1.0, 8 Access 1.1, 9 Access 2.0
  uint16_t code_page = 0;        // the database's code page (Jet 1/2 and Jet 3 text)
  uint16_t sort_order = 0;       // collating order, an LCID such as 1033 (Jet 1/2: the language id)
  uint8_t sort_order_version = 0;  // Jet 4 and ACE only; 0 on Jet 3
  bool encrypted = false;        // pages but the header page encrypted
  uint32_t page_key = 0;         // the pages' RC4 key before the page number is XORed in
                                 // (Jet 3 and Jet 4: 0 for none)
  double creation_date = 0;      // Jet 4 and ACE only (OLE date); 0 on Jet 3
  bool password_set = false;     // never true for an opened database
};

// Jet column type codes as stored in a column entry.
enum ColumnType : uint8_t {
  kTypeBoolean = 0x01,
  kTypeByte = 0x02,
  kTypeInteger = 0x03,
  kTypeLong = 0x04,
  kTypeCurrency = 0x05,
  kTypeSingle = 0x06,
  kTypeDouble = 0x07,
  kTypeDateTime = 0x08,
  kTypeBinary = 0x09,
  kTypeText = 0x0A,
  kTypeOle = 0x0B,
  kTypeMemo = 0x0C,
  kTypeGuid = 0x0F,
  kTypeNumeric = 0x10,    // Jet 4 / ACE Decimal, 17 bytes
  kTypeBigBinary = 0x11,  // fixed binary longer than 255 bytes
  kTypeComplex = 0x12,    // ACE: key of a complex (multivalued) column
  kTypeBigInt = 0x13,     // ACE 2016+
  kTypeExtDateTime = 0x14,  // ACE 2019: 42 bytes of ASCII
};

// Column flags byte.
inline constexpr uint8_t kColumnFixed = 0x01;
inline constexpr uint8_t kColumnUpdatable = 0x02;
inline constexpr uint8_t kColumnAutoLong = 0x04;
inline constexpr uint8_t kColumnHiddenSystem = 0x10;
inline constexpr uint8_t kColumnSecurityId = 0x20;
inline constexpr uint8_t kColumnAutoGuid = 0x40;
inline constexpr uint8_t kColumnHyperlink = 0x80;
// Jet 4 / ACE extra flags byte.
inline constexpr uint8_t kColumnCompressedUnicode = 0x01;
inline constexpr uint8_t kColumnCalculated = 0xC0;

// One column entry of a table definition.
struct Column {
  std::u16string name;
  uint8_t type = 0;             // a ColumnType
  uint16_t number = 0;          // column number: position in the row's data, counts deleted columns
  uint16_t id = 0;              // the column's id, given at creation, never renumbered
  uint16_t variable_index = 0;  // slot in the row's variable-length offset table
  uint16_t fixed_offset = 0;    // offset in the row's fixed-length area
  uint16_t length = 0;          // length in bytes (Text: bytes, so Jet 4 Text(50) is 100; Memo/OLE 0)
  uint8_t flags = 0;            // kColumn* flags
  uint8_t extra_flags = 0;      // Jet 4 / ACE kColumnCompressedUnicode, kColumnCalculated; 0 on Jet 3
  uint16_t sort_order = 0;      // per-column collating order (LCID); Jet 4 text columns carry it in
                                // the bytes precision and scale use on a Decimal column
  uint8_t sort_order_version = 0;  // Jet 4 / ACE only
  uint16_t code_page = 0;       // Jet 1/2 and Jet 3 text columns only; 0 elsewhere
  uint8_t precision = 0;        // Decimal only
  uint8_t scale = 0;            // Decimal only
  uint32_t complex_id = 0;      // ACE complex columns only: the ComplexID of its MSysComplexColumns row
  bool not_null = false;        // Jet 1/2 only: the engine refuses Null (MSysColumns.FDisallowNull)

  bool fixed() const { return (flags & kColumnFixed) != 0; }
};

inline constexpr size_t kMaxIndexKeys = 10;

struct IndexKey {
  uint16_t column_number = 0;  // matches Column::number
  bool ascending = true;
  friend bool operator==(const IndexKey&, const IndexKey&) = default;
};

// Index flags byte of a real index.
inline constexpr uint8_t kIndexUnique = 0x01;
inline constexpr uint8_t kIndexIgnoreNulls = 0x02;
inline constexpr uint8_t kIndexRequired = 0x08;

// A real (physical) index: the key and the stored statistics.
struct RealIndex {
  std::vector<IndexKey> keys;   // in key order, unused slots left out
  uint8_t flags = 0;            // kIndex* flags
  uint32_t unique_entry_count = 0;  // the count Jet keeps of distinct entries (only grows)
  uint32_t first_page = 0;
};

// Logical index types.
inline constexpr uint8_t kIndexTypeNormal = 0;
inline constexpr uint8_t kIndexTypePrimary = 1;
inline constexpr uint8_t kIndexTypeForeign = 2;

// A logical index (what the user sees as an index), backed by a real index.
struct LogicalIndex {
  std::u16string name;
  int32_t number = 0;         // logical number; numbering may have gaps
  int32_t real_index = 0;     // position in TableDefinition::real_indexes (checked)
  uint8_t type = 0;           // kIndexType*
  // Foreign-key reference (type kIndexTypeForeign): the other side.
  uint8_t related_table_type = 0;  // 1: this table is the primary side, 2: the foreign side
  int32_t related_index = -1;      // logical index number in the related table, -1 if none
  uint32_t related_table_page = 0; // TDEF page of the related table
  uint8_t cascade_updates = 0;
  uint8_t cascade_deletes = 0;     // 0x01 cascade delete, 0x02 cascade to null (ACE)
};

// Table types of a table definition.
inline constexpr uint8_t kTableTypeUser = 0x4E;
inline constexpr uint8_t kTableTypeSystem = 0x53;

struct TableDefinition {
  uint32_t page = 0;            // the first TDEF page
  uint8_t table_type = 0;       // kTableType*
  uint32_t row_count = 0;
  uint16_t max_columns = 0;     // columns a row may carry, deleted ones included
  uint16_t variable_columns = 0;
  uint32_t usage_map = 0;       // row pointer to the map of the table's data pages
  std::vector<Column> columns;  // in stored (entry) order
  std::vector<RealIndex> real_indexes;
  std::vector<LogicalIndex> logical_indexes;  // in stored order

  // Position of the column of that name (exact, case-insensitive for ASCII
  // letters as Jet names are) in `columns`, or nullopt.
  std::optional<size_t> FindColumn(std::u16string_view name) const;
};

// Typed values of a row or a property.
struct Null {
  friend bool operator==(const Null&, const Null&) = default;
};
struct DateValue {  // days since 1899-12-30 (OLE Automation date), as stored
  double days = 0;
  friend bool operator==(const DateValue&, const DateValue&) = default;
};
struct CurrencyValue {  // ten-thousandths
  int64_t scaled = 0;
  friend bool operator==(const CurrencyValue&, const CurrencyValue&) = default;
};
struct GuidValue {  // bytes as stored
  std::array<uint8_t, 16> bytes{};
  friend bool operator==(const GuidValue&, const GuidValue&) = default;
};
struct DecimalValue {  // Jet 4 / ACE Decimal: sign and the 16 magnitude bytes as stored
  bool negative = false;
  std::array<uint8_t, 16> magnitude{};  // the bytes after the sign byte, as stored
  uint8_t scale = 0;                    // from the column definition
  friend bool operator==(const DecimalValue&, const DecimalValue&) = default;
};
using Bytes = std::string;  // binary values (Binary, OLE, unknown types)

// bool: Boolean; int32_t: Byte, Integer, Long; int64_t: BigInt; float:
// Single; double: Double; text: Text, Memo.
using Value = std::variant<Null, bool, int32_t, int64_t, float, double, DateValue, CurrencyValue,
                           GuidValue, DecimalValue, std::u16string, Bytes>;

// One MSysObjects row.
struct CatalogEntry {
  int32_t id = 0;          // for a table, Id & 0x00FFFFFF is its TDEF page
  int32_t parent_id = 0;
  std::u16string name;
  int16_t type = 0;        // 1 table, 2 database object, 3 container, 4 ODBC link,
                           // 5 query, 6 link, 8 relationship, negative: Access objects
  int32_t flags = 0;
  std::optional<double> date_create;  // OLE dates, exact; nullopt when Null
  std::optional<double> date_update;
  std::u16string database;      // empty when Null
  std::u16string connect;
  std::u16string foreign_name;
  Bytes lv_prop;                // the property block, empty when Null

  uint32_t tdef_page() const { return static_cast<uint32_t>(id) & 0x00FFFFFFu; }
};

// A named property with its Jet data type and value.
struct Property {
  std::u16string name;
  uint8_t type = 0;   // a ColumnType
  uint8_t flags = 0;  // 0x01: DDL property
  Value value;
};

// The properties of one object or sub-object (column, index).
inline constexpr uint16_t kPropertiesOfObject = 0x0000;
inline constexpr uint16_t kPropertiesOfColumn = 0x0001;
inline constexpr uint16_t kPropertiesOfIndex = 0x0002;

struct PropertySet {
  uint16_t kind = kPropertiesOfObject;  // kPropertiesOf*
  std::u16string name;                  // empty for the object itself
  std::vector<Property> properties;     // in stored order
};

// A row of a table; values are in the order of the columns asked for.
struct Row {
  std::vector<Value> values;
};

class CheckedRow;  // the located bytes of one row, checked

// One live row as Database::VisitRows hands it to its visitor, valid during
// that call only. Nothing of it is decoded until asked for; `k` is a
// position among the columns asked for, and a column the table lacks is
// Null in every row. Each read checks the row's bytes as it goes and raises
// 3049 on damage; a typed read of a value of another kind gives nothing.
class RowView {
 public:
  RowView(const CheckedRow& row, std::span<const Column* const> columns)
      : row_(row), columns_(columns) {}

  // The column's type (a ColumnType); 0 for a column the table lacks.
  uint8_t Type(size_t k) const { return columns_[k] ? columns_[k]->type : 0; }
  // The value, as ReadRows gives it.
  Value Get(size_t k) const;
  // A Byte, Integer or Long value (a Boolean as 1 or 0); nullopt for Null or
  // a value of another kind.
  std::optional<int32_t> Integer(size_t k) const;
  // The days of a DateTime value; nullopt for Null or another kind.
  std::optional<double> Date(size_t k) const;
  // A Text or Memo value decoded into `out`, replacing what it held; false,
  // with `out` untouched, for Null or another kind.
  bool TextInto(size_t k, std::u16string& out) const;
  // The bytes of a value Get gives as Bytes (Binary, OLE ...) into `out`;
  // false, with `out` untouched, for Null or another kind.
  bool BytesInto(size_t k, Bytes& out) const;
  // The same bytes as the row holds them, valid during the visit only;
  // nullopt for Null, another kind, and OLE (whose value lies apart).
  std::optional<std::span<const uint8_t>> InRowBytes(size_t k) const;

 private:
  const CheckedRow& row_;
  std::span<const Column* const> columns_;
};

using RowVisitor = std::function<void(const RowView&)>;

struct DatabaseState;  // the open file and what was read from its header

class Database {
 public:
  // Opens the file at `path` (a UTF-8 file-system path); `name` is the name
  // as the caller gave it and appears in failure texts. Reads the header
  // page only.
  // Raises 3024 when the file does not exist, 3044 when its folder does not,
  // 3051 when it cannot be opened or read (permission, a folder), 3343 when
  // it is not a Jet or ACE database, 3049 when the header is damaged, 3031
  // when a database password is set (or the ACE file is password-encrypted),
  // 3161 when its pages cannot be decrypted (an encrypted Jet 1/2 file whose
  // header page does not decrypt to one).
  // The name is copied only once the file has opened.
  static Database Open(const std::string& path, std::u16string_view name);

  // The same over `fd`, a descriptor of a file open for reading, which the
  // database owns from here on (closed even when this raises): every byte
  // is read through it, nothing opens the file by its name again.
  static Database FromFile(int fd, std::u16string_view name);

  // The same over bytes already in memory (tests, fuzzing). The bytes are
  // copied.
  static Database FromBytes(std::string_view bytes, std::u16string name);

  Database(Database&&) noexcept;
  Database& operator=(Database&&) noexcept;
  ~Database();

  const HeaderFacts& header() const;
  const std::u16string& name() const;
  // Whether the process may write the file (never, for bytes in memory).
  bool writable() const;

  // The rows of MSysObjects of the types given (every row when none are
  // given), in stored order; the rows of other types are not decoded
  // beyond their Type. Raises 3049 when the catalog cannot be read.
  std::vector<CatalogEntry> ReadCatalog(std::span<const int16_t> types = {}) const;

  // The table definition starting at `tdef_page` (Jet 1/2: of the table of
  // that id, its header page). Raises 3049 when it is not a valid table
  // definition.
  TableDefinition ReadTableDefinition(uint32_t tdef_page) const;

  // Every live row of the table (deleted rows skipped, overflow rows
  // followed), with the values of the named columns only, in the order
  // given. A name the table does not have yields Null in every row.
  // Long values (Memo, OLE) are read in full. Raises 3049 on damage.
  std::vector<Row> ReadRows(const TableDefinition& table,
                            std::span<const std::u16string_view> column_names) const;

  // The same rows, in the same order, each handed to `visit` as it is
  // found, its values decoded only as the visitor reads them. ReadRows
  // collects what this hands over.
  void VisitRows(const TableDefinition& table, std::span<const std::u16string_view> column_names,
                 const RowVisitor& visit) const;

  // Decodes a property block (MSysObjects.LvProp): every set, with the
  // properties of the names given (exact names; all of them when none are
  // given), in stored order; when names are given, a set that holds none of
  // them is left out. An empty block gives no sets. Raises 3049 when the
  // block is damaged, whichever properties are asked for.
  std::vector<PropertySet> ReadProperties(
      std::string_view block, std::span<const std::u16string_view> names = {}) const;

  // Text of this database's Jet 3 code page (or UCS-2 on Jet 4 / ACE) as the
  // engine decodes stored names; exposed for callers that hold raw bytes.
  std::u16string DecodeText(std::string_view bytes) const;

 private:
  explicit Database(std::unique_ptr<DatabaseState> state);
  std::unique_ptr<DatabaseState> state_;
};

}  // namespace jetstruct::jet

#endif  // JETSTRUCT_JET_DATABASE_H_
