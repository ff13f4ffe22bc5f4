#include "report/value_forms.h"

#include <variant>

#include "text/locale_text.h"

namespace jetstruct::report {
namespace {

// The digits of `value` in base 10 or 16 (upper-case letters), after `sign`.
template <uint32_t kBase>
text::AsciiText DigitsText(std::string_view sign, uint32_t value) {
  char digits[16];
  int count = 0;
  do {
    digits[count++] = "0123456789ABCDEF"[value % kBase];
    value /= kBase;
  } while (value != 0);
  text::AsciiText text;
  for (const char c : sign) text.push_back(c);
  while (count > 0) text.push_back(digits[--count]);
  return text;
}

// The ASCII of a form as 16-bit text.
std::u16string Widened(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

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

text::AsciiText DecimalText(int32_t value) {
  // The magnitude of INT32_MIN fits an unsigned 32-bit number.
  if (value >= 0) return DigitsText<10>({}, static_cast<uint32_t>(value));
  return DigitsText<10>("-", 0u - static_cast<uint32_t>(value));
}

const text::AsciiText& TruthWord(dbmodel::Truth value) {
  static constexpr text::AsciiText kTrueWord(text::TruthText(true));
  static constexpr text::AsciiText kFalseWord(text::TruthText(false));
  return value != 0 ? kTrueWord : kFalseWord;
}

text::AsciiText HexText(int32_t value) { return DigitsText<16>({}, static_cast<uint32_t>(value)); }

text::AsciiText DateTimeText(dbmodel::DateTime value) { return text::DateTimeText(value.days); }

std::u16string ValueText(const dbmodel::Variant& value) {
  struct Former {
    std::u16string operator()(const dbmodel::Null&) const { return {}; }
    std::u16string operator()(const dbmodel::Text& text) const { return text; }
    std::u16string operator()(int32_t number) const { return Widened(DecimalText(number)); }
    std::u16string operator()(float number) const { return Widened(text::SingleText(number)); }
    std::u16string operator()(double number) const { return Widened(text::DoubleText(number)); }
    std::u16string operator()(bool truth) const { return Widened(text::TruthText(truth)); }
    std::u16string operator()(dbmodel::DateTime date) const { return Widened(DateTimeText(date)); }
  };
  return std::visit(Former{}, value);
}

}  // namespace jetstruct::report
