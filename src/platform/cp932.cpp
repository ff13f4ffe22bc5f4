#include "platform/cp932.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/cp932_table.inc"

namespace jetstruct::platform {
namespace {

namespace table = cp932_table;

constexpr char16_t kNoCharacter = u'\uFFFF';
constexpr unsigned short kNoCode = 0xFFFF;

std::optional<char16_t> PairCharacter(unsigned lead, unsigned trail) {
  const unsigned row = table::kLeadRow[lead];
  if (row == 0 || trail < table::kTrailFirst || trail >= table::kTrailFirst + table::kTrailCount) {
    return std::nullopt;
  }
  const char16_t c = table::kDouble[row - 1][trail - table::kTrailFirst];
  if (c == kNoCharacter) return std::nullopt;
  return c;
}

}  // namespace

std::u16string DecodeCp932(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (table::kLeadRow[b] == 0) {
      const char16_t c = table::kSingle[b];
      text.push_back(c == kNoCharacter ? kUndecodable : c);
      continue;
    }
    if (i + 1 == bytes.size()) {
      text.push_back(kUndecodable);
      break;
    }
    const auto trail = static_cast<unsigned char>(bytes[i + 1]);
    if (auto c = PairCharacter(b, trail)) {
      text.push_back(*c);
      ++i;
    } else {
      text.push_back(kUndecodable);
      // A trail in the trail range belongs to this unassigned pair; anything
      // else starts a character of its own.
      if (trail >= table::kTrailFirst && trail != 0x7F &&
          trail < table::kTrailFirst + table::kTrailCount) {
        ++i;
      }
    }
  }
  return text;
}

size_t EncodeCp932Into(std::u16string_view text, char* const out) {
  char* next_out = out;
  const char16_t* next = text.data();
  const char16_t* const end = next + text.size();
  while (next != end) {
    // Runs of ASCII, several characters at a time: most of every page is
    // markup, and ASCII stands for itself in cp932.
#if defined(__SSE2__)
    if (end - next >= 8) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next));
      const __m128i high = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80)));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF) {
        // Every unit is below 0x80, so packing with saturation keeps it.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(next_out), _mm_packus_epi16(units, units));
        next_out += 8;
        next += 8;
        continue;
      }
    }
#else
    if (end - next >= 4) {
      uint64_t four;
      std::memcpy(&four, next, sizeof four);
      if ((four & 0xFF80FF80FF80FF80u) == 0) {
        // The low byte of each 16-bit unit, packed in order (little-endian:
        // the first unit is the lowest).
        const uint32_t packed = static_cast<uint32_t>((four & 0xFF) | (four >> 8 & 0xFF00) |
                                                      (four >> 16 & 0xFF0000) | (four >> 24 & 0xFF000000));
        std::memcpy(next_out, &packed, sizeof packed);
        next_out += 4;
        next += 4;
        continue;
      }
    }
#endif
    const unsigned short code = table::kEncode[*next++];
    if (code <= 0xFF) {
      *next_out++ = static_cast<char>(code);
    } else if (code == kNoCode) {
      *next_out++ = '?';
    } else {
      *next_out++ = static_cast<char>(code >> 8);
      *next_out++ = static_cast<char>(code & 0xFF);
    }
  }
  return static_cast<size_t>(next_out - out);
}

std::string EncodeCp932(std::u16string_view text) {
  std::string bytes(2 * text.size(), '\0');
  bytes.resize(EncodeCp932Into(text, bytes.data()));
  return bytes;
}

std::optional<char16_t> Cp932Character(uint16_t code) {
  if (code > 0xFF) return PairCharacter(code >> 8, code & 0xFF);
  if (table::kLeadRow[code] != 0 || table::kSingle[code] == kNoCharacter) return std::nullopt;
  return table::kSingle[code];
}

}  // namespace jetstruct::platform
