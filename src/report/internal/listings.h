// The sections of the structure page after the DATABASE section, and what
// they share.
#ifndef JETSTRUCT_REPORT_INTERNAL_LISTINGS_H_
#define JETSTRUCT_REPORT_INTERNAL_LISTINGS_H_

#include <cstdint>
#include <string_view>

#include "dbmodel/model.h"

namespace jetstruct::report {

// Calls `visit` on each item of `collection` in the collection's order; the
// item is released when `visit` returns.
template <typename Element, typename Visit>
void ForEachItem(const dbmodel::Collection<Element>& collection, Visit visit) {
  const int32_t count = collection.Count();
  for (int32_t i = 0; i < count; ++i) visit(*collection.Item(i));
}

// "<br>Updatable" for exactly True (-1), "<br>Not Updatable" for any other value.
void WriteUpdatableLine(dbmodel::Truth updatable);

// Each table definition with its properties and attribute flags, then,
// unless it is a system object, its fields and its indexes.
void WriteTableDefsListing(const dbmodel::Database& database);

// The RELATIONS heading, then every relation with the fields it joins.
void WriteRelationsListing(const dbmodel::Database& database);

// Every query definition, each under a QUERYDEFS heading of its own.
void WriteQueryDefsListing(const dbmodel::Database& database);

}  // namespace jetstruct::report

#endif  // JETSTRUCT_REPORT_INTERNAL_LISTINGS_H_
