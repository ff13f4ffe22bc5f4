#include "gateway/response_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>

#include "gateway/request_environment.h"
#include "platform/cp932.h"
#include "platform/failure.h"

namespace jetstruct::gateway {

using namespace std::string_view_literals;

namespace {

// Hands `size` bytes to standard output, going on after a partial write.
// A failed write ends the attempt; nothing is reported.
void WriteAll(const char* next, size_t size) {
  while (size > 0) {
    const ssize_t written = write(StdOutHandle, next, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    next += written;
    size -= static_cast<size_t>(written);
  }
}

}  // namespace

void WriteLine(std::u16string_view line) {
  // One buffer, grown as needed, serves every line of the process.
  static std::string buffer;
  const size_t room = 2 * line.size() + 2;
  if (buffer.size() < room) buffer.resize(std::max(room, size_t{1024}));
  const size_t size = platform::EncodeCp932Into(line, buffer.data());
  // The byte count is a signed 32-bit number: a line that does not fit is
  // refused before any of it is written.
  if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()) - 2) RaiseSystemFailure(kOverflow);
  buffer[size] = '\r';
  buffer[size + 1] = '\n';
  WriteAll(buffer.data(), size + 2);
}

void WritePageHead(std::u16string_view title) {
  WriteLine(u"Status: 200 OK"sv);
  WriteLine(u"Content-type: text/html\r\n"sv);
  WriteLine(JoinText({u"<HTML><HEAD><TITLE>"sv, EscapeHtml(title), u"</TITLE>"sv}));
  WriteLine(u"<META HTTP-EQuiv=Content-Type Content=text/html; x-sjis>"sv);
  WriteLine(u"<META NAME=GENERATOR Content=" JETSTRUCT_GENERATOR_LABEL u">"sv);
  WriteLine(u"</HEAD>"sv);
  WriteLine(u"<BODY bgcolor=#DDFFDD>"sv);
}

void WritePageFoot() { WriteLine(u"</BODY></HTML>"sv); }

std::u16string JoinText(std::initializer_list<std::u16string_view> pieces) {
  size_t size = 0;
  for (const auto piece : pieces) size += piece.size();
  std::u16string text;
  text.reserve(size);
  for (const auto piece : pieces) text += piece;
  return text;
}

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
