// Decoding text in the Windows code pages other than 932 and 1252 that a
// Jet 3 database can be written in: 874 (Thai), 936 (Simplified Chinese),
// 949 (Korean), 950 (Traditional Chinese) and 1250-1258 but 1252.
//
// The tables come from the C library's converters when the project is
// built; nothing is opened or loaded at run time.
#ifndef JETSTRUCT_TEXT_CODE_PAGES_H_
#define JETSTRUCT_TEXT_CODE_PAGES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jetstruct::text {

// The text of `bytes` in `code_page`, one character for each byte, or for
// each lead byte with its trail. Nothing when the code page is none of
// those above, when a byte or a pair is unassigned in it, or when the bytes
// end with a lead byte.
std::optional<std::u16string> DecodeCodePage(uint16_t code_page, std::string_view bytes);

}  // namespace jetstruct::text

#endif  // JETSTRUCT_TEXT_CODE_PAGES_H_
