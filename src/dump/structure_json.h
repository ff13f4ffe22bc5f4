// A database's structure as JSON: what the report page shows, read from the
// same object model, with DAO's property names as keys.
#ifndef JETSTRUCT_DUMP_STRUCTURE_JSON_H_
#define JETSTRUCT_DUMP_STRUCTURE_JSON_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "dbmodel/model.h"
#include "dump/json_text.h"

namespace jetstruct::dump {

// One object: "database" (Name, Connect, Transactions, Updatable,
// CollatingOrder, QueryTimeout, RecordsAffected, Version), then the arrays
// "tableDefs" (each with its "fields" and its "indexes", an index with its
// "fields": Name and Descending), "relations" (each with its "fields": Name
// and ForeignName) and "queryDefs", every collection in its own order.
// System tables are given with their fields and indexes, which the page
// leaves out. Numbers are JSON numbers, truth values true or false (any
// value other than 0 is true, as on the page), dates ISO 8601 local
// date-times, DefaultValue in its stored kind (Null as null), connect
// strings masked as on the page. Every failure of the model passes on: no
// part of the text is given then.
// The text is the result's Finish().
JsonText StructureJson(const dbmodel::Database& database);

// The same, handing the text to `spill` in pieces of about kSpillSize bytes
// as it is made, between two items of a collection; the result holds the
// rest. A failure passes on after the pieces already given.
inline constexpr size_t kSpillSize = size_t{1} << 20;
JsonText StructureJson(const dbmodel::Database& database,
                       const std::function<void(std::string_view)>& spill);

}  // namespace jetstruct::dump

#endif  // JETSTRUCT_DUMP_STRUCTURE_JSON_H_
