#include "gateway/response_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>

#include "gateway/request_environment.h"
#include "platform/cp932.h"
#include "platform/failure.h"

namespace jetstruct::gateway {
namespace {

// Hands all of `bytes` to standard output, going on after a partial write.
// A failed write ends the attempt; nothing is reported.
void WriteAll(const std::string& bytes) {
  const char* next = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = write(StdOutHandle, next, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    next += written;
    left -= static_cast<size_t>(written);
  }
}

}  // namespace

void WriteLine(std::u16string_view line) {
  // One buffer serves every line of the process: a page costs one
  // allocation, not one a line.
  static std::string bytes;
  bytes.clear();
  platform::AppendCp932(line, bytes);
  // The byte count is a signed 32-bit number: a line that does not fit is
  // refused before any of it is written.
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) - 2) {
    RaiseSystemFailure(kOverflow);
  }
  bytes += "\r\n";
  WriteAll(bytes);
}

void WritePageHead(std::u16string_view title) {
  WriteLine(u"Status: 200 OK");
  WriteLine(u"Content-type: text/html\r\n");
  WriteLine(u"<HTML><HEAD><TITLE>" + EscapeHtml(title) + u"</TITLE>");
  WriteLine(u"<META HTTP-EQuiv=Content-Type Content=text/html; x-sjis>");
  WriteLine(u"<META NAME=GENERATOR Content=" JETSTRUCT_GENERATOR_LABEL u">");
  WriteLine(u"</HEAD>");
  WriteLine(u"<BODY bgcolor=#DDFFDD>");
}

void WritePageFoot() { WriteLine(u"</BODY></HTML>"); }

std::u16string EscapeHtml(std::u16string_view text) {
  std::u16string escaped;
  escaped.reserve(text.size());
  for (const char16_t c : text) {
    switch (c) {
      case u'&': escaped += u"&amp;"; break;
      case u'<': escaped += u"&lt;"; break;
      case u'>': escaped += u"&gt;"; break;
      case u'"': escaped += u"&quot;"; break;
      default: escaped.push_back(c);
    }
  }
  return escaped;
}

}  // namespace jetstruct::gateway
