/*
 * Converts in both directions, but with different strictness. Towards UTF-8 nothing fails: a lone
 * surrogate is replaced and the walk goes on. Towards UTF-16 the first malformed sequence gives up
 * the whole text. Utf8Text only reserves and hands over to AppendUtf8Text, while Utf8Length
 * repeats the same pairing test without writing, so a change to how surrogates are paired or
 * replaced has to be made in both walks.
 */
#include "text/utf8.h"

#include <cstdint>

namespace jetstruct::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Writes the shortest form and checks neither surrogates nor the upper limit; the caller has
// already replaced or joined surrogates. U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A UTF-8 sequence by its lead byte: how many continuation bytes follow, the
// lead's own value bits, and the least code point of that length (below it
// the form is overlong).
struct SequenceShape {
  int continuations;
  char32_t lead_bits;
  char32_t least;
};

// False for 80-BF and F8-FF, leaving `shape` unset. C0, C1 and F5-F7 get a shape here although no
// valid text holds them; the range check after decoding turns them away.
bool ShapeOf(unsigned char lead, SequenceShape& shape) {
  if (lead < 0x80) shape = {0, lead, 0};
  else if ((lead & 0xE0) == 0xC0) shape = {1, lead & 0x1Fu, 0x80};
  else if ((lead & 0xF0) == 0xE0) shape = {2, lead & 0x0Fu, 0x800};
  else if ((lead & 0xF8) == 0xF0) shape = {3, lead & 0x07u, 0x10000};
  else return false;
  return true;
}

}  // namespace

void AppendUtf8Text(std::u16string_view text, std::string& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // U+1F600.
      const char32_t code = 0x10000 + ((char32_t{c} - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      AppendUtf8(code, out);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      AppendUtf8(kReplacement, out);
    } else {
      AppendUtf8(c, out);
    }
  }
}

std::string Utf8Text(std::u16string_view text) {
  std::string out;
  // A lower bound only: non-ASCII text needs more bytes than it has units and grows the string.
  out.reserve(text.size());
  AppendUtf8Text(text, out);
  return out;
}

size_t Utf8Length(std::u16string_view text) {
  size_t length = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      length += 4;
      ++i;
    } else {
      length += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;  // a lone surrogate is U+FFFD, 3 bytes
    }
  }
  return length;
}

std::optional<std::u16string> Utf16FromUtf8(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    SequenceShape shape;
    if (!ShapeOf(static_cast<unsigned char>(bytes[at]), shape)) return std::nullopt;
    // The lead counts among the bytes left, so equality is already too short: a lead wanting 2
    // more with 2 bytes left fails. This keeps the loop below within the input.
    if (bytes.size() - at <= static_cast<size_t>(shape.continuations)) return std::nullopt;
    char32_t code = shape.lead_bits;
    for (int i = 1; i <= shape.continuations; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
      if ((byte & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (byte & 0x3Fu);
    }
    // Overlong forms show only in the finished value: C0 AF decodes to 0x2F, below the least 0x80
    // for two bytes.
    if (code < shape.least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return std::nullopt;
    }
    if (code >= 0x10000) {
      // Less 0x10000 the value fits 20 bits, split ten and ten: U+1F600 leaves 0xF600, giving D83D
      // and DE00.
      text.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(code));
    }
    at += 1 + static_cast<size_t>(shape.continuations);
  }
  return text;
}

}  // namespace jetstruct::text
