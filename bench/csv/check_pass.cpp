// The first pass of jetstruct-dump --csv alone: every row of the table read
// and every value decoded, nothing written; prints the row count.
//   check_pass FILE TABLE
#include <cstdio>
#include <span>

#include "dao/table_rows.h"
#include "dump/file_name.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  long count = 0;
  try {
    const jetstruct::dao::TableRows rows(jetstruct::dump::NameFromArgument(argv[1]));
    const size_t table = rows.Find(jetstruct::dump::NameFromArgument(argv[2]));
    rows.Visit(table, [&](std::span<const jetstruct::dao::Cell>) { ++count; });
  } catch (...) {
    std::fputs("check_pass: the table could not be read\n", stderr);
    return 1;
  }
  std::printf("%ld rows\n", count);
  return 0;
}
