// The dump's JSON text: the escaping of hostile names, the layout, the
// number and date forms, and the reading of a command-line name.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "dump/file_name.h"
#include "dump/json_text.h"
#include "expect_failure.h"
#include "text/locale_text.h"

namespace jetstruct::dump {
namespace {

struct EscapeCase {
  const char* name;
  std::u16string text;
  std::string json;
};

class JsonStringCases : public testing::TestWithParam<EscapeCase> {};

TEST_P(JsonStringCases, IsEscapedWhole) {
  std::string out = "x";
  AppendJsonString(out, GetParam().text);
  EXPECT_EQ(out, "x" + GetParam().json);
}

// A member's string takes a quicker path while the text is plain ASCII,
// eight characters at a time; it must come out the same.
TEST_P(JsonStringCases, IsTheSameAsAMember) {
  JsonText json;
  json.OpenArray();
  json.String({}, GetParam().text);
  json.CloseArray();
  EXPECT_EQ(json.Finish(), "[\n  " + GetParam().json + "\n]\n");
}

INSTANTIATE_TEST_SUITE_P(
    HostileNames, JsonStringCases,
    testing::Values(
        EscapeCase{"Empty", u"", "\"\""},
        EscapeCase{"Quotes", u"say \"hi\"", "\"say \\\"hi\\\"\""},
        EscapeCase{"Backslashes", u"C:\\db\\", "\"C:\\\\db\\\\\""},
        EscapeCase{"ShortEscapes", u"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        EscapeCase{"OtherControls", std::u16string(u"a\0b\x01\x1f", 5), "\"a\\u0000b\\u0001\\u001f\""},
        EscapeCase{"DeleteAndSlashAsTheyAre", u"/\x7f", "\"/\x7f\""},
        EscapeCase{"PlainRunOfSeventeen", u"abcdefghijklmnopq", "\"abcdefghijklmnopq\""},
        EscapeCase{"QuoteAfterEightPlain", u"abcdefgh\"ij", "\"abcdefgh\\\"ij\""},
        EscapeCase{"BackslashEighthOfEight", u"abcdefg\\", "\"abcdefg\\\\\""},
        EscapeCase{"ControlInSecondEight", u"abcdefghij\x1f", "\"abcdefghij\\u001f\""},
        EscapeCase{"AboveAsciiFirstOfEight", u"\u00e9bcdefghi", "\"\xC3\xA9" "bcdefghi\""},
        EscapeCase{"HighSurrogateInEight", std::u16string{u'a', u'b', u'c', char16_t{0xD83D}, u'e', u'f', u'g', u'h'},
                   "\"abc\xEF\xBF\xBD" "efgh\""},
        EscapeCase{"Japanese", u"顧客ｶﾅ", "\"\xE9\xA1\xA7\xE5\xAE\xA2\xEF\xBD\xB6\xEF\xBE\x85\""},
        EscapeCase{"SurrogatePair", u"\U0001F600", "\"\xF0\x9F\x98\x80\""},
        EscapeCase{"LoneHighSurrogate", std::u16string{u'a', char16_t{0xD83D}, u'b'}, "\"a\xEF\xBF\xBD" "b\""},
        EscapeCase{"LoneLowSurrogate", std::u16string{char16_t{0xDE00}}, "\"\xEF\xBF\xBD\""},
        EscapeCase{"PairReversed", std::u16string{char16_t{0xDE00}, char16_t{0xD83D}},
                   "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        EscapeCase{"LineSeparator", u"\u2028", "\"\xE2\x80\xA8\""}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST(JsonTextTest, LaysOutOneMemberALineAndEmptyCollectionsOnOne) {
  JsonText json;
  json.OpenObject();
  json.String("Name", u"a");
  json.OpenArray("fields");
  json.CloseArray();
  json.OpenArray("indexes");
  json.OpenObject();
  json.Truth("Primary", true);
  json.Null("DefaultValue");
  json.CloseObject();
  json.OpenObject();
  json.CloseObject();
  json.CloseArray();
  json.QuotedAscii("DateCreated", "1997-03-05T09:07:00");
  json.CloseObject();
  EXPECT_EQ(json.Finish(),
            "{\n"
            "  \"Name\": \"a\",\n"
            "  \"fields\": [],\n"
            "  \"indexes\": [\n"
            "    {\n"
            "      \"Primary\": true,\n"
            "      \"DefaultValue\": null\n"
            "    },\n"
            "    {}\n"
            "  ],\n"
            "  \"DateCreated\": \"1997-03-05T09:07:00\"\n"
            "}\n");
}

struct NumberCase {
  const char* name;
  double value;
  std::string json;
};

class JsonNumberCases : public testing::TestWithParam<NumberCase> {};

TEST_P(JsonNumberCases, IsTheShortestFormThatReadsBack) {
  JsonText json;
  json.OpenArray();
  json.Number({}, GetParam().value);
  json.CloseArray();
  EXPECT_EQ(json.Finish(), "[\n  " + GetParam().json + "\n]\n");
}

INSTANTIATE_TEST_SUITE_P(
    Doubles, JsonNumberCases,
    testing::Values(NumberCase{"Whole", 42, "42"}, NumberCase{"Fraction", 0.1, "0.1"},
                    NumberCase{"Negative", -2.5, "-2.5"}, NumberCase{"Large", 1e300, "1e+300"},
                    NumberCase{"Infinity", std::numeric_limits<double>::infinity(), "null"},
                    NumberCase{"NaN", std::numeric_limits<double>::quiet_NaN(), "null"}),
    [](const testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

struct DateCase {
  const char* name;
  double ole_date;
  const char* iso;
};

class IsoDateCases : public testing::TestWithParam<DateCase> {};

TEST_P(IsoDateCases, WritesDateAndTime) {
  EXPECT_EQ(text::IsoDateTimeText(GetParam().ole_date).view(), GetParam().iso);
}

INSTANTIATE_TEST_SUITE_P(
    OleDates, IsoDateCases,
    testing::Values(DateCase{"Epoch", 0, "1899-12-30T00:00:00"},
                    DateCase{"Midnight", 35494, "1997-03-05T00:00:00"},
                    DateCase{"MorningRounded", 35494 + (9 * 3600 + 7 * 60 + 0.4) / 86400.0, "1997-03-05T09:07:00"},
                    DateCase{"RoundsToNextDay", 35494 + 86399.6 / 86400.0, "1997-03-06T00:00:00"},
                    DateCase{"BeforeEpochTimeForward", -1.25, "1899-12-29T06:00:00"},
                    DateCase{"First", -657434, "0100-01-01T00:00:00"},
                    DateCase{"Last", 2958465 + 86399.0 / 86400.0, "9999-12-31T23:59:59"}),
    [](const testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

TEST(IsoDateTest, RefusesWhatThePageRefuses) {
  ExpectFailure([] { text::IsoDateTimeText(-657435); }, base::FailureKind::kInvalidArgument);
  ExpectFailure([] { text::IsoDateTimeText(2958466); }, base::FailureKind::kInvalidArgument);
  ExpectFailure([] { text::IsoDateTimeText(std::numeric_limits<double>::quiet_NaN()); },
                base::FailureKind::kInvalidArgument);
}

struct NameCase {
  const char* name;
  std::string argument;
  std::u16string expected;  // empty: refused
};

class ArgumentNameCases : public testing::TestWithParam<NameCase> {};

TEST_P(ArgumentNameCases, ReadsUtf8OrRefuses) {
  const NameCase& c = GetParam();
  if (c.expected.empty()) {
    ExpectFailure([&] { NameFromArgument(c.argument); }, base::FailureKind::kInvalidFileName);
  } else {
    EXPECT_EQ(NameFromArgument(c.argument), c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ArgumentNameCases,
    testing::Values(NameCase{"Ascii", "/srv/a.mdb", u"/srv/a.mdb"},
                    NameCase{"Japanese", "/srv/\xE5\xA3\xB2\xE4\xB8\x8A.mdb", u"/srv/売上.mdb"},
                    NameCase{"FourBytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
                    NameCase{"StrayContinuation", "a\x80", u""},
                    NameCase{"CutShort", "a\xE5\xA3", u""},
                    NameCase{"Overlong", "\xC0\xAF", u""},
                    NameCase{"Surrogate", "\xED\xA0\x80", u""},
                    NameCase{"PastUnicode", "\xF4\x90\x80\x80", u""},
                    NameCase{"NoLeadByte", "\xFF", u""}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jetstruct::dump
