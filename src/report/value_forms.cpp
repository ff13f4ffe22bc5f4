#include "report/value_forms.h"

#include <charconv>
#include <variant>

#include "platform/locale_text.h"

namespace jetstruct::report {
namespace {

std::u16string DigitsText(uint32_t value, int base) {
  char digits[16];
  const char* const end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
  std::u16string text(static_cast<const char*>(digits), end);
  if (base > 10) {
    for (char16_t& c : text) {
      if (c >= u'a') c = static_cast<char16_t>(c - u'a' + u'A');
    }
  }
  return text;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool IsPasswordKey(std::u16string_view key) {
  while (!key.empty() && IsBlank(key.front())) key.remove_prefix(1);
  while (!key.empty() && IsBlank(key.back())) key.remove_suffix(1);
  if (key.size() != 3) return false;
  constexpr std::u16string_view kPwd = u"PWD";
  for (size_t i = 0; i < 3; ++i) {
    const char16_t c = key[i] >= u'a' && key[i] <= u'z' ? key[i] - (u'a' - u'A') : key[i];
    if (c != kPwd[i]) return false;
  }
  return true;
}

// Where a braced value that starts at `open` ends: just past its closing
// brace ("}}" stands for a brace inside the value), or the end of the text.
size_t BracedValueEnd(std::u16string_view text, size_t open) {
  size_t at = open + 1;
  while (at < text.size()) {
    if (text[at] == u'}') {
      if (at + 1 < text.size() && text[at + 1] == u'}') {
        at += 2;
        continue;
      }
      return at + 1;
    }
    ++at;
  }
  return text.size();
}

}  // namespace

std::u16string ConnectText(std::u16string_view connect) {
  std::u16string shown;
  shown.reserve(connect.size());
  size_t start = 0;
  for (;;) {
    size_t end = connect.find(u';', start);
    const size_t equals = connect.find(u'=', start);
    if (equals < end && IsPasswordKey(connect.substr(start, equals - start))) {
      size_t value = equals + 1;
      while (value < connect.size() && IsBlank(connect[value])) ++value;
      if (value < connect.size() && connect[value] == u'{') {
        end = connect.find(u';', BracedValueEnd(connect, value));
      }
      shown.append(connect.substr(start, equals + 1 - start));
      shown.append(u"***");
    } else {
      shown.append(connect.substr(start, end - start));
    }
    if (end == std::u16string_view::npos) return shown;
    shown.push_back(u';');
    start = end + 1;
  }
}

std::u16string DecimalText(int32_t value) {
  // The magnitude of INT32_MIN fits an unsigned 32-bit number.
  if (value >= 0) return DigitsText(static_cast<uint32_t>(value), 10);
  std::u16string text = DigitsText(0u - static_cast<uint32_t>(value), 10);
  text.insert(text.begin(), u'-');
  return text;
}

// Thousands of lines show one of the two words: each is made once.
const std::u16string& TruthWord(dbmodel::Truth value) {
  static const std::u16string kTrueWord = platform::TruthText(true);
  static const std::u16string kFalseWord = platform::TruthText(false);
  return value != 0 ? kTrueWord : kFalseWord;
}

std::u16string HexText(int32_t value) { return DigitsText(static_cast<uint32_t>(value), 16); }

std::u16string DateTimeText(dbmodel::DateTime value) { return platform::DateTimeText(value.days); }

std::u16string ValueText(const dbmodel::Variant& value) {
  struct Former {
    std::u16string operator()(const dbmodel::Null&) const { return {}; }
    std::u16string operator()(const dbmodel::Text& text) const { return text; }
    std::u16string operator()(int32_t number) const { return DecimalText(number); }
    std::u16string operator()(double number) const { return platform::DoubleText(number); }
    std::u16string operator()(bool truth) const { return platform::TruthText(truth); }
    std::u16string operator()(dbmodel::DateTime date) const { return DateTimeText(date); }
  };
  return std::visit(Former{}, value);
}

}  // namespace jetstruct::report
