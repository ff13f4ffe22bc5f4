// Conversion between the process's 16-bit text and code page 932
// (Shift-JIS with the NEC and IBM extension rows, as Windows has it).
//
// The tables come from the C library's CP932 converter when the project is
// built; nothing is opened or loaded at run time.
#ifndef JETSTRUCT_TEXT_CP932_H_
#define JETSTRUCT_TEXT_CP932_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jetstruct::text {

// The character that stands for bytes forming no cp932 character.
inline constexpr char16_t kUndecodable = u'\uFFFD';

// Bytes to text. The five one-byte codes cp932 leaves unassigned decode, as
// on Windows, to stand-ins that encode back to them: 0x80 to U+0080, 0xA0 to
// U+F8F0, 0xFD-0xFF to U+F8F1-U+F8F3. Other bytes that form no cp932
// character decode to kUndecodable:
// one for a lead byte and its trail when the trail is in the trail range,
// one for the lead byte alone otherwise (the next byte is then read afresh),
// one for any other unassigned byte.
std::u16string DecodeCp932(std::string_view bytes);

// Text to bytes. A character with no cp932 form becomes the single byte '?'.
std::string EncodeCp932(std::u16string_view text);

// What the encoder does with the four characters HTML gives a meaning of
// their own ("&", "<", ">" and '"'): keeps them, or writes their character
// references in their place.
enum class Markup { kAsIs, kEscaped };
// The character reference of one of those four ("&amp;", "&lt;", "&gt;",
// "&quot;"); empty for any other character.
std::string_view MarkupReference(char16_t c);

// The bytes of `text` written to `out`, which has room for 2 * text.size()
// bytes (6 * text.size() with Markup::kEscaped); returns how many were
// written. Escaping here, in the one pass, spares a line its escaped copy.
template <Markup markup = Markup::kAsIs>
size_t EncodeCp932Into(std::u16string_view text, char* out);
extern template size_t EncodeCp932Into<Markup::kAsIs>(std::u16string_view text, char* out);
extern template size_t EncodeCp932Into<Markup::kEscaped>(std::u16string_view text, char* out);

// The character of one cp932 code: a byte (below 256) or lead * 256 + trail.
// Nothing for a code that cp932 does not assign, the five bytes with
// stand-ins included.
std::optional<char16_t> Cp932Character(uint16_t code);

}  // namespace jetstruct::text

#endif  // JETSTRUCT_TEXT_CP932_H_
