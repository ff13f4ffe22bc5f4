// Which names Jet takes for the same: equal but for the case of ASCII
// letters. Shared by the reader (column look-ups) and the model (objects,
// properties, the names of an SQL text).
#ifndef JETSTRUCT_JET_SAME_NAME_H_
#define JETSTRUCT_JET_SAME_NAME_H_

#include <algorithm>
#include <string_view>

namespace jetstruct::jet {

inline bool SameName(std::u16string_view a, std::u16string_view b) {
  const auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c; };
  return std::ranges::equal(a, b, {}, upper, upper);
}

}  // namespace jetstruct::jet

#endif  // JETSTRUCT_JET_SAME_NAME_H_
