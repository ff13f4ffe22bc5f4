#include "text/cp932.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/cp932_table.inc"

namespace jetstruct::text {
namespace {

namespace table = cp932_table;

constexpr char16_t kNoCharacter = u'\uFFFF';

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

namespace {

// The four characters HTML gives a meaning of its own, all below 64: bit c
// is set for each.
constexpr uint64_t kMarkupBits = uint64_t{1} << '&' | uint64_t{1} << '<' | uint64_t{1} << '>' | uint64_t{1} << '"';

bool IsMarkup(char16_t c) { return c < 64 && (kMarkupBits >> c & 1) != 0; }

// Writes one character at `out`; returns the end of what was written.
template <Markup markup>
char* EncodeCharacter(char16_t c, char* out) {
  if (c < 0x80) {
    if constexpr (markup == Markup::kEscaped) {
      if (IsMarkup(c)) {
        const std::string_view reference = MarkupReference(c);
        std::memcpy(out, reference.data(), reference.size());
        return out + reference.size();
      }
    }
    *out = static_cast<char>(c);
    return out + 1;
  }
  // A character without a form has the code of '?'.
  const unsigned short code = table::kEncode[c];
  if (code <= 0xFF) {
    *out = static_cast<char>(code);
    return out + 1;
  }
  out[0] = static_cast<char>(code >> 8);
  out[1] = static_cast<char>(code & 0xFF);
  return out + 2;
}

#if defined(__SSE2__)
constexpr size_t kBlock = 8;

// Whether the eight units at `units` all stand for themselves (ASCII, and
// with Markup::kEscaped no markup character); if so their bytes go to `out`.
template <Markup markup>
bool EncodeAsciiBlock(const char16_t* units, char* out) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
  __m128i refused = _mm_and_si128(block, _mm_set1_epi16(static_cast<short>(0xFF80)));
  if constexpr (markup == Markup::kEscaped) {
    const __m128i markup_units = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi16(block, _mm_set1_epi16('&')), _mm_cmpeq_epi16(block, _mm_set1_epi16('<'))),
        _mm_or_si128(_mm_cmpeq_epi16(block, _mm_set1_epi16('>')), _mm_cmpeq_epi16(block, _mm_set1_epi16('"'))));
    refused = _mm_or_si128(refused, markup_units);
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(refused, _mm_setzero_si128())) != 0xFFFF) return false;
  // Every unit is below 0x80, so packing with saturation keeps it.
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(block, block));
  return true;
}
#endif

}  // namespace

template <Markup markup>
size_t EncodeCp932Into(std::u16string_view text, char* const out) {
  char* next_out = out;
  const char16_t* next = text.data();
  const char16_t* const end = next + text.size();
#if defined(__SSE2__)
  // Runs of ASCII eight characters at a time: most of every page is markup
  // and names, and ASCII stands for itself in cp932.
  // Saves 5.1% of a whole Nwind request's instructions (callgrind, 2026-12).
  bool after_ascii_block = false;
  while (static_cast<size_t>(end - next) >= kBlock) {
    if (EncodeAsciiBlock<markup>(next, next_out)) {
      next += kBlock;
      next_out += kBlock;
      after_ascii_block = true;
    } else {
      next_out = EncodeCharacter<markup>(*next++, next_out);
      after_ascii_block = false;
    }
  }
  // A short tail right after an ASCII block: the last eight units of the
  // text are taken as one block, and the units of it already written had one
  // byte each, so they are written again with the same bytes in the same
  // places.
  if (next != end && after_ascii_block) {
    const size_t tail = static_cast<size_t>(end - next);
    if (EncodeAsciiBlock<markup>(end - kBlock, next_out - (kBlock - tail))) {
      return static_cast<size_t>(next_out + tail - out);
    }
  }
#endif
  while (next != end) next_out = EncodeCharacter<markup>(*next++, next_out);
  return static_cast<size_t>(next_out - out);
}

template size_t EncodeCp932Into<Markup::kAsIs>(std::u16string_view text, char* out);
template size_t EncodeCp932Into<Markup::kEscaped>(std::u16string_view text, char* out);

std::string_view MarkupReference(char16_t c) {
  switch (c) {
    case u'&': return "&amp;";
    case u'<': return "&lt;";
    case u'>': return "&gt;";
    case u'"': return "&quot;";
    default: return {};
  }
}

std::string EncodeCp932(std::u16string_view text) {
  std::string bytes(2 * text.size(), '\0');
  bytes.resize(EncodeCp932Into(text, bytes.data()));
  return bytes;
}

std::optional<char16_t> Cp932Character(uint16_t code) {
  if (code > 0xFF) return PairCharacter(code >> 8, code & 0xFF);
  if (table::kLeadRow[code] != 0 || table::kSingle[code] == kNoCharacter) return std::nullopt;
  for (const unsigned char unassigned : table::kRoundTripBytes) {
    if (code == unassigned) return std::nullopt;
  }
  return table::kSingle[code];
}

}  // namespace jetstruct::text
