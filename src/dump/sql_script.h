// A database as one SQL script for SQLite or PostgreSQL: its local tables
// with their keys, indexes and relations, in one transaction that a damaged
// file never commits.
#ifndef JETSTRUCT_DUMP_SQL_SCRIPT_H_
#define JETSTRUCT_DUMP_SQL_SCRIPT_H_

#include <functional>
#include <optional>
#include <string_view>

#include "dao/table_rows.h"
#include "dbmodel/model.h"

namespace jetstruct::dump {

enum class SqlDialect { kSqlite, kPostgresql };

// The dialect a --sql= value names ("sqlite", "postgresql"), or none.
std::optional<SqlDialect> SqlDialectNamed(std::string_view name);

// Receives the script in order, in pieces that each end at the end of a
// statement or comment or, in a COPY's rows, at the end of a row, so that
// the text given before a failure is a script that loads (and rolls back,
// as it holds no COMMIT).
using ScriptSink = std::function<void(std::string_view)>;
// Receives each note for standard error, a line: a value the target could
// not take as it was, a relation the rows break.
using NoteSink = std::function<void(std::string_view)>;

// BEGIN; the local user tables (system tables and Access's MSysNavPane
// tables left out), a complex field's values as a table of their own, with
// the fields `rows` gives them in; each table's rows, read from `rows` (the
// same file) as they go out; the indexes, the primary key among them; the
// enforced relations, and each complex field's table to its parent, as
// foreign keys; linked tables, relations that are not keys (those the rows
// break among them) and queries as comments; COMMIT.
// The structure, and the keys of the relations' tables, are read before
// anything is given; the queries last, as their comments are written. A
// failure passes on, and what was given then holds no COMMIT.
void WriteSqlScript(const dbmodel::Database& database, const dao::TableRows& rows, SqlDialect dialect,
                    const ScriptSink& sink, const NoteSink& notes);

}  // namespace jetstruct::dump

#endif  // JETSTRUCT_DUMP_SQL_SCRIPT_H_
