// The request as the web server hands it over: the standard handles, the
// administrator's address and the CGI variables, captured once at start.
#ifndef JETSTRUCT_GATEWAY_REQUEST_ENVIRONMENT_H_
#define JETSTRUCT_GATEWAY_REQUEST_ENVIRONMENT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace jetstruct::gateway {

// File descriptors of standard input and output.
extern int StdInHandle;
extern int StdOutHandle;
extern std::u16string& AdminMailAddress;

// The text of one CGI variable. It holds the variable's bytes as the web
// server set them, in the process environment, which stays in place for the
// life of the process, and converts them from code page 932 when first
// read: a server sets some thirty variables, a request reads five of them.
class VariableText {
 public:
  VariableText() = default;
  VariableText& operator=(std::u16string text);

  // Holds `bytes`, a NUL-terminated value of the process environment.
  void Capture(const char* bytes);
  // The text; empty for a variable that is not set.
  const std::u16string& text() const;

 private:
  mutable const char* bytes_ = nullptr;  // set while not yet converted
  mutable std::u16string text_;
};

struct RequestEnvironmentRecord {
  VariableText HTTP_ACCEPT;
  VariableText AUTH_TYPE;
  VariableText CONTENT_LENGTH;
  VariableText CONTENT_TYPE;
  VariableText HTTP_COOKIE;
  VariableText GATEWAY_INTERFACE;
  VariableText PATH_INFO;
  VariableText PATH_TRANSLATED;
  VariableText QUERY_STRING;
  VariableText HTTP_REFERER;
  VariableText REMOTE_ADDR;
  VariableText REMOTE_HOST;
  VariableText REMOTE_IDENT;
  VariableText REMOTE_USER;
  VariableText REQUEST_METHOD;
  VariableText SCRIPT_NAME;
  VariableText SERVER_SOFTWARE;
  VariableText SERVER_NAME;
  VariableText SERVER_PORT;
  VariableText SERVER_PROTOCOL;
  VariableText HTTP_USER_AGENT;
  int32_t ContentLength = 0;
};
extern RequestEnvironmentRecord& RequestEnvironment;

// Fills every value above from the process; raises the overflow failure
// when CONTENT_LENGTH does not fit a signed 32-bit integer.
void CaptureEnvironment();

// The number that a CONTENT_LENGTH text stands for, rounded half to even:
// a decimal number (sign, digits, fraction, exponent) read from the start,
// "&H" hexadecimal or "&O" octal; blanks, tabs and line feeds are skipped
// wherever they stand and reading stops at the first character that cannot
// go on. Text that does not begin with a number reads as 0. Raises the
// overflow failure when the result does not fit a signed 32-bit integer.
int32_t ContentLengthFromText(std::u16string_view text);

}  // namespace jetstruct::gateway

#endif  // JETSTRUCT_GATEWAY_REQUEST_ENVIRONMENT_H_
