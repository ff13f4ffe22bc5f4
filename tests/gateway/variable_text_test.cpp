#include <string>

#include "gateway/request_environment.h"
#include "gtest/gtest.h"

namespace jetstruct::gateway {
namespace {

struct CaptureCase {
  const char* name;
  std::string bytes;  // the value as the environment holds it
  std::u16string text;
};

class VariableTextTest : public testing::TestWithParam<CaptureCase> {};

TEST_P(VariableTextTest, ReadsCapturedBytesAsCp932) {
  VariableText variable;
  variable.Capture(GetParam().bytes.c_str());
  EXPECT_EQ(variable.text(), GetParam().text);
  // A second read gives the same text.
  EXPECT_EQ(variable.text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, VariableTextTest,
    testing::Values(CaptureCase{"Empty", "", u""},
                    CaptureCase{"Ascii", "/cgi-bin/jetstruct", u"/cgi-bin/jetstruct"},
                    CaptureCase{"ShiftJis", "/\x95\x5C\x8E\xA6.cgi", u"/表示.cgi"},
                    CaptureCase{"HalfWidthKatakana", "\xB1\xB2", u"\uFF71\uFF72"},
                    CaptureCase{"LeadByteAtEnd", "a\x82", u"a\uFFFD"}),
    [](const auto& info) { return info.param.name; });

TEST(VariableText, UnsetIsEmpty) { EXPECT_EQ(VariableText().text(), u""); }

TEST(VariableText, AssignedTextReplacesCapturedBytes) {
  VariableText variable;
  variable.Capture("GET");
  variable = u"POST";
  EXPECT_EQ(variable.text(), u"POST");
}

TEST(VariableText, CapturedBytesReplaceAssignedText) {
  VariableText variable;
  variable = u"POST";
  variable.Capture("GET");
  EXPECT_EQ(variable.text(), u"GET");
}

}  // namespace
}  // namespace jetstruct::gateway
