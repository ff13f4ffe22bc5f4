// The order in which the model lists objects by name, close to Jet's General
// sort order (the rule and its limits: docs/dao-model.md, "Name ordering").
#ifndef JETSTRUCT_REPORT_DBMODEL_NAME_ORDER_H_
#define JETSTRUCT_REPORT_DBMODEL_NAME_ORDER_H_

#include <string_view>

namespace jetstruct::dbmodel {

// True when `a` is listed before `b`. A strict weak order; distinct names
// never compare equal.
bool NameBefore(std::u16string_view a, std::u16string_view b);

}  // namespace jetstruct::dbmodel

#endif  // JETSTRUCT_REPORT_DBMODEL_NAME_ORDER_H_
