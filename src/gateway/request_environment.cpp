#include "gateway/request_environment.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "gateway/form_input.h"
#include "platform/cp932.h"
#include "platform/failure.h"

namespace jetstruct::gateway {

int StdInHandle = -1;
int StdOutHandle = -1;
std::u16string AdminMailAddress;
RequestEnvironmentRecord RequestEnvironment;

namespace {

std::u16string EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::u16string() : platform::DecodeCp932(value);
}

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
  env.HTTP_ACCEPT = EnvironmentText("HTTP_ACCEPT");
  env.AUTH_TYPE = EnvironmentText("AUTH_TYPE");
  env.CONTENT_LENGTH = EnvironmentText("CONTENT_LENGTH");
  env.CONTENT_TYPE = EnvironmentText("CONTENT_TYPE");
  env.HTTP_COOKIE = EnvironmentText("HTTP_COOKIE");
  env.GATEWAY_INTERFACE = EnvironmentText("GATEWAY_INTERFACE");
  env.PATH_INFO = EnvironmentText("PATH_INFO");
  env.PATH_TRANSLATED = EnvironmentText("PATH_TRANSLATED");
  env.QUERY_STRING = EnvironmentText("QUERY_STRING");
  env.HTTP_REFERER = EnvironmentText("HTTP_REFERER");
  env.REMOTE_ADDR = EnvironmentText("REMOTE_ADDR");
  env.REMOTE_HOST = EnvironmentText("REMOTE_HOST");
  env.REMOTE_IDENT = EnvironmentText("REMOTE_IDENT");
  env.REMOTE_USER = EnvironmentText("REMOTE_USER");
  env.REQUEST_METHOD = EnvironmentText("REQUEST_METHOD");
  env.SCRIPT_NAME = EnvironmentText("SCRIPT_NAME");
  env.SERVER_SOFTWARE = EnvironmentText("SERVER_SOFTWARE");
  env.SERVER_NAME = EnvironmentText("SERVER_NAME");
  env.SERVER_PORT = EnvironmentText("SERVER_PORT");
  env.SERVER_PROTOCOL = EnvironmentText("SERVER_PROTOCOL");
  env.HTTP_USER_AGENT = EnvironmentText("HTTP_USER_AGENT");
  env.ContentLength = ContentLengthFromText(env.CONTENT_LENGTH);
  FormFieldTable.assign(1, FormField{});
}

}  // namespace jetstruct::gateway
