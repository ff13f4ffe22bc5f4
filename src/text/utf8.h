// UTF-8, the Linux convention for file names and the dump's output, to and
// from the 16-bit texts of the database.
#ifndef JETSTRUCT_TEXT_UTF8_H_
#define JETSTRUCT_TEXT_UTF8_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace jetstruct::text {

// UTF-8 form of a 16-bit text. A surrogate without its partner becomes
// U+FFFD, which no name written by a well-formed program holds.
std::string Utf8Text(std::u16string_view text);
// The same appended to `out`.
void AppendUtf8Text(std::u16string_view text, std::string& out);
// The length in bytes of Utf8Text(text), counted without making it.
size_t Utf8Length(std::u16string_view text);

// The 16-bit text of UTF-8 `bytes`; nothing for bytes that are not UTF-8 (a
// stray or missing continuation byte, an overlong form, a surrogate, a value
// past U+10FFFF).
std::optional<std::u16string> Utf16FromUtf8(std::string_view bytes);

}  // namespace jetstruct::text

#endif  // JETSTRUCT_TEXT_UTF8_H_
