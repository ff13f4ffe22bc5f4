#include "gateway/request_environment.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "gateway/form_input.h"
#include "platform/cp932.h"
#include "platform/failure.h"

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

// "&H" and "&O" numbers: up to 16 bits they are a signed 16-bit value, up
// to 32 bits a signed 32-bit value; beyond that they overflow.
int32_t RadixNumber(std::u16string_view digits, int radix) {
  uint64_t value = 0;
  for (const char16_t c : digits) {
    const int digit = DigitValue(c, radix);
    if (digit < 0) break;
    value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(digit);
    if (value > 0xFFFFFFFFu) RaiseSystemFailure(kOverflow);
  }
  if (value <= 0xFFFF) return static_cast<int16_t>(static_cast<uint16_t>(value));
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// The longest start of `text` that is a decimal number, as plain ASCII.
std::string DecimalPrefix(std::u16string_view text) {
  std::string number;
  size_t i = 0;
  auto take_digits = [&] {
    size_t count = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++count) {
      number.push_back(static_cast<char>(text[i]));
    }
    return count;
  };
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    number.push_back(static_cast<char>(text[i++]));
  }
  size_t mantissa_digits = take_digits();
  if (i < text.size() && text[i] == u'.') {
    number.push_back('.');
    ++i;
    mantissa_digits += take_digits();
  }
  if (mantissa_digits == 0) return {};
  if (i < text.size() && (text[i] == u'E' || text[i] == u'e' || text[i] == u'D' || text[i] == u'd')) {
    const size_t mark = i;
    const size_t kept = number.size();
    number.push_back('e');
    ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
      number.push_back(static_cast<char>(text[i++]));
    }
    if (take_digits() == 0) {
      number.resize(kept);
      i = mark;
    }
  }
  return number;
}

}  // namespace

int32_t ContentLengthFromText(std::u16string_view text) {
  const std::u16string kept = WithoutBlanks(text);
  if (kept.size() >= 2 && kept[0] == u'&') {
    if (kept[1] == u'H' || kept[1] == u'h') return RadixNumber(std::u16string_view(kept).substr(2), 16);
    if (kept[1] == u'O' || kept[1] == u'o') return RadixNumber(std::u16string_view(kept).substr(2), 8);
  }
  const std::string number = DecimalPrefix(kept);
  if (number.empty()) return 0;
  const double rounded = std::nearbyint(std::strtod(number.c_str(), nullptr));
  if (!(rounded >= std::numeric_limits<int32_t>::min() &&
        rounded <= std::numeric_limits<int32_t>::max())) {
    RaiseSystemFailure(kOverflow);
  }
  return static_cast<int32_t>(rounded);
}

void CaptureEnvironment() {
  StdInHandle = 0;
  StdOutHandle = 1;
  AdminMailAddress = JETSTRUCT_ADMIN_MAIL_ADDRESS;
  RequestEnvironmentRecord& env = RequestEnvironment;
  // The variables in the order of capture. One pass over the environment
  // fills them all; a name set twice keeps its first value, as getenv does.
  static constexpr struct {
    std::string_view name;
    std::u16string RequestEnvironmentRecord::*field;
  } kVariables[] = {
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
  bool seen[std::size(kVariables)] = {};
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view variable = *entry;
    const size_t equals = variable.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = variable.substr(0, equals);
    for (size_t i = 0; i < std::size(kVariables); ++i) {
      if (seen[i] || kVariables[i].name != name) continue;
      env.*kVariables[i].field = platform::DecodeCp932(variable.substr(equals + 1));
      seen[i] = true;
      break;
    }
  }
  env.ContentLength = ContentLengthFromText(env.CONTENT_LENGTH);
  FormFieldTable.assign(1, FormField{});
}

}  // namespace jetstruct::gateway
