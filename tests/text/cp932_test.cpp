#include "text/cp932.h"

#include <iconv.h>

#include <optional>
#include <string>

#include "gtest/gtest.h"

namespace jetstruct::text {
namespace {

// A text and its bytes; each suite checks one direction or both.
struct CodeCase {
  const char* name;
  std::string bytes;
  std::u16string text;
};

std::string CaseName(const testing::TestParamInfo<CodeCase>& info) { return info.param.name; }

class Cp932RoundTrip : public testing::TestWithParam<CodeCase> {};
class Cp932Encode : public testing::TestWithParam<CodeCase> {};
class Cp932Decode : public testing::TestWithParam<CodeCase> {};

TEST_P(Cp932RoundTrip, DecodesAndEncodes) {
  EXPECT_EQ(DecodeCp932(GetParam().bytes), GetParam().text);
  EXPECT_EQ(EncodeCp932(GetParam().text), GetParam().bytes);
}
TEST_P(Cp932Encode, Encodes) { EXPECT_EQ(EncodeCp932(GetParam().text), GetParam().bytes); }
TEST_P(Cp932Decode, Decodes) { EXPECT_EQ(DecodeCp932(GetParam().bytes), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    WindowsTable, Cp932RoundTrip,
    testing::Values(
        CodeCase{"Ascii", "A\\~", u"A\\~"},
        CodeCase{"WaveDash", "\x81\x60", u"\uFF5E"},
        CodeCase{"FullWidthReverseSolidus", "\x81\x5F", u"\uFF3C"},
        CodeCase{"FullWidthHyphenMinus", "\x81\x7C", u"\uFF0D"},
        CodeCase{"NecCircledOne", "\x87\x40", u"\u2460"},
        CodeCase{"IbmSmallRomanOne", "\xFA\x40", u"\u2170"},
        CodeCase{"Hiragana", "\x82\xA0", u"あ"},
        CodeCase{"HalfWidthKatakana", "\xB1\xDE", u"\uFF71\uFF9E"},
        CodeCase{"Kanji", "\x8A\xBF\x8E\x9A", u"漢字"},
        CodeCase{"StandInsOfUnassignedBytes", "\x80\xA0\xFD\xFE\xFF", u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3"},
        CodeCase{"Empty", "", u""}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    OneWay, Cp932Encode,
    testing::Values(
        // Characters that several codes decode to encode as Windows does.
        CodeCase{"NotSignToJisRow", "\x81\xCA", u"\uFFE2"},
        CodeCase{"NecSelectedIbmRowToIbm", "\xFA\x5C", u"\u7E8A"},
        CodeCase{"NoFormIsQuestionMark", "a?b", u"a\u00E9b"},
        CodeCase{"SurrogateHalvesAreOneByteEach", "??", u"\U0001F600"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Undecodable, Cp932Decode,
    testing::Values(
        CodeCase{"NecSelectedIbmRow", "\xED\x40", u"\u7E8A"},
        CodeCase{"UnassignedPairIsOneCharacter", "\x85\x40x", u"\uFFFDx"},
        CodeCase{"LeadBeforeNonTrailIsAlone", "\x82 x", u"\uFFFD x"},
        CodeCase{"LeadBeforeDelIsAlone", "\x82\x7F", u"\uFFFD\x7F"},
        CodeCase{"LeadAtEnd", "a\x82", u"a\uFFFD"}),
    CaseName);

// The bytes of EncodeCp932Into, with or without escaping, in a buffer of
// exactly the room it asks for.
template <Markup markup>
std::string EncodedInto(std::u16string_view text) {
  std::string bytes((markup == Markup::kEscaped ? 6 : 2) * text.size(), '\0');
  bytes.resize(EncodeCp932Into<markup>(text, bytes.data()));
  return bytes;
}

class Cp932EscapedEncode : public testing::TestWithParam<CodeCase> {};
TEST_P(Cp932EscapedEncode, WritesReferences) {
  EXPECT_EQ(EncodedInto<Markup::kEscaped>(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Markup, Cp932EscapedEncode,
    testing::Values(
        CodeCase{"FourReferences", "&amp;&lt;&gt;&quot;", u"&<>\""},
        CodeCase{"ShortTextUnchanged", "abc'", u"abc'"},
        CodeCase{"ReferenceInAnEightBlock", "abc&amp;defgh", u"abc&defgh"},
        CodeCase{"ReferenceInTheTailAfterABlock", "abcdefghij&lt;k", u"abcdefghij<k"},
        CodeCase{"KanjiInTheTailAfterABlock", "abcdefghi\x8A\xBF", u"abcdefghi漢"},
        CodeCase{"KanjiBeforeATail", "\x8A\xBF" "abcdefghijk", u"漢abcdefghijk"},
        CodeCase{"NoFormInAReference", "?&quot;?", u"\u00E9\"\u00E9"},
        CodeCase{"Empty", "", u""}),
    CaseName);

// The character-by-character form every length and position must match:
// the encoder takes ASCII eight units at a time and the tail of a text in
// one step when it can, so each length of run meets another path.
std::string EncodedOneByOne(std::u16string_view text, Markup markup) {
  std::string bytes;
  for (const char16_t c : text) {
    const std::string_view reference = MarkupReference(c);
    bytes += markup == Markup::kEscaped && !reference.empty() ? std::string(reference)
                                                              : EncodeCp932(std::u16string_view(&c, 1));
  }
  return bytes;
}

TEST(Cp932EncodeRuns, EveryLengthAndPositionAgreesWithOneByOne) {
  for (const char16_t odd : {u'漢', u'&', u'"', u'\u00E9', u'ｱ'}) {
    for (size_t length = 0; length <= 40; ++length) {
      for (size_t at = 0; at <= length; ++at) {
        std::u16string text;
        for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char16_t>(u'a' + i % 26));
        if (at < length) text[at] = odd;
        SCOPED_TRACE(testing::Message() << "length " << length << ", odd character at " << at);
        ASSERT_EQ(EncodedInto<Markup::kAsIs>(text), EncodedOneByOne(text, Markup::kAsIs));
        ASSERT_EQ(EncodedInto<Markup::kEscaped>(text), EncodedOneByOne(text, Markup::kEscaped));
      }
    }
  }
}

TEST(Cp932Character, OneAndTwoByteCodes) {
  EXPECT_EQ(Cp932Character(0x41), u'A');
  EXPECT_EQ(Cp932Character(0xB6), u'\uFF76');
  EXPECT_EQ(Cp932Character(0x82A0), u'あ');
  EXPECT_EQ(Cp932Character(0x8340 + 1), u'ア');
  EXPECT_EQ(Cp932Character(0x82), std::nullopt) << "a lead byte alone is no character";
  for (const uint16_t unassigned : {0x80, 0xA0, 0xFD, 0xFE, 0xFF}) {
    EXPECT_EQ(Cp932Character(unassigned), std::nullopt) << "a byte with only a stand-in: " << unassigned;
  }
  EXPECT_EQ(Cp932Character(0x8540), std::nullopt);
  EXPECT_EQ(Cp932Character(0x8220), std::nullopt);
}

// The C library's converter is the source of truth for the whole table.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  std::optional<std::string> Convert(std::string in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char out[16];
    char* in_ptr = in.data();
    size_t in_left = in.size();
    char* out_ptr = out;
    size_t out_left = sizeof out;
    if (iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1)) {
      return std::nullopt;
    }
    return std::string(out, out_ptr);
  }

 private:
  iconv_t cd_;
};

std::u16string FromUtf16Le(const std::string& bytes) {
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return text;
}

// The C library's converter refuses the unassigned bytes that Windows' table
// gives stand-ins; the tables here have them.
std::optional<std::string> StandInBytes(unsigned c) {
  switch (c) {
    case 0x0080: return "\x80";
    case 0xF8F0: return "\xA0";
    case 0xF8F1: return "\xFD";
    case 0xF8F2: return "\xFE";
    case 0xF8F3: return "\xFF";
    default: return std::nullopt;
  }
}

TEST(Cp932AgainstIconv, EveryCharacterEncodesAsIconvDoes) {
  Iconv encoder("CP932", "UTF-16LE");
  ASSERT_TRUE(encoder.ok()) << "the C library has no CP932 converter";
  int mismatches = 0;
  for (unsigned c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const char16_t ch = static_cast<char16_t>(c);
    auto expected = encoder.Convert(std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)});
    const std::string want = expected && !expected->empty() ? *expected : StandInBytes(c).value_or("?");
    if (EncodeCp932(std::u16string_view(&ch, 1)) != want && ++mismatches <= 5) {
      ADD_FAILURE() << "U+" << std::hex << c;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(Cp932AgainstIconv, MixedTextEncodesAsIconvDoes) {
  // Runs of ASCII of every length and alignment between other characters.
  std::u16string text;
  for (int run = 0; run < 12; ++run) {
    for (int i = 0; i < run; ++i) text.push_back(static_cast<char16_t>(0x20 + (run * 7 + i) % 0x60));
    text += u"漢ｱ\u00E9";
  }
  for (char16_t c = 0; c < 0x80; ++c) text.push_back(c);
  Iconv encoder("CP932", "UTF-16LE");
  ASSERT_TRUE(encoder.ok()) << "the C library has no CP932 converter";
  std::string expected;
  for (const char16_t c : text) {
    auto bytes = encoder.Convert(std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)});
    expected += bytes ? *bytes : "?";
  }
  EXPECT_EQ(EncodeCp932(text), expected);
}

TEST(Cp932AgainstIconv, EveryCodeDecodesAsIconvDoes) {
  Iconv decoder("UTF-16LE", "CP932");
  ASSERT_TRUE(decoder.ok()) << "the C library has no CP932 converter";
  int mismatches = 0;
  int assigned = 0;
  for (unsigned code = 0; code < 0x10000; ++code) {
    std::string bytes = code < 0x100 ? std::string(1, static_cast<char>(code))
                                     : std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    if (code >= 0x100 && (code >> 8) < 0x81) continue;
    auto expected = decoder.Convert(bytes);
    std::optional<char16_t> want;
    if (expected && expected->size() == 2) want = FromUtf16Le(*expected)[0];
    if (want) ++assigned;
    if (Cp932Character(static_cast<uint16_t>(code)) != want && ++mismatches <= 5) {
      ADD_FAILURE() << "code " << std::hex << code;
    }
    if (want && DecodeCp932(bytes) != std::u16string(1, *want) && ++mismatches <= 5) {
      ADD_FAILURE() << "bytes " << std::hex << code;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(assigned, 7000) << "the table should hold the JIS rows and both extensions";
}

}  // namespace
}  // namespace jetstruct::text
