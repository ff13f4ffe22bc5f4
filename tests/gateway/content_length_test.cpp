#include <string>

#include "expect_failure.h"
#include "gateway/request_environment.h"
#include "gtest/gtest.h"
#include "platform/failure.h"

namespace jetstruct::gateway {
namespace {

struct LengthCase {
  const char* name;
  std::u16string text;
  int32_t length;
};

class ContentLengthTest : public testing::TestWithParam<LengthCase> {};

TEST_P(ContentLengthTest, Reads) { EXPECT_EQ(ContentLengthFromText(GetParam().text), GetParam().length); }

INSTANTIATE_TEST_SUITE_P(
    Texts, ContentLengthTest,
    testing::Values(
        LengthCase{"Digits", u"123", 123},
        LengthCase{"LeadingBlank", u" 123", 123},
        LengthCase{"BlankBetweenDigits", u"1 2", 12},
        LengthCase{"TabAndLineFeedSkipped", u"\t1\n2 ", 12},
        LengthCase{"TrailingLetters", u"12abc", 12},
        LengthCase{"NotANumber", u"abc", 0},
        LengthCase{"Empty", u"", 0},
        LengthCase{"Negative", u"-5", -5},
        LengthCase{"PlusSign", u"+7", 7},
        LengthCase{"HalfToEvenDown", u"10.5", 10},
        LengthCase{"HalfToEvenUp", u"11.5", 12},
        LengthCase{"FractionRoundsUp", u"2.51", 3},
        LengthCase{"Exponent", u"1E3", 1000},
        LengthCase{"ExponentWithSign", u"15e-1", 2},
        LengthCase{"ExponentWithoutDigits", u"7E", 7},
        LengthCase{"LeadingPeriod", u".6", 1},
        LengthCase{"SignAlone", u"-", 0},
        LengthCase{"CarriageReturnEnds", u"1\r2", 1},
        LengthCase{"Hexadecimal", u"&H1F", 31},
        LengthCase{"HexadecimalSixteenBit", u"&HFFFF", -1},
        LengthCase{"HexadecimalThirtyTwoBit", u"&H10000", 65536},
        LengthCase{"HexadecimalAllOnes", u"&HFFFFFFFF", -1},
        LengthCase{"Octal", u"&O17", 15},
        LengthCase{"HexadecimalNoDigits", u"&H", 0},
        LengthCase{"Largest", u"2147483647", 2147483647},
        LengthCase{"Smallest", u"-2147483648", -2147483647 - 1}),
    [](const auto& info) { return std::string(info.param.name); });

class ContentLengthOverflow : public testing::TestWithParam<std::u16string> {};

TEST_P(ContentLengthOverflow, RaisesOverflow) {
  ExpectFailure([this] { ContentLengthFromText(GetParam()); }, kOverflow);
}

INSTANTIATE_TEST_SUITE_P(Texts, ContentLengthOverflow,
                         testing::Values(u"99999999999", u"2147483648", u"-2147483649", u"1E400",
                                         u"2147483647.5", u"&H100000000"));

}  // namespace
}  // namespace jetstruct::gateway
