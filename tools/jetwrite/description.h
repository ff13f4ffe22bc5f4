// The description of a Jet database that the writer turns into a file: the
// database with its tables (columns, indexes, properties, rows), linked
// tables, relationships and stored queries. Everything the file holds comes
// from here, dates included, so the same description always gives the same
// bytes.
#ifndef JETSTRUCT_TOOLS_JETWRITE_DESCRIPTION_H_
#define JETSTRUCT_TOOLS_JETWRITE_DESCRIPTION_H_

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "jet/database.h"

namespace jetstruct::jetwrite {

enum class Format {
  kJet3,  // Access 97: 2 KiB pages, text in the database's code page
  kJet4,  // Access 2000: 4 KiB pages, text in UCS-2
  // Access 1.0, 1.1 and 2.0 (Jet 1.x/2.x): 2 KiB pages, text in the
  // database's code page, columns and indexes as rows of the catalog. 1.x
  // files have no MSysRelationships and keep no properties.
  kJet10,
  kJet11,
  kJet20,
  // Access 2007 (ACE 12, .accdb): Jet 4's layout under the ACE signature and
  // version byte 2. ACE encrypts only under a password, so no page key.
  kAce12,
};

inline bool IsJet2(Format format) {
  return format == Format::kJet10 || format == Format::kJet11 || format == Format::kJet20;
}

// Jet 4 and ACE 12: 4 KiB pages, text in UCS-2, the same catalog.
inline bool HasJet4Layout(Format format) {
  return format == Format::kJet4 || format == Format::kAce12;
}

// The column types a description has, by the type codes the reader knows.
enum class ColumnType : uint8_t {
  kBoolean = jet::kTypeBoolean,
  kByte = jet::kTypeByte,
  kInteger = jet::kTypeInteger,
  kLong = jet::kTypeLong,
  kCurrency = jet::kTypeCurrency,
  kSingle = jet::kTypeSingle,
  kDouble = jet::kTypeDouble,
  kDateTime = jet::kTypeDateTime,
  kBinary = jet::kTypeBinary,
  kText = jet::kTypeText,
  kOle = jet::kTypeOle,
  kMemo = jet::kTypeMemo,
  kGuid = jet::kTypeGuid,        // Replication ID, Jet 3 and Jet 4
  kDecimal = jet::kTypeNumeric,  // Jet 4 only
};

// Binary content (Binary, OLE Object, Replication ID cells).
struct Bytes {
  std::string data;
  friend bool operator==(const Bytes&, const Bytes&) = default;
};

// A cell or property value. The column's type says how it is stored:
// int64_t for Byte, Integer, Long, Decimal (the unscaled value) and Currency
// (in ten-thousandths); double for Single, Double and Date/Time (days since
// 1899-12-30); text for Text and Memo; Bytes for the binary types.
using Value = std::variant<std::monostate, bool, int64_t, double, std::u16string, Bytes>;

// A named property of a table, a column, a query or the database, with the
// Jet type it is stored in. `ddl` marks the properties the engine itself
// defines (DefaultValue, Required, ValidationRule ...).
struct Property {
  std::u16string name;
  ColumnType type = ColumnType::kText;
  Value value;
  bool ddl = true;
};

Property TextProperty(std::u16string name, std::u16string value, bool ddl = true);
Property MemoProperty(std::u16string name, std::u16string value, bool ddl = true);
Property BoolProperty(std::u16string name, bool value, bool ddl = true);
Property LongProperty(std::u16string name, int32_t value, bool ddl = true);

struct Column {
  std::u16string name;
  ColumnType type = ColumnType::kText;
  uint16_t size = 0;           // Text: characters; Binary: bytes; other types: unused
  bool autoincrement = false;  // Long (AutoNumber) or Replication ID
  bool fixed = false;          // Text stored in the fixed-length area
  bool hyperlink = false;      // Memo only
  bool compressed = false;     // Jet 4 Text and Memo: Unicode compression
  uint8_t precision = 18;      // Decimal only
  uint8_t scale = 0;           // Decimal only
  // Jet 3 and Jet 4: a column since deleted. The definition no longer lists
  // it, but it keeps its number and its place in the rows, which hold its
  // value as rows written before the deletion do (the rows' values name it
  // too); the columns after it keep theirs, leaving gaps.
  bool deleted = false;
  std::vector<Property> properties;
};

struct IndexColumn {
  std::u16string name;
  bool descending = false;
};

struct Index {
  std::u16string name;
  std::vector<IndexColumn> columns;  // 1 to 10
  bool primary = false;              // implies unique and required
  bool unique = false;
  bool ignore_nulls = false;
  bool required = false;
};

// A column of that type (and size, for Text and Binary), the rest default.
Column MakeColumn(std::u16string name, ColumnType type, uint16_t size = 0);

// The primary key on those columns, ascending, named as Access names it.
Index PrimaryKeyIndex(std::vector<std::u16string> columns);

struct Table {
  std::u16string name;
  std::vector<Column> columns;  // in the order of the definition's entries
  // The columns' numbers, the order of their data in a row, when it is not
  // the order of `columns` (as after columns were moved): one per column,
  // 0 to n - 1 each once. Empty: 0, 1, 2 ...
  std::vector<uint16_t> column_numbers;
  std::vector<Index> indexes;
  std::vector<Property> properties;      // ValidationRule, Description ...
  std::vector<std::vector<Value>> rows;  // one value per column, in the order of `columns`
  // Rows written and marked deleted, each after the row of its position.
  std::vector<std::vector<Value>> deleted_rows;
  // Positions in `rows` of rows kept on a page of their own, reached through
  // a row pointer in their place (as when an update made a row outgrow its
  // page).
  std::vector<size_t> moved_rows;
  bool hidden = false;      // the catalog's hidden flag (0x8)
  bool system = false;      // an application's system table (flag 0x2)
  double date_created = 0;  // 0: the database's creation date
  double date_updated = 0;
};

// A table of another database, seen through a link. An Access link names the
// file and the table there; an ODBC link keeps its connect string (without
// the "ODBC;" prefix, as Jet stores it).
struct LinkedTable {
  enum class Kind { kAccess, kOdbc };
  std::u16string name;
  Kind kind = Kind::kAccess;
  std::u16string database;      // Access: path of the other file
  std::u16string connect;       // ODBC: DSN=...;UID=...;PWD=...; Access: usually empty
  std::u16string foreign_name;  // the table's name in the other database
  bool saved_password = false;  // ODBC: the password is kept in `connect`
  bool hidden = false;
  std::vector<Property> properties;
};

struct Relationship {
  std::u16string name;           // Access names them primary table + foreign table
  std::u16string table;          // the primary (referenced) table
  std::u16string foreign_table;  // the referencing table
  // Pairs (column of `table`, column of `foreign_table`), in key order.
  std::vector<std::pair<std::u16string, std::u16string>> columns;
  bool enforced = true;  // referential integrity; enforced ones get foreign-key indexes
  bool cascade_updates = false;
  bool cascade_deletes = false;
  bool one_to_one = false;
  bool left_join = false;
  bool right_join = false;
};

// Stored query types (the catalog keeps them in the object's flags).
enum class QueryType : uint8_t {
  kSelect = 0,
  kCrosstab = 16,
  kDelete = 32,
  kUpdate = 48,
  kAppend = 64,
  kMakeTable = 80,
  kDdl = 96,
  kPassThrough = 112,
  kUnion = 128,
  kPassThroughNoRecords = 144,  // a pass-through that returns no records
};

// Bits of a query's select options.
inline constexpr int16_t kSelectAllFields = 0x01;
inline constexpr int16_t kSelectDistinct = 0x02;  // for a union: UNION rather than UNION ALL
inline constexpr int16_t kSelectOwnerAccess = 0x04;
inline constexpr int16_t kSelectDistinctRow = 0x08;
inline constexpr int16_t kSelectTop = 0x10;
inline constexpr int16_t kSelectPercent = 0x20;

// Flags of a crosstab query's output columns and groups.
inline constexpr int16_t kCrosstabPivot = 0x01;
inline constexpr int16_t kCrosstabRowHeading = 0x02;
// Flag of an append query's output column that is an item of VALUES (...).
inline constexpr int16_t kAppendValue = static_cast<int16_t>(0x8000);

// Parameter types of a PARAMETERS declaration.
enum class ParameterType : int16_t {
  kValue = 0,
  kBit = 1,
  kByte = 2,
  kShort = 3,
  kLong = 4,
  kCurrency = 5,
  kSingle = 6,
  kDouble = 7,
  kDateTime = 8,
  kBinary = 9,
  kText = 10,
  kLongBinary = 11,
  kGuid = 15,
};

struct QueryParameter {
  std::u16string name;
  ParameterType type = ParameterType::kText;
  int32_t text_length = 0;  // Text(n); 0 for plain Text
};

// A table or query of the FROM list, or a derived table: its SELECT text in
// `select` (kept as typed, with no terminator), `name` empty and `alias` its
// alias, as Access stores "(SELECT ...) AS alias".
struct QueryTable {
  std::u16string name;    // a table or query
  std::u16string alias;   // empty: none
  std::u16string select;  // a derived table's text; empty: `name` is a table or query
};

// An output column: `expression` [AS alias]; `target` is the column an
// append writes or an update sets.
struct QueryColumn {
  std::u16string expression;
  std::u16string alias;
  std::u16string target;
  int16_t flag = 0;  // kCrosstab*, kAppendValue
};

enum class JoinKind : int16_t { kInner = 1, kLeft = 2, kRight = 3 };

struct QueryJoin {
  std::u16string left;
  std::u16string right;
  JoinKind kind = JoinKind::kInner;
  std::u16string on;
};

struct QueryGroup {
  std::u16string expression;
  int16_t flag = 0;  // kCrosstabRowHeading on a crosstab's row-heading groups
};

struct QueryOrder {
  std::u16string expression;
  bool descending = false;
};

// A row of a kind that Access 2007 and later add to a query and that
// carries nothing for its text (12: a mark on every query Access saves,
// naming the hidden query that expands its complex-field references; 13
// and 14: that hidden query's links back to the query and its references).
struct QueryExtraRow {
  uint8_t attribute = 12;
  std::optional<int16_t> flag;
  std::u16string name1;
  std::u16string expression;
  int32_t lv_extra = 0;
};

// A stored query, in the pieces Jet keeps (MSysQueries rows): Jet keeps the
// parts of a statement, not its text, except for DDL and pass-through
// queries, whose text is `sql`.
struct Query {
  std::u16string name;
  QueryType type = QueryType::kSelect;
  std::vector<QueryParameter> parameters;
  int16_t select_options = 0;      // kSelect* bits
  std::u16string top;              // TOP n: the n
  std::u16string target;           // make-table / append: the table written
  std::u16string target_database;  // make-table / append: IN 'path'
  std::u16string source_database;  // IN 'path' of the FROM clause
  std::u16string connect;          // pass-through: ODBC;DSN=...
  std::u16string sql;              // DDL and pass-through: the statement
  std::vector<QueryTable> tables;
  std::vector<QueryColumn> columns;
  // One row per condition: a join of several conditions is several joins of
  // the same two tables and kind, each with one condition, as Access stores
  // them.
  std::vector<QueryJoin> joins;
  std::u16string where;
  std::vector<QueryGroup> group_by;
  std::u16string having;
  std::vector<QueryOrder> order_by;
  // Union: the SQL texts of the two sides (the left may hold a union itself).
  std::u16string union_left;
  std::u16string union_right;
  std::vector<QueryExtraRow> extra_rows;
  bool hidden = false;
  std::vector<Property> properties;  // ODBCTimeout, Description ...
  double date_created = 0;           // 0: the database's creation date
  double date_updated = 0;
};

struct Database {
  Format format = Format::kJet4;
  uint16_t code_page = 1252;         // Jet 1/2 and Jet 3 text is stored in it
  uint16_t sort_order = 1033;        // collating order (an LCID): 1033 General, 1041 Japanese;
                                     // a Jet 1/2 file's language id
  std::u16string password;           // database password, empty: none (at most 20 characters)
  uint32_t page_key = 0;             // Jet 3/4, non-zero: pages encrypted with RC4 keyed by
                                     // key ^ page; Jet 1/2: the database key of an encrypted file
  bool encrypted = false;            // Jet 1/2: the file encrypted (Access's Encrypt Database)
  double creation_date = 36526.5;    // OLE date, also masks the Jet 4 password
  std::vector<Property> properties;  // of the database object (MSysDb); AccessVersion is added
  std::vector<Table> tables;
  std::vector<LinkedTable> linked_tables;
  std::vector<Relationship> relationships;
  std::vector<Query> queries;
};

}  // namespace jetstruct::jetwrite

#endif  // JETSTRUCT_TOOLS_JETWRITE_DESCRIPTION_H_
