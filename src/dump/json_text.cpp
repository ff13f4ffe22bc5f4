#include "dump/json_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/utf8.h"

namespace jetstruct::dump {

namespace {

// A character that stands for itself in a JSON string and in UTF-8: ASCII
// but the quote, the backslash and the controls.
bool IsPlainAscii(char16_t c) { return c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\'; }

// Copies the plain ASCII characters at the start of `text` to `out`, one
// byte each, and returns how many there are. With SSE2, eight at a time:
// names and texts are nearly all plain, and the dump of a small database
// takes 6% fewer instructions so (callgrind).
size_t CopyPlainRun(std::u16string_view text, char* out) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i below = _mm_set1_epi16(0x20);
  const __m128i above = _mm_set1_epi16(0x7F);
  const __m128i quote = _mm_set1_epi16(u'"');
  const __m128i backslash = _mm_set1_epi16(u'\\');
  for (; i + 8 <= text.size(); i += 8) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    // Compared as signed: U+8000 and above are below 0x20 there.
    const __m128i other =
        _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(c, below), _mm_cmpgt_epi16(c, above)),
                     _mm_or_si128(_mm_cmpeq_epi16(c, quote), _mm_cmpeq_epi16(c, backslash)));
    if (_mm_movemask_epi8(other) != 0) break;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(c, c));
  }
#endif
  for (; i < text.size() && IsPlainAscii(text[i]); ++i) out[i] = static_cast<char>(text[i]);
  return i;
}

}  // namespace

// A value of a few bytes, kept in room of a fixed size so that it is copied
// with one move.
struct ShortValue {
  char bytes[8];
  size_t size;
};

namespace {

constexpr ShortValue kTrue{"true", 4};
constexpr ShortValue kFalse{"false", 5};
constexpr ShortValue kNull{"null", 4};
constexpr ShortValue kObjectOpening{"{", 1};
constexpr ShortValue kArrayOpening{"[", 1};

}  // namespace

void AppendJsonString(std::string& out, std::u16string_view text) {
  out += '"';
  for (const char c : text::Utf8Text(text)) {
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) {
      out += "\\u00";
      out += "0123456789abcdef"[byte >> 4];
      out += "0123456789abcdef"[byte & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

// Room for the text of most databases from the start, so that it is seldom
// copied to a larger buffer; pages of it never written cost no memory.
constexpr size_t kFirstRoom = size_t{1} << 20;

JsonText::JsonText() { Resize(kFirstRoom); }

void JsonText::Resize(size_t capacity) {
  char* const resized = static_cast<char*>(std::realloc(bytes_.get(), capacity));
  if (!resized) throw std::bad_alloc();
  static_cast<void>(bytes_.release());  // realloc has freed it, or it is `resized`
  bytes_.reset(resized);
  capacity_ = capacity;
}

char* JsonText::Room(size_t size) {
  if (capacity_ - size_ < size) [[unlikely]]
    Resize(std::max(2 * capacity_, size_ + size));
  return bytes_.get() + size_;
}

// A line's start: the comma after the previous member, the line break and
// the indent, taken from here in one copy of fixed size (so made with a few
// moves, not a call), of which only the part the line needs is kept.
constexpr size_t kLineStartCopy = 32;
constexpr char kLineStart[kLineStartCopy + 1] = ",\n                              ";
constexpr int kDeepestFixedIndent = (kLineStartCopy - 2) / 2;
// Room kept past a member's value for the copies of fixed size; a number is
// written straight into it.
constexpr size_t kSlack = kLineStartCopy + JsonKey::kRoom;
constexpr size_t kLongestNumber = 24;  // "-2.2250738585072014e-308"
static_assert(kLongestNumber <= kSlack);

char* JsonText::Start(const JsonKey& key, size_t value_size) {
  const bool first_line = size_ == 0 && !spilled_;
  const size_t indent = first_line ? 0 : 2 * static_cast<size_t>(depth_);
  const size_t comma = after_value_ ? 1 : 0;
  const size_t prefix = comma + (first_line ? 0 : 1) + indent + key.size();
  char* next = Room(prefix + value_size + kSlack);
  size_ += prefix + value_size;
  if (!first_line) {
    if (depth_ <= kDeepestFixedIndent) [[likely]] {
      std::memcpy(next, kLineStart + 1 - comma, kLineStartCopy);
      next += comma + 1 + indent;
    } else {
      if (comma) *next++ = ',';
      *next++ = '\n';
      next = std::fill_n(next, indent, ' ');
    }
  }
  std::memcpy(next, key.text(), JsonKey::kRoom);
  next += key.size();
  after_value_ = true;
  return next;
}

void JsonText::Put(const JsonKey& key, std::string_view value) {
  std::copy(value.begin(), value.end(), Start(key, value.size()));
}

// Within the slack kept past the value.
void JsonText::PutShort(const JsonKey& key, const ShortValue& value) {
  static_assert(sizeof value.bytes <= kSlack);
  std::memcpy(Start(key, value.size), value.bytes, sizeof value.bytes);
}

void JsonText::OpenObject(const JsonKey& key) {
  PutShort(key, kObjectOpening);
  ++depth_;
  after_value_ = false;
}

void JsonText::OpenArray(const JsonKey& key) {
  PutShort(key, kArrayOpening);
  ++depth_;
  after_value_ = false;
}

void JsonText::Close(char closing) {
  --depth_;
  const size_t indent = after_value_ ? 1 + 2 * static_cast<size_t>(depth_) : 0;
  char* next = Room(indent + 1);
  size_ += indent + 1;
  if (after_value_) {
    *next++ = '\n';
    next = std::fill_n(next, indent - 1, ' ');
  }
  *next = closing;
  after_value_ = true;
}

void JsonText::String(const JsonKey& key, std::u16string_view text) {
  // Most names and texts are plain ASCII, copied as they stand in one pass
  // that also looks at each character; on the first other one the member is
  // taken back and made again through the escapes and the UTF-8 conversion.
  const size_t size_before = size_;
  const bool after_value_before = after_value_;
  char* next = Start(key, text.size() + 2);
  *next++ = '"';
  const size_t plain = CopyPlainRun(text, next);
  if (plain < text.size()) [[unlikely]] {
    size_ = size_before;
    after_value_ = after_value_before;
    std::string escaped;
    AppendJsonString(escaped, text);
    return Put(key, escaped);
  }
  next[plain] = '"';
}

void JsonText::Number(const JsonKey& key, int32_t number) {
  char* const digits = Start(key, 0);
  size_ += static_cast<size_t>(std::to_chars(digits, digits + kLongestNumber, number).ptr - digits);
}

void JsonText::Number(const JsonKey& key, double number) {
  if (!std::isfinite(number)) return Null(key);
  char* const digits = Start(key, 0);
  size_ += static_cast<size_t>(std::to_chars(digits, digits + kLongestNumber, number).ptr - digits);
}

void JsonText::Truth(const JsonKey& key, bool truth) { PutShort(key, truth ? kTrue : kFalse); }

void JsonText::Null(const JsonKey& key) { PutShort(key, kNull); }

void JsonText::QuotedAscii(const JsonKey& key, std::string_view ascii) {
  char* next = Start(key, ascii.size() + 2);
  *next++ = '"';
  next = std::copy(ascii.begin(), ascii.end(), next);
  *next = '"';
}

std::string_view JsonText::Finish() {
  *Room(1) = '\n';
  ++size_;
  return std::string_view(bytes_.get(), size_);
}

}  // namespace jetstruct::dump
