// The SQL text of a stored query, rebuilt from its rows of MSysQueries.
//
// Jet keeps a saved query not as text but as rows of the system table
// MSysQueries, one row per clause item (a table, an output column, a join,
// a sort key ...). DAO's QueryDef.SQL regenerates the text from those rows;
// RebuildQuery does the same, without any file access, for the rows the
// engine has read.
#ifndef JETSTRUCT_DAO_SQLTEXT_QUERY_TEXT_H_
#define JETSTRUCT_DAO_SQLTEXT_QUERY_TEXT_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jetstruct::dao {

// One row of MSysQueries, each column as stored; an empty optional is Null.
// Texts and Order bytes are views: whoever reads the rows keeps what they
// view alive as long as the rows.
//
//   column      type         meaning
//   ObjectId    Long         MSysObjects.Id of the query
//   Attribute   Byte         kind of row (see QueryRowKind in query_text.cpp)
//   Order       Binary       big-endian counter 1, 2, ... within a kind
//   Name1       Text(255)    a name: table, alias, parameter, target ...
//   Name2       Text(255)    a second name: alias, target column ...
//   Expression  Memo         an expression or a stored SQL text
//   Flag        Integer      per-kind flags or a type code
//   LvExtra     Long         Jet 4 only: the size of a Text parameter
struct QueryRow {
  std::optional<int32_t> object_id;
  std::optional<uint8_t> attribute;
  std::optional<std::span<const uint8_t>> order;
  std::optional<std::u16string_view> name1;
  std::optional<std::u16string_view> name2;
  std::optional<std::u16string_view> expression;
  std::optional<int16_t> flag;
  std::optional<int32_t> lv_extra;
};

// DAO's QueryDefTypeEnum values.
inline constexpr int16_t kQuerySelect = 0;
inline constexpr int16_t kQueryCrosstab = 16;
inline constexpr int16_t kQueryDelete = 32;
inline constexpr int16_t kQueryUpdate = 48;
inline constexpr int16_t kQueryAppend = 64;
inline constexpr int16_t kQueryMakeTable = 80;
inline constexpr int16_t kQueryDDL = 96;
inline constexpr int16_t kQuerySQLPassThrough = 112;
inline constexpr int16_t kQuerySetOperation = 128;
inline constexpr int16_t kQuerySPTBulk = 144;

// Bounds on what one query may hold; Jet's own limits (32 tables, 255
// output columns) are far below them.
inline constexpr size_t kMaxQueryRows = 4096;
inline constexpr size_t kMaxQueryJoins = 255;

// What a QueryDef takes from its rows.
struct StoredQuery {
  std::u16string sql;           // QueryDef.SQL
  int16_t type = kQuerySelect;  // QueryDef.Type
  std::u16string connect;       // QueryDef.Connect (pass-through only)
  bool returns_records = true;  // QueryDef.ReturnsRecords
};

// Rebuilds the query `name` from all of its rows, in any order.
// `object_flags` is the query's MSysObjects.Flags, whose bits 0xF0 carry
// the DAO type (the type row decides when those bits are 0).
// Raises jetstruct::base::Failure 3340 ("Query 'name' is corrupt.", the catalogue's
// kQueryCorrupt) when the rows do not make one consistent query, and 3360
// (kQueryTooComplex) when they pass the bounds above.
//
// A select without a column (no column rows, no all-fields option) is such
// rows, but for the files of Access 1.x and 2.0, which save a query that
// names its tables and no field yet: there it reads as written, with an
// empty column list (EmptySelect::kEmptyList).
//
// A derived table (a SELECT in the FROM list) is written as the engine that
// opens the file writes it: Jet 3 and 4 (Access 97 to 2003) as
// "[SELECT ...]. AS alias" (DerivedTables::kBracketed), the ACE engine of
// Access 2007 and later, the only one that opens an ACE file, as
// "(SELECT ...)  AS alias" with two blanks (DerivedTables::kParenthesized).
enum class EmptySelect { kCorrupt, kEmptyList };
enum class DerivedTables { kBracketed, kParenthesized };
StoredQuery RebuildQuery(std::u16string_view name, int32_t object_flags,
                         std::span<const QueryRow> rows,
                         EmptySelect empty_select = EmptySelect::kCorrupt,
                         DerivedTables derived_tables = DerivedTables::kBracketed);

}  // namespace jetstruct::dao

#endif  // JETSTRUCT_DAO_SQLTEXT_QUERY_TEXT_H_
