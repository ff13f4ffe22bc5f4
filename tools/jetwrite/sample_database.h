// The demo's sample database: a small order-entry database with Japanese
// names (customers, products, orders and order lines, the relations between
// them, a query of every kind the demo shows, and a linked table).
#ifndef JETSTRUCT_TOOLS_JETWRITE_SAMPLE_DATABASE_H_
#define JETSTRUCT_TOOLS_JETWRITE_SAMPLE_DATABASE_H_

#include "jetwrite/description.h"

namespace jetstruct::jetwrite {

// Jet 3 or Jet 4, both in code page 932 with the Japanese sort order.
Database SampleDatabase(Format format);

}  // namespace jetstruct::jetwrite

#endif  // JETSTRUCT_TOOLS_JETWRITE_SAMPLE_DATABASE_H_
