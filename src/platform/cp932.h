// Conversion between the process's 16-bit text and code page 932
// (Shift-JIS with the NEC and IBM extension rows, as Windows has it).
#ifndef JETSTRUCT_PLATFORM_CP932_H_
#define JETSTRUCT_PLATFORM_CP932_H_

#include <string>
#include <string_view>

namespace jetstruct::platform {

// Bytes to text. Bytes that form no cp932 character decode to a
// replacement character (the rule is written down in cp932.cpp).
std::u16string DecodeCp932(std::string_view bytes);

// Text to bytes. A character with no cp932 form becomes the single byte '?'.
std::string EncodeCp932(std::u16string_view text);

}  // namespace jetstruct::platform

#endif  // JETSTRUCT_PLATFORM_CP932_H_
