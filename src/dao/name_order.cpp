#include "dao/name_order.h"

#include <algorithm>
#include <compare>
#include <cstdint>

#include "jet/same_name.h"

namespace jetstruct::dao {
namespace {

bool IsPassedOver(char16_t c) { return c == u'-' || c == u'\''; }

// Base letters of U+00C0..U+00FF; '*' marks the two symbols among them.
constexpr char kLatin1Letters[] =
    "AAAAAAACEEEEIIIIDNOOOOO*OUUUUYTSAAAAAAACEEEEIIIIDNOOOOO*OUUUUYTY";

// Weight of a character at the first level: blanks and punctuation (with the
// Latin-1 and general punctuation symbols), then digits, then letters
// without case or accent, then every other character by its code.
uint32_t PrimaryWeight(char16_t c) {
  constexpr uint32_t kPunctuation = 0x10000, kDigit = 0x20000, kLetter = 0x30000, kOther = 0x40000;
  if (c >= 0xC0 && c <= 0xFF) {
    const char base = kLatin1Letters[c - 0xC0];
    if (base == '*') return kPunctuation + c;
    c = static_cast<char16_t>(base);
  }
  if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  if (c >= u'A' && c <= u'Z') return kLetter + c;
  if (c >= u'0' && c <= u'9') return kDigit + c;
  if (c < 0xC0 || (c >= 0x2000 && c <= 0x206F)) return kPunctuation + c;
  return kOther + c;
}

// Weight at the tie-breaking level: lower case before upper case.
uint32_t CaseWeight(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return 1;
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
  // A beginning both names share weighs the same at every level, so only
  // what follows it decides (catalog names share "MSys", "~sq_" ...).
  const size_t common =
      static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
  a.remove_prefix(common);
  b.remove_prefix(common);
  if (auto order = ComparePrimary(a, b); order != 0) return order < 0;
  if (auto order = CompareCase(a, b); order != 0) return order < 0;
  if (auto order = PassedOverCount(a) <=> PassedOverCount(b); order != 0) return order < 0;
  return a < b;
}

bool SameName(std::u16string_view a, std::u16string_view b) { return jet::SameName(a, b); }

}  // namespace jetstruct::dao
