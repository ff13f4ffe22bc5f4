// An attachment's stored FileData unwrapped: plain and deflated wrappings
// give the file's own bytes; every malformed one gives 3049.
#include "dao/internal/attachment_data.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <ostream>
#include <string>

#include "expect_failure.h"

namespace jetstruct::dao {
namespace {

// Four bytes, the lowest first: 20 becomes 14 00 00 00.
std::string Word(uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
  return bytes;
}

// The wrapped file: header length, 1, the extension's length with its 0,
// the extension in UTF-16, then the file.
std::string Wrapped(const std::string& file) {
  // The length is given because the literal holds zeros, and a string built from the pointer alone
  // would end after the first letter. Three letters and the closing 0 at two bytes each make 8.
  const std::string extension("t\0x\0t\0\0\0", 8);
  // The header length counts its own three words: 12 + 8 = 20. The third word counts characters,
  // not bytes, hence 4 for the 8 bytes.
  return Word(12 + extension.size()) + Word(1) + Word(4) + extension + file;
}

// Flag 0, then the length of what follows, header included.
std::string Plain(const std::string& wrapped) { return Word(0) + Word(wrapped.size()) + wrapped; }

// The length word holds the size before compression, not that of the stream. compress takes the
// room available in `size` and leaves the bytes used there, so the string is cut to it afterwards.
std::string Deflated(const std::string& wrapped) {
  uLongf size = compressBound(wrapped.size());
  std::string stream(size, '\0');
  compress(reinterpret_cast<Bytef*>(stream.data()), &size,
           reinterpret_cast<const Bytef*>(wrapped.data()), wrapped.size());
  stream.resize(size);
  return Word(1) + Word(wrapped.size()) + stream;
}

// `file` starts out filled so that the cases with an empty file prove the old content is replaced,
// not merely left alone.
std::string Unwrap(const std::string& stored) {
  std::string scratch, file = "left over";
  UnwrapAttachment({reinterpret_cast<const uint8_t*>(stored.data()), stored.size()}, u"db.accdb",
                   scratch, file);
  return file;
}

struct UnwrapCase {
  const char* name;
  std::string stored;
  // An empty string is a valid expectation, a file of no bytes, and differs from having no value.
  std::optional<std::string> file;  // the file's bytes; none: 3049
  // Prints the name alone; otherwise a failing case could put a megabyte of content in the log.
  friend void PrintTo(const UnwrapCase& c, std::ostream* os) { *os << c.name; }
};

class UnwrapCases : public testing::TestWithParam<UnwrapCase> {};

TEST_P(UnwrapCases, GivesTheFileOrDamage) {
  const UnwrapCase& c = GetParam();
  if (c.file) {
    EXPECT_EQ(Unwrap(c.stored), *c.file);
  } else {
    ExpectFailure([&] { Unwrap(c.stored); }, 3049);
  }
}

const std::string kFile = "Attachment 1";
const std::string kLarge(1 << 20, 'z');  // deflated about 1000:1

std::string Truncated(std::string bytes, size_t drop) { return bytes.substr(0, bytes.size() - drop); }

// Offset 0 is the flag, 4 the length and 8 the header length, the first word of the wrapped file
// when it is stored plain.
std::string WithWord(std::string bytes, size_t at, uint32_t value) {
  return bytes.replace(at, 4, Word(value));
}

// The damaged lengths are chosen around the wrapped kFile, 20 + 12 = 32 bytes: 99 claims more than
// is stored, 20 is less than the stream inflates to and 40 more. Cutting 6 bytes takes the
// stream's 4-byte checksum and 2 bytes before it. A header length of 1000 runs past the 32 bytes,
// and 4 is less than the three fixed words.
INSTANTIATE_TEST_SUITE_P(
    Wrappings, UnwrapCases,
    testing::Values(
        UnwrapCase{"Plain", Plain(Wrapped(kFile)), kFile},
        UnwrapCase{"Deflated", Deflated(Wrapped(kFile)), kFile},
        UnwrapCase{"DeflatedLarge", Deflated(Wrapped(kLarge)), kLarge},
        UnwrapCase{"EmptyFile", Deflated(Wrapped("")), ""},
        UnwrapCase{"HeaderOnly", Plain(Wrapped("")), ""},
        UnwrapCase{"DamagedShort", Word(1), std::nullopt},
        UnwrapCase{"DamagedUnknownFlag", WithWord(Plain(Wrapped(kFile)), 0, 2), std::nullopt},
        UnwrapCase{"DamagedPlainLength", WithWord(Plain(Wrapped(kFile)), 4, 99), std::nullopt},
        UnwrapCase{"DamagedStreamCut", Truncated(Deflated(Wrapped(kFile)), 6), std::nullopt},
        UnwrapCase{"DamagedStreamLonger", WithWord(Deflated(Wrapped(kFile)), 4, 20), std::nullopt},
        UnwrapCase{"DamagedStreamShorter", WithWord(Deflated(Wrapped(kFile)), 4, 40), std::nullopt},
        UnwrapCase{"DamagedLengthPastRatio", WithWord(Deflated(Wrapped(kFile)), 4, 0x7FFFFFFF),
                   std::nullopt},
        UnwrapCase{"DamagedStreamBytes",
                   [] {
                     // The large file gives a stream long enough for its middle to lie well past
                     // the two leading words, so the damage hits compressed data while flag and
                     // length stay right.
                     std::string s = Deflated(Wrapped(kLarge));
                     s[s.size() / 2] ^= 0x55;
                     return s;
                   }(),
                   std::nullopt},
        UnwrapCase{"DamagedHeaderPastEnd", WithWord(Plain(Wrapped(kFile)), 8, 1000), std::nullopt},
        UnwrapCase{"DamagedHeaderTooShort", WithWord(Plain(Wrapped(kFile)), 8, 4), std::nullopt}),
    [](const testing::TestParamInfo<UnwrapCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jetstruct::dao
