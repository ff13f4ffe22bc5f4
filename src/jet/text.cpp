#include <array>
#include <cstring>
#include <string>

#include "jet/internal/engine_internal.h"
#include "text/code_pages.h"
#include "text/cp932.h"

namespace jetstruct::jet {
namespace {

// Windows-1252, byte by byte; the five unassigned bytes of 0x80-0x9F map to
// the C1 control of the same value, as Windows does.
constexpr std::array<char16_t, 256> MakeCp1252Table() {
  constexpr char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
  };
  std::array<char16_t, 256> table{};
  for (size_t b = 0; b < table.size(); ++b) {
    table[b] = b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : static_cast<char16_t>(b);
  }
  return table;
}
constexpr std::array<char16_t, 256> kCp1252 = MakeCp1252Table();

// Widens every byte into `out`, one pass; true when all were ASCII, which
// reads the same in every code page.
bool WidenAscii(std::span<const uint8_t> bytes, std::u16string& out) {
  out.resize(bytes.size());
  uint8_t any = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    out[i] = bytes[i];
    any |= bytes[i];
  }
  return any < 0x80;
}

void DecodeCp1252(std::span<const uint8_t> bytes, std::u16string& out) {
  out.resize(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = kCp1252[bytes[i]];
}

}  // namespace

void DecodeUnicodeText(std::span<const uint8_t> bytes, std::u16string& out) {
  out.clear();
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    // Compressed form: single bytes stand for characters U+0000-U+00FF; a
    // zero byte switches between single bytes and UCS-2 pairs.
    bool compressed = true;
    size_t i = 2;
    out.reserve(bytes.size());
    while (i < bytes.size()) {
      if (bytes[i] == 0) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        out.push_back(bytes[i]);
        ++i;
      } else {
        if (i + 1 >= bytes.size()) break;
        out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
        i += 2;
      }
    }
    return;
  }
  out.resize(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
}

uint16_t CodePageOfSortOrder(uint16_t lcid) {
  switch (lcid & 0x3FF) {  // primary language
    case 0x11: return 932;                      // Japanese
    case 0x04: return lcid == 0x0404 || lcid == 0x0C04 || lcid == 0x1404 ? 950 : 936;
    case 0x12: return 949;                      // Korean
    case 0x1E: return 874;                      // Thai
    case 0x05: case 0x0E: case 0x15: case 0x24: case 0x1A: case 0x1B: case 0x18:
      return 1250;                              // Czech, Hungarian, Polish, ...
    case 0x19: case 0x22: case 0x23: case 0x02: return 1251;  // Cyrillic
    case 0x08: return 1253;                     // Greek
    case 0x1F: return 1254;                     // Turkish
    case 0x0D: return 1255;                     // Hebrew
    case 0x01: return 1256;                     // Arabic
    case 0x25: case 0x26: case 0x27: return 1257;  // Baltic
    case 0x2A: return 1258;                     // Vietnamese
    default: return 1252;
  }
}

void DecodeCodePageText(std::span<const uint8_t> bytes, uint16_t code_page, std::u16string& out) {
  // ASCII bytes, the common case in every code page, widen as they are.
  if (WidenAscii(bytes, out)) return;
  const std::string_view chars(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (code_page == 932) {
    out = text::DecodeCp932(chars);
    return;
  }
  if (code_page != 1252) {
    if (auto text = text::DecodeCodePage(code_page, chars)) {
      out = *std::move(text);
      return;
    }
  }
  // Code page 1252, a code page without a table, or bytes it does not assign.
  DecodeCp1252(bytes, out);
}

void TextDecoder::DecodeInto(std::span<const uint8_t> bytes, std::u16string& out) const {
  if (in_code_page_) {
    DecodeCodePageText(bytes, code_page_, out);
  } else {
    DecodeUnicodeText(bytes, out);
  }
}

std::u16string TextDecoder::Decode(std::span<const uint8_t> bytes) const {
  std::u16string text;
  DecodeInto(bytes, text);
  return text;
}

}  // namespace jetstruct::jet
