// The order in which the model lists objects by name, close to Jet's General
// sort order (the rule and its limits: docs/dao-model.md, "Name ordering"),
// and which names are the same.
#ifndef JETSTRUCT_DAO_NAME_ORDER_H_
#define JETSTRUCT_DAO_NAME_ORDER_H_

#include <string_view>

namespace jetstruct::dao {

// True when `a` is listed before `b`. A strict weak order; distinct names
// never compare equal.
bool NameBefore(std::u16string_view a, std::u16string_view b);

// True when `a` and `b` name the same object, as Jet matches names.
bool SameName(std::u16string_view a, std::u16string_view b);

}  // namespace jetstruct::dao

#endif  // JETSTRUCT_DAO_NAME_ORDER_H_
