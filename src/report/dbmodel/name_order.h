// The order in which the model lists objects by name, close to Jet's General
// sort order (the rule and its limits: docs/dao-model.md, "Name ordering"),
// and which names are the same.
#ifndef JETSTRUCT_REPORT_DBMODEL_NAME_ORDER_H_
#define JETSTRUCT_REPORT_DBMODEL_NAME_ORDER_H_

#include <cstdint>
#include <cstring>
#include <string_view>

namespace jetstruct::dbmodel {

// True when `a` is listed before `b`. A strict weak order; distinct names
// never compare equal.
bool NameBefore(std::u16string_view a, std::u16string_view b);

// True when `a` and `b` name the same object: equal but for the case of
// ASCII letters, as Jet matches names. Inline: the model matches names
// often, most of them alike.
inline bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  // Four characters at a time while they are the same (the common case),
  // then one at a time with letter case folded.
  size_t i = 0;
  for (; i + 4 <= a.size(); i += 4) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + i, sizeof x);
    std::memcpy(&y, b.data() + i, sizeof y);
    if (x != y) break;
  }
  for (; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x == y) continue;
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 0x20);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 0x20);
    if (x != y) return false;
  }
  return true;
}

}  // namespace jetstruct::dbmodel

#endif  // JETSTRUCT_REPORT_DBMODEL_NAME_ORDER_H_
