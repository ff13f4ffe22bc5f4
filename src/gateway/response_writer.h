// Everything the process writes goes out through WriteLine: one line, CR LF
// appended, encoded in Shift-JIS, handed to the line sink whole. The sink
// the process starts with writes each line to StdOutHandle in one write.
#ifndef JETSTRUCT_GATEWAY_RESPONSE_WRITER_H_
#define JETSTRUCT_GATEWAY_RESPONSE_WRITER_H_

#include <initializer_list>
#include <string>
#include <string_view>

#include "text/locale_text.h"

namespace jetstruct::gateway {

// Where the finished lines go, each as its bytes with CR LF, in one call.
// A sink reports nothing: what it cannot take is lost quietly, as the page
// goes on.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void TakeLine(std::string_view bytes) = 0;
};

// The sink every line goes to from now on; it must outlive its use.
void UseLineSink(LineSink& sink);
// The sink the process starts with: each line in one write to StdOutHandle
// (read at each line), going on after a partial write.
LineSink& StandardOutputSink();

void WriteLine(std::u16string_view line);
// A line of ASCII (which stands for itself in Shift-JIS), written as it
// stands.
void WriteLine(std::string_view line);
// One line: `label`, ASCII as it stands, then `text` escaped as EscapeHtml
// escapes it, then `tail` as it stands, all written straight into the
// line's bytes, with no joined or escaped copy made on the way.
void WriteEscapedLine(std::string_view label, std::u16string_view text, std::u16string_view tail);
void WriteEscapedLine(std::string_view label, std::u16string_view text);
// One line: `label` and then `ascii`, the form of a number, a date or a
// truth value (nothing to escape), both as they stand.
void WriteAsciiLine(std::string_view label, const text::AsciiText& ascii);
// The CGI header lines, the HTML head titled `title` (escaped here) and the
// opening of the body.
void WritePageHead(std::u16string_view title);
void WritePageFoot();
// "&", "<", ">" and '"' replaced by their character references.
std::u16string EscapeHtml(std::u16string_view text);
// The pieces one after another, as one text (one allocation for a line made
// of fixed markup and escaped values).
std::u16string JoinText(std::initializer_list<std::u16string_view> pieces);

}  // namespace jetstruct::gateway

#endif  // JETSTRUCT_GATEWAY_RESPONSE_WRITER_H_
