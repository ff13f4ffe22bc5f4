// A row's values as an SQL script's rows take them: PostgreSQL's COPY text
// format and SQLite's literals, each in a form the target reads back to the
// same value (README, "A copy in SQLite or PostgreSQL").
#ifndef JETSTRUCT_DUMP_SQL_VALUES_H_
#define JETSTRUCT_DUMP_SQL_VALUES_H_

#include <string>
#include <string_view>

#include "dao/table_rows.h"

namespace jetstruct::dump {

// What a value lost on its way into the target.
enum class ValueLoss { kNone, kNulDropped, kNotANumber };

// One value of a COPY ... FROM stdin line (text format): \N for Null, the
// text with backslash, tab, line feed and carriage return escaped and
// U+0000 dropped (PostgreSQL text cannot hold it), bytes as \\x and hex.
ValueLoss AppendCopyValue(const dao::RowField& field, const dao::Cell& cell, std::string& out);

// One value as an SQLite literal: NULL, integers, Currency and Decimal as
// their exact text in quotes (a TEXT column), Single and Double as 17
// significant digits (SQLite's reading of fewer is not always the nearest
// value; a Single is kept as the REAL its value is), bytes as X'..'. A NaN,
// which SQLite cannot hold, is NULL.
ValueLoss AppendSqliteValue(const dao::RowField& field, const dao::Cell& cell, std::string& out);

// A UTF-8 text as an SQLite literal: in quotes, or, when it holds a NUL or
// a carriage return (which sqlite3 reading a script loses before a line
// end), as its bytes cast to TEXT.
void AppendSqliteText(std::string_view utf8, std::string& out);

}  // namespace jetstruct::dump

#endif  // JETSTRUCT_DUMP_SQL_VALUES_H_
