// A database as one SQL script for SQLite or PostgreSQL: its local tables
// with their keys, indexes and relations, in one transaction that a damaged
// file never commits.
#ifndef JETSTRUCT_DUMP_SQL_SCRIPT_H_
#define JETSTRUCT_DUMP_SQL_SCRIPT_H_

#include <functional>
#include <optional>
#include <string_view>

#include "dbmodel/model.h"

namespace jetstruct::dump {

enum class SqlDialect { kSqlite, kPostgresql };

// The dialect a --sql= value names ("sqlite", "postgresql"), or none.
std::optional<SqlDialect> SqlDialectNamed(std::string_view name);

// Receives the script in order, in pieces that each end at the end of a
// statement or comment, so that the text given before a failure is a
// script that loads (and rolls back, as it holds no COMMIT).
using ScriptSink = std::function<void(std::string_view)>;

// BEGIN; the local user tables (system tables and Access's MSysNavPane
// tables left out), a complex field's values as a table of their own; each
// table's rows; the indexes, the primary key among them; the enforced
// relations as foreign keys; linked tables, relations that are not keys,
// and queries as comments; COMMIT. The structure is read before anything
// is given; the queries last, as their comments are written. A failure of
// the model passes on, and what was given then holds no COMMIT.
void WriteSqlScript(const dbmodel::Database& database, SqlDialect dialect, const ScriptSink& sink);

}  // namespace jetstruct::dump

#endif  // JETSTRUCT_DUMP_SQL_SCRIPT_H_
