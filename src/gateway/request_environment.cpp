#include "gateway/request_environment.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure_catalogue.h"
#include "gateway/form_input.h"
#include "text/cp932.h"

namespace jetstruct::gateway {

int StdInHandle = -1;
int StdOutHandle = -1;
std::u16string AdminMailAddress;
RequestEnvironmentRecord RequestEnvironment;

namespace {

bool IsSkipped(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Characters of `text` with the skipped blanks left out.
std::u16string WithoutBlanks(std::u16string_view text) {
  std::u16string kept;
  for (const char16_t c : text) {
    if (!IsSkipped(c)) kept.push_back(c);
  }
  return kept;
}

int DigitValue(char16_t c, int radix) {
  int value = radix;
  if (IsDigit(c)) value = c - u'0';
  if (c >= u'A' && c <= u'F') value = c - u'A' + 10;
  if (c >= u'a' && c <= u'f') value = c - u'a' + 10;
  return value < radix ? value : -1;
}

// The value of the "&H" or "&O" digits; it must fit a signed 32-bit integer.
int32_t RadixNumber(std::u16string_view digits, int radix) {
  int64_t value = 0;
  for (const char16_t c : digits) {
    const int digit = DigitValue(c, radix);
    if (digit < 0) break;
    value = value * radix + digit;
    if (value > std::numeric_limits<int32_t>::max()) base::Raise(base::FailureKind::kOverflow);
  }
  return static_cast<int32_t>(value);
}

// A decimal number as read: its value is the mantissa's digits (integer and
// fraction part together) times ten to the exponent, led by the sign.
struct DecimalNumber {
  bool negative = false;
  std::string digits;
  int64_t exponent = 0;
};

// Exponents are saturated here: past it every nonzero value is far out of
// range or rounds to 0, while the exponent arithmetic stays in 64 bits.
constexpr int64_t kExponentLimit = 1'000'000'000;

bool IsExponentMark(char16_t c) { return c == u'E' || c == u'e' || c == u'D' || c == u'd'; }

// The decimal number at the start of `text`: sign, digits, period and
// fraction digits, exponent. Nothing when the text does not begin with one.
std::optional<DecimalNumber> ReadDecimal(std::u16string_view text) {
  DecimalNumber number;
  size_t i = 0;
  auto take_digits = [&] {
    const size_t first = i;
    for (; i < text.size() && IsDigit(text[i]); ++i) number.digits.push_back(static_cast<char>(text[i]));
    return static_cast<int64_t>(i - first);
  };
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) number.negative = text[i++] == u'-';
  take_digits();
  if (i < text.size() && text[i] == u'.') {
    ++i;
    number.exponent = -take_digits();
  }
  if (number.digits.empty()) return std::nullopt;
  // An exponent mark without digits after it ends the number before the mark.
  if (i < text.size() && IsExponentMark(text[i])) {
    size_t j = i + 1;
    bool negative = false;
    if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) negative = text[j++] == u'-';
    const size_t first = j;
    int64_t exponent = 0;
    for (; j < text.size() && IsDigit(text[j]); ++j) {
      exponent = std::min(exponent * 10 + (text[j] - u'0'), kExponentLimit);
    }
    if (j > first) number.exponent += negative ? -exponent : exponent;
  }
  return number;
}

// The number rounded to the nearest integer, exactly (no binary fraction in
// between), a half going to the even neighbour. Raises the overflow failure
// when that integer does not fit a signed 32-bit integer.
int32_t RoundHalfToEven(const DecimalNumber& number) {
  std::string_view digits = number.digits;
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.empty()) return 0;
  const auto size = static_cast<int64_t>(digits.size());
  // How many digits stand before the decimal point; eleven or more make at
  // least 10^10, out of range.
  const int64_t whole = size + number.exponent;
  if (whole > 10) base::Raise(base::FailureKind::kOverflow);
  int64_t magnitude = 0;
  for (int64_t k = 0; k < whole; ++k) magnitude = magnitude * 10 + (k < size ? digits[k] - '0' : 0);
  // The fraction against one half: its first digit, then whether anything follows.
  bool up = false;
  if (whole >= 0 && whole < size) {
    const char first = digits[whole];
    const bool more = digits.find_first_not_of('0', whole + 1) != std::string_view::npos;
    up = first > '5' || (first == '5' && (more || magnitude % 2 == 1));
  }
  if (up) ++magnitude;
  const int64_t limit = number.negative ? -int64_t{std::numeric_limits<int32_t>::min()}
                                        : int64_t{std::numeric_limits<int32_t>::max()};
  if (magnitude > limit) base::Raise(base::FailureKind::kOverflow);
  return static_cast<int32_t>(number.negative ? -magnitude : magnitude);
}

}  // namespace

int32_t ContentLengthFromText(std::u16string_view text) {
  const std::u16string kept = WithoutBlanks(text);
  if (kept.size() >= 2 && kept[0] == u'&') {
    if (kept[1] == u'H' || kept[1] == u'h') return RadixNumber(std::u16string_view(kept).substr(2), 16);
    if (kept[1] == u'O' || kept[1] == u'o') return RadixNumber(std::u16string_view(kept).substr(2), 8);
  }
  const std::optional<DecimalNumber> number = ReadDecimal(kept);
  return number ? RoundHalfToEven(*number) : 0;
}

namespace {

// The captured variables, by their names in the process environment.
struct CapturedVariable {
  const char* name;
  std::u16string RequestEnvironmentRecord::*field;
};
constexpr CapturedVariable kCapturedVariables[] = {
    {"HTTP_ACCEPT", &RequestEnvironmentRecord::HTTP_ACCEPT},
    {"AUTH_TYPE", &RequestEnvironmentRecord::AUTH_TYPE},
    {"CONTENT_LENGTH", &RequestEnvironmentRecord::CONTENT_LENGTH},
    {"CONTENT_TYPE", &RequestEnvironmentRecord::CONTENT_TYPE},
    {"HTTP_COOKIE", &RequestEnvironmentRecord::HTTP_COOKIE},
    {"GATEWAY_INTERFACE", &RequestEnvironmentRecord::GATEWAY_INTERFACE},
    {"PATH_INFO", &RequestEnvironmentRecord::PATH_INFO},
    {"PATH_TRANSLATED", &RequestEnvironmentRecord::PATH_TRANSLATED},
    {"QUERY_STRING", &RequestEnvironmentRecord::QUERY_STRING},
    {"HTTP_REFERER", &RequestEnvironmentRecord::HTTP_REFERER},
    {"REMOTE_ADDR", &RequestEnvironmentRecord::REMOTE_ADDR},
    {"REMOTE_HOST", &RequestEnvironmentRecord::REMOTE_HOST},
    {"REMOTE_IDENT", &RequestEnvironmentRecord::REMOTE_IDENT},
    {"REMOTE_USER", &RequestEnvironmentRecord::REMOTE_USER},
    {"REQUEST_METHOD", &RequestEnvironmentRecord::REQUEST_METHOD},
    {"SCRIPT_NAME", &RequestEnvironmentRecord::SCRIPT_NAME},
    {"SERVER_SOFTWARE", &RequestEnvironmentRecord::SERVER_SOFTWARE},
    {"SERVER_NAME", &RequestEnvironmentRecord::SERVER_NAME},
    {"SERVER_PORT", &RequestEnvironmentRecord::SERVER_PORT},
    {"SERVER_PROTOCOL", &RequestEnvironmentRecord::SERVER_PROTOCOL},
    {"HTTP_USER_AGENT", &RequestEnvironmentRecord::HTTP_USER_AGENT},
};

}  // namespace

void UseStandardHandles() {
  StdInHandle = 0;
  StdOutHandle = 1;
  AdminMailAddress = JETSTRUCT_ADMIN_MAIL_ADDRESS;
}

void CaptureEnvironment() {
  UseStandardHandles();
  RequestEnvironmentRecord& env = RequestEnvironment;
  // getenv finds the first entry of a name set twice.
  for (const CapturedVariable& variable : kCapturedVariables) {
    const char* const value = std::getenv(variable.name);
    env.*variable.field = value != nullptr ? text::DecodeCp932(value) : std::u16string();
  }
  env.ContentLength = ContentLengthFromText(env.CONTENT_LENGTH);
  FormFieldTable.assign(1, FormField{});
}

}  // namespace jetstruct::gateway
