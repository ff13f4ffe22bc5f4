// The engine over the real file format, which the CGI program and the dump
// hand to what reads the object model.
#ifndef JETSTRUCT_DAO_ENGINE_H_
#define JETSTRUCT_DAO_ENGINE_H_

#include "dbmodel/model.h"

namespace jetstruct::dao {

// One per process, made on first use.
dbmodel::Engine& DBEngine();

}  // namespace jetstruct::dao

#endif  // JETSTRUCT_DAO_ENGINE_H_
