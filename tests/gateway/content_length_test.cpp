#include <string>

#include "expect_failure.h"
#include "gateway/request_environment.h"
#include "gtest/gtest.h"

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
        LengthCase{"LongFractionJustBelowHalf", u"11.49999999999999999999", 11},
        LengthCase{"LongFractionJustAboveHalf", u"10.50000000000000000001", 11},
        LengthCase{"HalfAfterTrailingZeros", u"12.5000000000000000000", 12},
        LengthCase{"HalfFromExponent", u"25E-1", 2},
        LengthCase{"NegativeHalfToEven", u"-2.5", -2},
        LengthCase{"NegativeHalfToZero", u"-0.5", 0},
        LengthCase{"Exponent", u"1E3", 1000},
        LengthCase{"ExponentWithSign", u"15e-1", 2},
        LengthCase{"ExponentWithoutDigits", u"7E", 7},
        LengthCase{"ZeroWithHugeExponent", u"0E99999999999", 0},
        LengthCase{"HugeNegativeExponent", u"1E-99999999999", 0},
        LengthCase{"LeadingPeriod", u".6", 1},
        LengthCase{"SignAlone", u"-", 0},
        LengthCase{"CarriageReturnEnds", u"1\r2", 1},
        LengthCase{"Hexadecimal", u"&H1F", 31},
        LengthCase{"HexadecimalSixteenBitsSet", u"&HFFFF", 65535},
        LengthCase{"HexadecimalLargest", u"&H7FFFFFFF", 2147483647},
        LengthCase{"HexadecimalBlanksAndLowerCase", u" & h 1f", 31},
        LengthCase{"Octal", u"&O17", 15},
        LengthCase{"OctalSixteenBitsSet", u"&O177777", 65535},
        LengthCase{"HexadecimalNoDigits", u"&H", 0},
        LengthCase{"Largest", u"2147483647", 2147483647},
        LengthCase{"Smallest", u"-2147483648", -2147483647 - 1},
        LengthCase{"LargestAfterLongFraction", u"2147483647.4999999999999999", 2147483647},
        LengthCase{"SmallestAfterHalfToEven", u"-2147483648.5", -2147483647 - 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct OverflowCase {
  const char* name;
  std::u16string text;
};

class ContentLengthOverflow : public testing::TestWithParam<OverflowCase> {};

TEST_P(ContentLengthOverflow, RaisesOverflow) {
  const std::u16string& text = GetParam().text;
  ExpectFailure([&] { ContentLengthFromText(text); }, base::FailureKind::kOverflow);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ContentLengthOverflow,
    testing::Values(OverflowCase{"ManyDigits", u"99999999999"},
                    OverflowCase{"OneAboveLargest", u"2147483648"},
                    OverflowCase{"OneBelowSmallest", u"-2147483649"},
                    OverflowCase{"ExponentBeyondDouble", u"1E400"},
                    OverflowCase{"LargestHalfToEvenUp", u"2147483647.5"},
                    OverflowCase{"Hexadecimal80000000", u"&H80000000"},
                    OverflowCase{"HexadecimalFFFFFFFF", u"&HFFFFFFFF"},
                    OverflowCase{"HexadecimalNineDigits", u"&H100000000"},
                    OverflowCase{"OctalThirtyTwoBits", u"&O20000000000"},
                    OverflowCase{"HugeExponent", u"1E99999999999999999999"},
                    OverflowCase{"NegativeExponentStillTooLarge", u"21474836475E-1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jetstruct::gateway
