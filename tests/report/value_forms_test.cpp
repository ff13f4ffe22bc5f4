#include "report/value_forms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "expect_failure.h"
#include "text/locale_text.h"

namespace jetstruct::report {
namespace {

// Seconds of a day as the fraction of an OLE date.
constexpr double Time(double seconds) { return seconds / 86400.0; }

// The forms of texts are 16-bit text; those of numbers, truth values and
// dates are ASCII.
template <typename Input, typename Expected = std::u16string>
struct FormCase {
  const char* name;
  Input input;
  Expected expected;
};

template <typename Input, typename Expected>
void PrintTo(const FormCase<Input, Expected>& c, std::ostream* os) {
  *os << c.name;
}

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

using DateTimeCase = FormCase<double, std::string>;
class DateTimeTextTest : public ::testing::TestWithParam<DateTimeCase> {};

TEST_P(DateTimeTextTest, WritesTheLocaleForm) {
  EXPECT_EQ(std::string_view(DateTimeText(dbmodel::DateTime{GetParam().input})), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, DateTimeTextTest,
    ::testing::ValuesIn(std::vector<DateTimeCase>{
        {"MorningOneDigitHour", 35494 + Time(9 * 3600 + 7 * 60), "1997/03/05 9:07:00"},
        {"MidnightIsTheDateAlone", 35494, "1997/03/05"},
        {"LastSecondOfTheDay", 37945 + Time(86399), "2003/11/20 23:59:59"},
        {"RoundsDownBelowHalfASecond", 37945 + Time(43200.4), "2003/11/20 12:00:00"},
        {"RoundsUpFromHalfASecond", 37945 + Time(43200.6), "2003/11/20 12:00:01"},
        {"RoundsUpIntoTheNextDay", 37945 + Time(86399.6), "2003/11/21"},
        {"NegativeTakesTheAbsoluteFraction", -1.25, "1899/12/29 6:00:00"},
        {"NegativeWholeDay", -1.0, "1899/12/29"},
        {"NegativeFarPast", -36463.75, "1800/03/01 18:00:00"},
        {"NegativeRoundsUpOntoTheEpochDay", -1 - Time(86399.7), "0:00:00"},
        {"EpochDayShowsTheTimeAlone", 0.5, "12:00:00"},
        {"ZeroIsMidnightOfTheEpochDay", 0.0, "0:00:00"},
        {"MinusHalfFallsOnTheEpochDay", -0.5, "12:00:00"},
        {"DayAfterTheEpoch", 1.0, "1899/12/31"},
        {"LeapDay", 36585, "2000/02/29"},
        {"NoLeapDayIn1900", 60, "1900/02/28"},
        {"FirstDayOfTheRange", -657434, "0100/01/01"},
        {"LastSecondOfTheRange", 2958465 + Time(86399), "9999/12/31 23:59:59"},
    }),
    CaseName<DateTimeCase>);

struct OutOfRangeCase {
  const char* name;
  double date;
};

class DateTimeOutOfRangeTest : public ::testing::TestWithParam<OutOfRangeCase> {};

TEST_P(DateTimeOutOfRangeTest, RaisesInvalidArgument) {
  const double date = GetParam().date;
  ExpectFailure([&] { DateTimeText(dbmodel::DateTime{date}); }, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, DateTimeOutOfRangeTest,
    ::testing::Values(OutOfRangeCase{"DayBeforeTheRange", -657435.0},
                      OutOfRangeCase{"DayAfterTheRange", 2958466.0},
                      OutOfRangeCase{"LastSecondRoundsPastTheRange", 2958465 + Time(86399.7)},
                      OutOfRangeCase{"NotANumber", std::numeric_limits<double>::quiet_NaN()},
                      OutOfRangeCase{"Infinity", std::numeric_limits<double>::infinity()}),
    [](const auto& info) { return std::string(info.param.name); });

using TextCase = FormCase<std::u16string>;
class ConnectTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ConnectTextTest, MasksPasswordsOnly) {
  EXPECT_EQ(ConnectText(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Connect, ConnectTextTest,
    ::testing::ValuesIn(std::vector<TextCase>{
        {"Empty", u"", u""},
        {"NoPassword", u";DATABASE=C:\\db\\back.mdb", u";DATABASE=C:\\db\\back.mdb"},
        {"OdbcUpperCase", u"ODBC;DSN=sales;UID=sa;PWD=secret", u"ODBC;DSN=sales;UID=sa;PWD=***"},
        {"JetLowerCase", u";pwd=abc", u";pwd=***"},
        {"MixedCaseAmongItems", u";PwD=abc;DATABASE=C:\\a.mdb", u";PwD=***;DATABASE=C:\\a.mdb"},
        {"EmptyPassword", u"PWD=", u"PWD=***"},
        {"EqualsInsideThePassword", u"DSN=a=b;PWD=c=d", u"DSN=a=b;PWD=***"},
        {"KeyWithoutValue", u"PWD;DSN=x", u"PWD;DSN=x"},
        {"LongerKeysAreNotPasswords", u"XPWD=a;PWDX=b", u"XPWD=a;PWDX=b"},
        {"BlanksAroundTheKey", u"DSN=x; PWD =a", u"DSN=x; PWD =***"},
        {"EmptyItemsKept", u"a;;PWD=x;", u"a;;PWD=***;"},
        {"BracedPasswordMaskedWhole", u"PWD={a;b}};c};DSN=x", u"PWD=***;DSN=x"},
        {"UnclosedBraceMasksToTheEnd", u"PWD={open;DSN=x", u"PWD=***"},
        {"FullWidthKeyIsNotThePasswordKey", u"ＰＷＤ=x", u"ＰＷＤ=x"},
    }),
    CaseName<TextCase>);

using IntegerCase = FormCase<int32_t, std::string>;
class DecimalTextTest : public ::testing::TestWithParam<IntegerCase> {};
TEST_P(DecimalTextTest, WritesSignedDigits) {
  EXPECT_EQ(std::string_view(DecimalText(GetParam().input)), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Numbers, DecimalTextTest,
                         ::testing::ValuesIn(std::vector<IntegerCase>{
                             {"Zero", 0, "0"},
                             {"Sixty", 60, "60"},
                             {"MinusOne", -1, "-1"},
                             {"Smallest", std::numeric_limits<int32_t>::min(), "-2147483648"},
                             {"Largest", std::numeric_limits<int32_t>::max(), "2147483647"},
                         }),
                         CaseName<IntegerCase>);

class HexTextTest : public ::testing::TestWithParam<IntegerCase> {};
TEST_P(HexTextTest, WritesUpperCaseWithoutLeadingZeros) {
  EXPECT_EQ(std::string_view(HexText(GetParam().input)), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Numbers, HexTextTest,
                         ::testing::ValuesIn(std::vector<IntegerCase>{
                             {"Zero", 0, "0"},
                             {"Byte", 255, "FF"},
                             {"Exclusive", 0x10000, "10000"},
                             {"SystemObject", static_cast<int32_t>(0x80000002), "80000002"},
                             {"MinusOne", -1, "FFFFFFFF"},
                         }),
                         CaseName<IntegerCase>);

using TruthCase = FormCase<dbmodel::Truth, std::string>;
class TruthWordTest : public ::testing::TestWithParam<TruthCase> {};
TEST_P(TruthWordTest, WritesTheWord) {
  EXPECT_EQ(std::string_view(TruthWord(GetParam().input)), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Truths, TruthWordTest,
                         ::testing::ValuesIn(std::vector<TruthCase>{
                             {"True", -1, "True"},
                             {"False", 0, "False"},
                             {"OtherNonZeroIsTrue", 1, "True"},
                         }),
                         CaseName<TruthCase>);

// A Single keeps 7 significant digits by the rules of a Double's form.
using SingleCase = FormCase<float, std::string>;
class SingleTextTest : public ::testing::TestWithParam<SingleCase> {};
TEST_P(SingleTextTest, WritesSevenSignificantDigits) {
  EXPECT_EQ(std::string_view(text::SingleText(GetParam().input)), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Numbers, SingleTextTest,
    ::testing::ValuesIn(std::vector<SingleCase>{
        {"Tenth", 0.1f, "0.1"},
        {"Third", 1.0f / 3.0f, "0.3333333"},
        {"Half", 0.5f, "0.5"},
        {"SevenDigitsWhole", 1234567.0f, "1234567"},
        {"SevenDigitsWithFraction", 123456.7f, "123456.7"},
        {"EightDigitsUseExponent", 12345678.0f, "1.234568E+07"},
        {"TwoToTheTwentyFourUsesExponent", 16777216.0f, "1.677722E+07"},
        {"Largest", std::numeric_limits<float>::max(), "3.402823E+38"},
        {"TenMillionthUsesExponent", 1e-7f, "1E-07"},
        {"TenThousandthRoundsToThePlainForm", 1e-4f, "0.0001"},
        {"SmallFractionPlain", 0.00012345678f, "0.0001234568"},
        {"SmallestSubnormal", std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
        {"Negative", -2.75f, "-2.75"},
        {"Zero", 0.0f, "0"},
        {"NegativeZero", -0.0f, "0"},
    }),
    CaseName<SingleCase>);

using VariantCase = FormCase<dbmodel::Variant>;
class ValueTextTest : public ::testing::TestWithParam<VariantCase> {};
TEST_P(ValueTextTest, WritesTheStandardForm) {
  EXPECT_EQ(ValueText(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Values, ValueTextTest,
    ::testing::ValuesIn(std::vector<VariantCase>{
        {"Null", dbmodel::Null{}, u""},
        {"EmptyText", std::u16string(), u""},
        {"TextUnaltered", std::u16string(u" =Date() & \"<x>\" "), u" =Date() & \"<x>\" "},
        {"Integer", int32_t{-5}, u"-5"},
        {"Fraction", 0.5, u"0.5"},
        {"WholeDouble", 1234.0, u"1234"},
        {"FifteenDigits", 123456789012345.0, u"123456789012345"},
        {"Third", 1.0 / 3.0, u"0.333333333333333"},
        {"LargeUsesExponent", 1e15, u"1E+15"},
        {"SmallUsesExponent", 1.5e-5, u"1.5E-05"},
        {"TenThousandthPlain", 0.0001, u"0.0001"},
        {"NegativeZero", -0.0, u"0"},
        {"SingleInItsOwnForm", 0.1f, u"0.1"},
        {"DoubleOfTheSameSingle", double{0.1f}, u"0.100000001490116"},
        {"BooleanTrue", true, u"True"},
        {"BooleanFalse", false, u"False"},
        {"Date", dbmodel::DateTime{35494 + Time(9 * 3600 + 7 * 60)}, u"1997/03/05 9:07:00"},
    }),
    CaseName<VariantCase>);

}  // namespace
}  // namespace jetstruct::report
