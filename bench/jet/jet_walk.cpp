// Opens a database and makes the full walk a report makes, once; the unit
// measured by compare_with_mdb_schema.sh (instructions under callgrind, peak
// memory). Prints what it walked and the peak resident size.
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "full_walk.h"
#include "platform/failure.h"
#include "report/dbmodel/jet/database.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: jet_walk FILE\n");
    return 2;
  }
  int status = 0;
  try {
    jetstruct::jet::Database db = jetstruct::jet::Database::Open(argv[1], u"bench");
    jetstruct::jet::testing::WalkCounts counts = jetstruct::jet::testing::FullWalk(db);
    std::printf("catalog %zu, tables %zu, columns %zu, indexes %zu, property sets %zu, "
                "relationship rows %zu, query rows %zu\n",
                counts.catalog_entries, counts.tables, counts.columns, counts.logical_indexes,
                counts.property_sets, counts.relationship_rows, counts.query_rows);
  } catch (const jetstruct::Failure& failure) {
    std::printf("failure %d\n", failure.number());
    status = 1;
  }
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident KiB %ld\n", usage.ru_maxrss);
  return status;
}
