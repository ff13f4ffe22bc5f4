// A table's rows as CSV text: RFC 4180 quoting, UTF-8, LF line ends, each
// kind of value in one fixed form (README, "Rows as CSV").
#ifndef JETSTRUCT_DUMP_CSV_TEXT_H_
#define JETSTRUCT_DUMP_CSV_TEXT_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dao/table_rows.h"

namespace jetstruct::dump {

// Appends the header line: the field names, quoted where needed.
void AppendCsvHeader(std::span<const dao::RowField> fields, std::string& out);

// Appends one row's line.
void AppendCsvRow(std::span<const dao::RowField> fields, std::span<const dao::Cell> cells,
                  std::string& out);

// A value that is not Null in the form the CSV export gives it (README,
// "Rows as CSV"), before CSV's quoting: a text (and a Date/Time Extended of
// another shape than ACE's) as its UTF-8, bytes as lowercase hex, an empty
// value of bytes as nothing. The SQL script's rows take the same forms.
void AppendValueText(const dao::RowField& field, const dao::Cell& cell, std::string& out);

// Bytes as lowercase hex.
void AppendHex(std::string_view bytes, std::string& out);

// A Date/Time value: days since 1899-12-30, the fraction the time of day
// (for a day before that, the fraction still counts forward from its
// midnight), as YYYY-MM-DD HH:MM:SS, with .fff when the milliseconds are
// not 0.
void AppendDate(double days, std::string& out);

// The name of the file a table is written into: the table's name in UTF-8,
// with '/', '%' and the control characters percent-escaped, and ".csv".
std::string CsvFileName(std::u16string_view table);

}  // namespace jetstruct::dump

#endif  // JETSTRUCT_DUMP_CSV_TEXT_H_
