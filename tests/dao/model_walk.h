// Reads every collection and property of a database the way the report
// does, for tests that need the whole walk.
#ifndef JETSTRUCT_TESTS_DAO_MODEL_WALK_H_
#define JETSTRUCT_TESTS_DAO_MODEL_WALK_H_

#include "dbmodel/model.h"

namespace jetstruct::dao::testing_support {

// Number of values read; raises what the model raises.
long WalkEverything(const dbmodel::Database& database);

}  // namespace jetstruct::dao::testing_support

#endif  // JETSTRUCT_TESTS_DAO_MODEL_WALK_H_
