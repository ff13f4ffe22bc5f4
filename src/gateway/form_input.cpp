#include "gateway/form_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <limits>
#include <utility>

#include "base/failure_catalogue.h"
#include "gateway/request_environment.h"
#include "text/cp932.h"
#include "text/width.h"

namespace jetstruct::gateway {

std::vector<FormField> FormFieldTable;
std::u16string FormInputText;

namespace {

// The body is read in pieces of at most this many bytes, so that a large
// CONTENT_LENGTH claims memory only as its bytes actually arrive.
constexpr size_t kReadChunk = size_t{64} * 1024;

// Lookups and the escape decoder count with signed 16-bit counters.
constexpr int32_t kCounterLimit = std::numeric_limits<int16_t>::max();

// The table stops one slot past what the lookup's counter reaches: all the
// lookup needs to know to refuse it. The fields past it are still decoded,
// so that a malformed one fails as it would in a table without end, but
// nothing of them is kept.
static_assert(kFormFieldSlotLimit == static_cast<size_t>(kCounterLimit) + 1);

using Clock = std::chrono::steady_clock;

// Waits until standard input has something to read (bytes, its end, or an
// error for the read to report), at most `idle_limit` and never past
// `deadline`; a wait that the signal of another interrupts goes on for what
// is left of it. A client that holds its end open and sends nothing, or
// sends a byte now and then, fails the request rather than keeping this
// process.
void AwaitInput(std::chrono::milliseconds idle_limit, Clock::time_point deadline) {
  const Clock::time_point until = std::min(deadline, Clock::now() + idle_limit);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    pollfd input{.fd = StdInHandle, .events = POLLIN, .revents = 0};
    const int ready = poll(&input, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    if (ready > 0) return;
    if (ready == 0) base::Raise(base::FailureKind::kDeviceIoError);
    if (errno != EINTR) return;
  }
}

// Reads standard input until `length` bytes have arrived or the input ends.
// Each read asks for `length` bytes and may deliver fewer; all it delivers is
// kept, even past `length`. A read is made of pieces of at most kReadChunk
// bytes and ends where a piece comes back short, as one large read would.
// Before each piece the input has the idle limit to deliver a byte, and the
// whole body must have arrived within the limit for it.
std::string ReadBody(int32_t length, BodyLimits limits) {
  const Clock::time_point deadline = Clock::now() + limits.whole;
  const size_t wanted = static_cast<size_t>(length);
  std::string body;
  size_t asked = 0;  // what the current read still asks for
  while (body.size() < wanted) {
    if (asked == 0) asked = wanted;
    const size_t piece = std::min(kReadChunk, asked);
    const size_t have = body.size();
    AwaitInput(limits.idle, deadline);
    body.resize(have + piece);
    const ssize_t got = read(StdInHandle, body.data() + have, piece);
    body.resize(have + static_cast<size_t>(std::max<ssize_t>(got, 0)));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    asked = static_cast<size_t>(got) < piece ? 0 : asked - piece;
  }
  return body;
}

// Upper case for comparisons that ignore case: the ASCII letters and their
// full-width forms.
char16_t UpperCase(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= u'ａ' && c <= u'ｚ')) return static_cast<char16_t>(c - 32);
  return c;
}

bool SameIgnoringCase(char16_t a, char16_t b) { return UpperCase(a) == UpperCase(b); }

bool ContainsIgnoringCase(std::u16string_view text, std::u16string_view sought) {
  return std::search(text.begin(), text.end(), sought.begin(), sought.end(), SameIgnoringCase) != text.end();
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameIgnoringCase);
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// The one or two characters at `at` (fewer only where the text ends) read
// as a hexadecimal number; the type-mismatch failure when they are not one.
unsigned HexByte(std::u16string_view text, size_t at) {
  const std::u16string_view digits = text.substr(std::min(at, text.size()), 2);
  if (digits.empty()) base::Raise(base::FailureKind::kTypeMismatch);
  unsigned value = 0;
  for (const char16_t c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0) base::Raise(base::FailureKind::kTypeMismatch);
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

// The character of a one- or two-byte cp932 code; a code that cp932 does
// not assign is an invalid argument.
char16_t CharacterOf(unsigned code) {
  const auto c = text::Cp932Character(static_cast<uint16_t>(code));
  if (!c) base::Raise(base::FailureKind::kInvalidArgument);
  return *c;
}

// The byte of a literal trail character: it must be a one-byte character
// (not the stand-in of an unassigned byte).
unsigned LiteralTrail(char16_t c) {
  const std::string bytes = text::EncodeCp932(std::u16string_view(&c, 1));
  if (bytes.size() != 1 || (bytes[0] == '?' && c != u'?') ||
      !text::Cp932Character(static_cast<unsigned char>(bytes[0]))) {
    base::Raise(base::FailureKind::kInvalidArgument);
  }
  return static_cast<unsigned char>(bytes[0]);
}

bool IsLeadByte(unsigned v) { return (v >= 0x80 && v <= 0x9F) || v >= 0xE0; }

// The text has a '%' and at most kCounterLimit characters.
std::u16string DecodeEscapes(std::u16string_view text) {
  const size_t n = text.size();
  std::u16string result;
  result.reserve(n);
  // Positions count from 0 here. The position counter is a signed 16-bit
  // number counting from 1, so moving past 32767 overflows: a text of
  // exactly 32767 characters does at its end, and a malformed escape that
  // reaches past the end of a shorter text may.
  size_t pos = 0;
  auto advance = [&pos](size_t consumed) {
    pos += consumed;
    if (pos >= static_cast<size_t>(kCounterLimit)) base::Raise(base::FailureKind::kOverflow);
  };
  while (pos < n) {
    const char16_t c = text[pos];
    if (c != u'%') {
      result.push_back(c);
      advance(1);
    } else if (pos + 1 < n && text[pos + 1] == u'%') {
      result.push_back(u'%');
      advance(2);
    } else {
      const unsigned v = HexByte(text, pos + 1);
      if (v <= 0x7F) {
        result.push_back(static_cast<char16_t>(v));
        advance(3);
      } else if (IsLeadByte(v)) {
        if (pos + 3 < n && text[pos + 3] == u'%') {
          result.push_back(CharacterOf(v << 8 | HexByte(text, pos + 4)));
          advance(6);
        } else {
          if (pos + 3 >= n) base::Raise(base::FailureKind::kInvalidArgument);
          result.push_back(CharacterOf(v << 8 | LiteralTrail(text[pos + 3])));
          advance(4);
        }
      } else {
        std::u16string piece(1, CharacterOf(v));
        const std::u16string_view ahead = text.substr(std::min(pos + 3, n), 3);
        const bool joined = ahead == u"%DE" || ahead == u"%DF";
        if (joined) piece.push_back(ahead == u"%DE" ? u'\uFF9E' : u'\uFF9F');
        result += text::ToFullWidth(piece);
        advance(joined ? 6 : 3);
      }
    }
  }
  return result;
}

}  // namespace

std::u16string DecodeFormText(std::u16string_view raw) {
  const bool escaped = raw.find(u'%') != std::u16string_view::npos;
  // Checked before the copy, so that a long text is never held twice.
  if (escaped && raw.size() > static_cast<size_t>(kCounterLimit))
    base::Raise(base::FailureKind::kOverflow);
  std::u16string text(raw);
  std::replace(text.begin(), text.end(), u'+', u' ');
  if (!escaped) return text;
  return DecodeEscapes(text);
}

void ReadFormInput(BodyLimits limits) {
  const RequestEnvironmentRecord& env = RequestEnvironment;
  if (env.REQUEST_METHOD == u"POST") {
    if (env.ContentLength < 0) base::Raise(base::FailureKind::kInvalidArgument);
    // The bytes go as soon as their characters exist: a temporary.
    if (env.ContentLength > 0) {
      FormInputText = text::DecodeCp932(ReadBody(env.ContentLength, limits));
    }
    if (ContainsIgnoringCase(env.CONTENT_TYPE, u"www-form-urlencoded")) {
      AddFormFields(FormInputText);
    }
  }
  AddFormFields(env.QUERY_STRING);
}

void AddFormFields(std::u16string_view text) {
  const size_t added = static_cast<size_t>(std::count(text.begin(), text.end(), u'='));
  if (added == 0) return;
  const size_t first = FormFieldTable.size();
  const size_t end = first + added;
  const size_t kept = std::min(end, kFormFieldSlotLimit);
  if (kept > first) FormFieldTable.resize(kept);
  size_t start = 0;
  for (size_t slot = first; slot < end; ++slot) {
    const size_t equals = text.find(u'=', start);
    if (equals == std::u16string_view::npos) break;
    std::u16string name = DecodeFormText(text.substr(start, equals - start));
    size_t amp = text.find(u'&', equals);
    if (amp == std::u16string_view::npos) amp = text.size();
    std::u16string value = DecodeFormText(text.substr(equals + 1, amp - equals - 1));
    if (slot < kept) FormFieldTable[slot] = FormField{std::move(name), std::move(value)};
    start = amp + 1;
  }
}

namespace {

// Calls `visit` with the value of every field of that name, in slot order.
template <typename Visit>
void VisitFormValues(std::u16string_view name, Visit visit) {
  if (FormFieldTable.size() > static_cast<size_t>(kCounterLimit))
    base::Raise(base::FailureKind::kOverflow);
  for (size_t slot = 1; slot < FormFieldTable.size(); ++slot) {
    const FormField& field = FormFieldTable[slot];
    if (EqualIgnoringCase(name, field.Name)) visit(field.Value);
  }
}

}  // namespace

std::u16string LookupFormValue(std::u16string_view name) {
  std::u16string result;
  VisitFormValues(name, [&result](const std::u16string& value) {
    if (result.empty()) {
      result = value;
    } else {
      result += u';';
      result += value;
    }
  });
  return result;
}

size_t FormValueLength(std::u16string_view name) {
  size_t length = 0;
  VisitFormValues(name, [&length](const std::u16string& value) {
    // As the lookup: an empty result is replaced, not joined.
    length = length == 0 ? value.size() : length + 1 + value.size();
  });
  return length;
}

}  // namespace jetstruct::gateway
