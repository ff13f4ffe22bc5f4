// Writes a Jet 3 or Jet 4 database file from its description: the header
// page, the system tables (MSysObjects with its containers and the MSysDb
// object, MSysACEs, MSysQueries, MSysRelationships), the table definitions
// with their columns and indexes, the rows, property blocks and usage maps.
// The pages are built by the page layer (image.h).
//
// What the file does not hold: index entries. Every real index gets an
// empty leaf page, so a reader of the structure finds what it needs, but an
// engine that searches through an index would find no rows.
//
// A description the format cannot hold (a name too long, a value that does
// not fit its column, a reference to a column or table that does not exist,
// Decimal in a Jet 3 file) raises jetstruct::base::Failure 5 (kUnwritableDescription).
#ifndef JETSTRUCT_TOOLS_JETWRITE_WRITER_H_
#define JETSTRUCT_TOOLS_JETWRITE_WRITER_H_

#include <string>

#include "jetwrite/description.h"

namespace jetstruct::jetwrite {

// The bytes of the file.
std::string WriteDatabase(const Database& database);

// Writes the file at `path`, replacing what is there.
void WriteDatabaseFile(const Database& database, const std::string& path);

}  // namespace jetstruct::jetwrite

#endif  // JETSTRUCT_TOOLS_JETWRITE_WRITER_H_
