// Databases of a chosen size for the benchmarks: `tables` tables of
// `columns` columns (the column types in turn), each with a primary key and
// one more index, a relationship for every second table, a query for every
// second table (the query types in turn), and `rows` rows in every table.
#ifndef JETSTRUCT_TOOLS_JETWRITE_SIZED_DATABASE_H_
#define JETSTRUCT_TOOLS_JETWRITE_SIZED_DATABASE_H_

#include <cstdint>

#include "jetwrite/description.h"

namespace jetstruct::jetwrite {

struct DatabaseSize {
  Format format = Format::kJet4;
  int32_t tables = 10;
  int32_t columns = 20;
  int32_t rows = 0;
};

Database SizedDatabase(const DatabaseSize& size);

}  // namespace jetstruct::jetwrite

#endif  // JETSTRUCT_TOOLS_JETWRITE_SIZED_DATABASE_H_
