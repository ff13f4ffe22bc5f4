// The rows of a database's local tables, for export: each table's fields in
// the order DAO lists them, and its rows handed over one at a time as the
// table's pages are read, so that memory does not grow with the table.
#ifndef JETSTRUCT_DAO_TABLE_ROWS_H_
#define JETSTRUCT_DAO_TABLE_ROWS_H_

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dbmodel/model.h"

namespace jetstruct::dao {

// What a field's values are, as an export writes them.
enum class CellKind : uint8_t {
  kBoolean,       // integer 1 or 0
  kInteger,       // Byte, Integer, Long, BigInt, AutoNumber: integer
  kComplex,       // attachment, multi-valued: integer, the complex id
  kCurrency,      // integer, in ten-thousandths
  kDecimal,       // negative, magnitude (high, low 64 bits) and scale
  kSingle,        // single
  kDouble,        // real
  kDate,          // real: days since 1899-12-30, the fraction the time of day
  kExtendedDate,  // text: the stored ASCII as ACE keeps it
  kGuid,          // bytes: the 16 as stored
  kText,          // text: Text, Memo, Hyperlink
  kBytes,         // bytes: OLE Object, Binary, and any type DAO gives as bytes
};

struct RowField {
  dbmodel::Text name;
  CellKind kind = CellKind::kBytes;
};

// One value of a row. Only the members of its field's kind are set; the
// buffers are kept from row to row.
struct Cell {
  bool null = true;
  int64_t integer = 0;
  float single = 0;
  double real = 0;
  bool negative = false;
  std::array<uint64_t, 2> magnitude{};  // Decimal: the high and the low 64 bits
  uint8_t scale = 0;  // Decimal: the column's (a calculated one's: the value's own)
  dbmodel::Text text;
  std::string bytes;
};

using CellVisitor = std::function<void(std::span<const Cell>)>;

struct ValueTable;

class TableRows {
 public:
  // Opens the database file of that name, as OpenDatabase does (and with
  // its failures).
  explicit TableRows(const dbmodel::Text& file);
  TableRows(TableRows&&) noexcept;
  ~TableRows();

  // A table is known by its number: a table of TableDefs by its position
  // there; the values of a complex field (an attachment or multi-valued
  // field), a table of their own named TABLE.FIELD, by a number past them.
  // Its fields: the complex id, named as the field, then the values (an
  // attachment's FileName, FileType, FileURL, FileTimeStamp and FileData,
  // the file's own bytes; a multi-valued field's Value).

  // The local tables that are not system tables, in the order of
  // TableDefs, each followed by its complex fields' value tables.
  std::vector<size_t> LocalTables() const;
  // The table of that name (case as Jet ignores it), or TABLE.FIELD.
  // Raises 3078 when the database has no such table, 3251 when it is a
  // link, whose rows lie in another file.
  size_t Find(const dbmodel::Text& table) const;

  dbmodel::Text Name(size_t table) const;
  // Its listed fields, in the order of Fields.
  std::vector<RowField> Fields(size_t table) const;
  // The stored record count.
  int64_t RecordCount(size_t table) const;

  // Every live row of the table in stored order, with the values of
  // Fields(table) in that order, each handed to `visit` as its page is
  // read. Raises 3049 on damage, after the rows before it were handed over.
  void Visit(size_t table, const CellVisitor& visit) const;

 private:
  // The value table of that number; null for a table of TableDefs.
  const ValueTable* Values(size_t table) const;

  struct Opened;
  std::unique_ptr<Opened> opened_;
};

}  // namespace jetstruct::dao

#endif  // JETSTRUCT_DAO_TABLE_ROWS_H_
