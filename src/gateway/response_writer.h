// Everything the process writes reaches standard output through WriteLine:
// one line, CR LF appended, encoded in Shift-JIS, handed over in one write.
#ifndef JETSTRUCT_GATEWAY_RESPONSE_WRITER_H_
#define JETSTRUCT_GATEWAY_RESPONSE_WRITER_H_

#include <string>
#include <string_view>

namespace jetstruct::gateway {

void WriteLine(std::u16string_view line);
// The CGI header lines, the HTML head titled `title` (escaped here) and the
// opening of the body.
void WritePageHead(std::u16string_view title);
void WritePageFoot();
// "&", "<", ">" and '"' replaced by their character references.
std::u16string EscapeHtml(std::u16string_view text);

}  // namespace jetstruct::gateway

#endif  // JETSTRUCT_GATEWAY_RESPONSE_WRITER_H_
