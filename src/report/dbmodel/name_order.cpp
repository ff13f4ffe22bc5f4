#include "report/dbmodel/name_order.h"

#include <compare>
#include <cstdint>

namespace jetstruct::dbmodel {
namespace {

bool IsPassedOver(char16_t c) { return c == u'-' || c == u'\''; }

// Weight of a character at the first level: blanks and punctuation, then
// digits, then letters without case, then everything outside ASCII.
uint32_t PrimaryWeight(char16_t c) {
  if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  if (c >= u'A' && c <= u'Z') return 0x30000u + c;
  if (c >= u'0' && c <= u'9') return 0x20000u + c;
  if (c < 0x80) return 0x10000u + c;
  return 0x40000u + c;
}

// Weight at the tie-breaking level: lower case before upper case.
uint32_t CaseWeight(char16_t c) {
  if (c >= u'a' && c <= u'z') return 0;
  if (c >= u'A' && c <= u'Z') return 1;
  return 0;
}

std::strong_ordering ComparePrimary(std::u16string_view a, std::u16string_view b) {
  size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && IsPassedOver(a[i])) ++i;
    while (j < b.size() && IsPassedOver(b[j])) ++j;
    const bool a_done = i == a.size();
    const bool b_done = j == b.size();
    if (a_done || b_done) return b_done <=> a_done;  // the shorter comes first
    if (auto order = PrimaryWeight(a[i]) <=> PrimaryWeight(b[j]); order != 0) return order;
    ++i;
    ++j;
  }
}

std::strong_ordering CompareCase(std::u16string_view a, std::u16string_view b) {
  size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && IsPassedOver(a[i])) ++i;
    while (j < b.size() && IsPassedOver(b[j])) ++j;
    if (i == a.size() || j == b.size()) return std::strong_ordering::equal;
    if (auto order = CaseWeight(a[i]) <=> CaseWeight(b[j]); order != 0) return order;
    ++i;
    ++j;
  }
}

size_t PassedOverCount(std::u16string_view name) {
  size_t count = 0;
  for (char16_t c : name) count += IsPassedOver(c) ? 1 : 0;
  return count;
}

}  // namespace

bool NameBefore(std::u16string_view a, std::u16string_view b) {
  if (auto order = ComparePrimary(a, b); order != 0) return order < 0;
  if (auto order = CompareCase(a, b); order != 0) return order < 0;
  if (auto order = PassedOverCount(a) <=> PassedOverCount(b); order != 0) return order < 0;
  return a < b;
}

}  // namespace jetstruct::dbmodel
