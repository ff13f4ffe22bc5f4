#include "gateway/response_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "base/failure_catalogue.h"
#include "gateway/request_environment.h"
#include "text/cp932.h"

namespace jetstruct::gateway {

using namespace std::string_view_literals;

namespace {

// A failed write ends the line's attempt; nothing is reported.
class StandardOutput final : public LineSink {
 public:
  void TakeLine(std::string_view bytes) override {
    const char* next = bytes.data();
    size_t size = bytes.size();
    while (size > 0) {
      const ssize_t written = write(StdOutHandle, next, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;
      next += written;
      size -= static_cast<size_t>(written);
    }
  }
};

constinit StandardOutput standard_output;
constinit LineSink* line_sink = &standard_output;

// The line's buffer never holds less than this: most lines fit it, so it
// is seldom grown.
constexpr size_t kLeastRoom = 1024;

// The bytes of the line being put together. One buffer, grown as needed,
// serves every line of the process; it is never cleared, as each line
// writes over what it uses.
constinit std::unique_ptr<char[]> line_bytes;
constinit size_t line_capacity = 0;

// The line's buffer, with room for `room` bytes at least.
char* LineRoom(size_t room) {
  if (line_capacity < room) [[unlikely]] {
    line_capacity = std::max({room, 2 * line_capacity, kLeastRoom});
    line_bytes = std::make_unique_for_overwrite<char[]>(line_capacity);
  }
  return line_bytes.get();
}

// ASCII copied to `to` as it stands; returns the end of its bytes.
char* Append(char* to, std::string_view ascii) { return std::copy(ascii.begin(), ascii.end(), to); }

// The byte count is a signed 32-bit number: a line that does not fit is
// refused before any of it is written. Each character is at least one byte,
// so a line of too many characters is refused before it is encoded.
constexpr size_t kLongestLine = static_cast<size_t>(std::numeric_limits<int32_t>::max()) - 2;

// Ends the `size` bytes at `line` with CR LF and hands them over at once.
void WriteEncodedLine(char* line, size_t size) {
  if (size > kLongestLine) base::Raise(base::FailureKind::kOverflow);
  line[size] = '\r';
  line[size + 1] = '\n';
  line_sink->TakeLine(std::string_view(line, size + 2));
}

void WriteEscapedPieces(std::string_view label, std::u16string_view text,
                        std::u16string_view tail) {
  if (label.size() + text.size() + tail.size() > kLongestLine)
    base::Raise(base::FailureKind::kOverflow);
  char* const bytes = LineRoom(label.size() + 6 * text.size() + 2 * tail.size() + 2);
  char* const escaped = Append(bytes, label);
  char* const after = escaped + text::EncodeCp932Into<text::Markup::kEscaped>(text, escaped);
  const size_t tail_size = tail.empty() ? 0 : text::EncodeCp932Into(tail, after);
  WriteEncodedLine(bytes, static_cast<size_t>(after - bytes) + tail_size);
}

}  // namespace

void UseLineSink(LineSink& sink) { line_sink = &sink; }

LineSink& StandardOutputSink() { return standard_output; }

void WriteLine(std::u16string_view line) {
  if (line.size() > kLongestLine) base::Raise(base::FailureKind::kOverflow);
  char* const bytes = LineRoom(2 * line.size() + 2);
  WriteEncodedLine(bytes, text::EncodeCp932Into(line, bytes));
}

void WriteLine(std::string_view line) {
  if (line.size() > kLongestLine) base::Raise(base::FailureKind::kOverflow);
  char* const bytes = LineRoom(line.size() + 2);
  WriteEncodedLine(bytes, static_cast<size_t>(Append(bytes, line) - bytes));
}

void WriteAsciiLine(std::string_view label, const text::AsciiText& ascii) {
  if (label.size() + ascii.size() > kLongestLine) base::Raise(base::FailureKind::kOverflow);
  char* const bytes = LineRoom(label.size() + ascii.size() + 2);
  WriteEncodedLine(bytes, static_cast<size_t>(Append(Append(bytes, label), ascii) - bytes));
}

void WriteEscapedLine(std::string_view label, std::u16string_view text, std::u16string_view tail) {
  WriteEscapedPieces(label, text, tail);
}

void WriteEscapedLine(std::string_view label, std::u16string_view text) {
  // The lines of a report have no tail: given as a constant, its share
  // folds away.
  WriteEscapedPieces(label, text, {});
}

void WritePageHead(std::u16string_view title) {
  WriteLine("Status: 200 OK"sv);
  WriteLine("Content-type: text/html\r\n"sv);
  WriteEscapedLine("<HTML><HEAD><TITLE>"sv, title, u"</TITLE>"sv);
  WriteLine(u"<META HTTP-EQuiv=Content-Type Content=text/html; x-sjis>"sv);
  // The label is the build's to choose, in any characters.
  WriteLine(u"<META NAME=GENERATOR Content=" JETSTRUCT_GENERATOR_LABEL u">"sv);
  WriteLine("</HEAD>"sv);
  WriteLine("<BODY bgcolor=#DDFFDD>"sv);
}

void WritePageFoot() { WriteLine("</BODY></HTML>"sv); }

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
    const std::string_view reference = text::MarkupReference(c);
    if (reference.empty()) {
      escaped.push_back(c);
    } else {
      escaped.append(reference.begin(), reference.end());
    }
  }
  return escaped;
}

}  // namespace jetstruct::gateway
