// Opens a database and makes the full walk a report makes, once; the unit
// measured by compare_with_mdb_schema.sh (instructions under callgrind, peak
// memory). --schema-only leaves out the query rows, which mdb-schema does
// not read. Prints what it walked and the peak resident size.
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "base/failure.h"
#include "full_walk.h"
#include "jet/database.h"

int main(int argc, char** argv) {
  namespace jt = jetstruct::jet::testing;
  const bool schema_only = argc == 3 && std::string(argv[1]) == "--schema-only";
  if (argc != 2 && !schema_only) {
    std::fprintf(stderr, "usage: jet_walk [--schema-only] FILE\n");
    return 2;
  }
  int status = 0;
  try {
    jetstruct::jet::Database db = jetstruct::jet::Database::Open(argv[argc - 1], u"bench");
    jt::WalkCounts counts =
        jt::FullWalk(db, schema_only ? jt::WalkQueries::kSkip : jt::WalkQueries::kRead);
    std::printf("catalog %zu, tables %zu, columns %zu, indexes %zu, property sets %zu, "
                "relationship rows %zu, query rows %zu\n",
                counts.catalog_entries, counts.tables, counts.columns, counts.logical_indexes,
                counts.property_sets, counts.relationship_rows, counts.query_rows);
  } catch (const jetstruct::base::Failure& failure) {
    std::printf("failure %d\n", failure.number());
    status = 1;
  }
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident KiB %ld\n", usage.ru_maxrss);
  return status;
}
