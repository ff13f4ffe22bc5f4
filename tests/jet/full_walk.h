// The whole walk a report makes over a database: the catalog, every table
// definition, the property blocks of the objects it shows (database, tables,
// links, queries), and the rows of the relationship and query tables. Shared by the fixture tests, the fuzz target and the
// benchmark.
#ifndef JETSTRUCT_TESTS_JET_FULL_WALK_H_
#define JETSTRUCT_TESTS_JET_FULL_WALK_H_

#include <cstddef>

#include "jet/database.h"

namespace jetstruct::jet::testing {

struct WalkCounts {
  size_t catalog_entries = 0;  // of the types the report shows
  size_t tables = 0;           // Type 1 rows
  size_t columns = 0;
  size_t logical_indexes = 0;
  size_t property_sets = 0;
  size_t relationship_rows = 0;
  size_t query_rows = 0;
};

enum class WalkQueries { kRead, kSkip };

// Raises the engine's failures; anything else escaping is a bug. With
// WalkQueries::kSkip the query rows are left out: the work mdb-schema does.
WalkCounts FullWalk(const Database& db, WalkQueries queries = WalkQueries::kRead);

}  // namespace jetstruct::jet::testing

#endif  // JETSTRUCT_TESTS_JET_FULL_WALK_H_
