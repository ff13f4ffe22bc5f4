#include <string>

#include "expect_failure.h"
#include "gateway/form_input.h"
#include "gtest/gtest.h"

namespace jetstruct::gateway {
namespace {

struct DecodeCase {
  const char* name;
  std::u16string raw;
  std::u16string decoded;
};

class DecodeFormTextTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeFormTextTest, Decodes) { EXPECT_EQ(DecodeFormText(GetParam().raw), GetParam().decoded); }

INSTANTIATE_TEST_SUITE_P(
    Escapes, DecodeFormTextTest,
    testing::Values(
        DecodeCase{"Ascii", u"%41", u"A"},
        DecodeCase{"Percent", u"%%", u"%"},
        DecodeCase{"PercentThenDigits", u"%%41", u"%41"},
        DecodeCase{"DoubleByteEscapedTrail", u"%82%A0", u"あ"},
        DecodeCase{"DoubleByteLiteralTrail", u"%83A", u"ア"},
        DecodeCase{"LowerCaseHex", u"%82%a0", u"あ"},
        DecodeCase{"NecExtension", u"%87%40", u"\u2460"},
        DecodeCase{"WaveDash", u"%81%60", u"\uFF5E"},
        DecodeCase{"VoicedJoined", u"%B6%DE", u"ガ"},
        DecodeCase{"SemiVoicedJoined", u"%CA%DF", u"パ"},
        DecodeCase{"HalfWidthMadeFull", u"%B1", u"ア"},
        DecodeCase{"LowerCaseMarkNotJoined", u"%b6%de", u"カ゛"},
        DecodeCase{"MarkWithoutVoicedForm", u"%B1%DE", u"ア゛"},
        DecodeCase{"LoneMark", u"%DF", u"゜"},
        DecodeCase{"Plus", u"a+b", u"a b"},
        DecodeCase{"EscapedPlus", u"%2B", u"+"},
        DecodeCase{"EscapedBlank", u"a%20b", u"a b"},
        DecodeCase{"NoPercent", u"abc", u"abc"},
        DecodeCase{"Empty", u"", u""},
        DecodeCase{"SingleDigitAtEnd", u"a%4", u"a\x04"},
        DecodeCase{"NonAsciiPassesUnchanged", u"漢%41", u"漢A"},
        DecodeCase{"WindowsPath", u"C%3A%5Cdata%5Csales.mdb", u"C:\\data\\sales.mdb"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailCase {
  const char* name;
  std::u16string raw;
  base::FailureKind kind;
};

class DecodeFormTextFailure : public testing::TestWithParam<FailCase> {};

TEST_P(DecodeFormTextFailure, RaisesItsNumber) {
  const FailCase& failing = GetParam();
  ExpectFailure([&] { DecodeFormText(failing.raw); }, failing.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, DecodeFormTextFailure,
    testing::Values(
        FailCase{"PercentAtEnd", u"100%", base::FailureKind::kTypeMismatch},
        FailCase{"NotHex", u"%zz", base::FailureKind::kTypeMismatch},
        FailCase{"OneHexDigitThenLetter", u"%4g", base::FailureKind::kTypeMismatch},
        FailCase{"LeadAtEnd", u"%82", base::FailureKind::kInvalidArgument},
        FailCase{"Utf8ReadAsShiftJis", u"%E3%81%82", base::FailureKind::kInvalidArgument},
        FailCase{"EscapedTrailNotHex", u"%82%zz", base::FailureKind::kTypeMismatch},
        FailCase{"EscapedTrailMissing", u"%82%", base::FailureKind::kTypeMismatch},
        FailCase{"UnassignedPair", u"%85%40", base::FailureKind::kInvalidArgument},
        FailCase{"TrailOutOfRange", u"%82%20", base::FailureKind::kInvalidArgument},
        FailCase{"LiteralTrailDoubleByte", u"%82あ", base::FailureKind::kInvalidArgument},
        FailCase{"LiteralTrailControl", u"%82\x05", base::FailureKind::kInvalidArgument},
        FailCase{"UnassignedHalfWidthByte", u"%A0", base::FailureKind::kInvalidArgument},
        // Bytes that decode to stand-ins in a raw body or the query string
        // are still no characters in an escape.
        FailCase{"UnassignedLeadByte", u"%FD%40", base::FailureKind::kInvalidArgument},
        FailCase{"LiteralTrailStandInOf80", u"%82\u0080", base::FailureKind::kInvalidArgument},
        FailCase{"LiteralTrailStandInOfA0", u"%82\uF8F0", base::FailureKind::kInvalidArgument},
        FailCase{"LiteralTrailStandInOfFF", u"%82\uF8F3", base::FailureKind::kInvalidArgument}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeFormTextLength, SixteenBitBounds) {
  const std::u16string well_formed = std::u16string(32763, u'a') + u"%41";
  EXPECT_EQ(DecodeFormText(well_formed), std::u16string(32763, u'a') + u"A") << "32766 characters";
  const std::u16string no_percent(40000, u'a');
  EXPECT_EQ(DecodeFormText(no_percent), no_percent) << "without % there is no bound";
  for (const size_t length : {32767, 32768}) {
    SCOPED_TRACE(testing::Message() << length << " characters with a %");
    const std::u16string text = u"%41" + std::u16string(length - 3, u'a');
    ExpectFailure([&] { DecodeFormText(text); }, base::FailureKind::kOverflow);
  }
}

}  // namespace
}  // namespace jetstruct::gateway
