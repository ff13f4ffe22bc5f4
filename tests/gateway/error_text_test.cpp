#include <string>

#include "base/failure.h"
#include "gateway/request.h"
#include "gtest/gtest.h"

namespace jetstruct::gateway {
namespace {

struct ErrorTextCase {
  const char* name;
  int32_t number;
  std::u16string description;
  std::u16string text;
};

class ComposeErrorTextTest : public testing::TestWithParam<ErrorTextCase> {};

TEST_P(ComposeErrorTextTest, Composes) {
  EXPECT_EQ(ComposeErrorText(base::Failure(GetParam().number, GetParam().description)),
            GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ComposeErrorTextTest,
    testing::Values(
        ErrorTextCase{"Overflow", 6, u"D", u"D Error Number =  6"},
        ErrorTextCase{"Zero", 0, u"D", u"D Error Number =  0"},
        ErrorTextCase{"Negative", -2147217900, u"D", u"D Error Number = -2147217900"},
        ErrorTextCase{"Smallest", -2147483647 - 1, u"D", u"D Error Number = -2147483648"},
        ErrorTextCase{"Largest", 2147483647, u"D", u"D Error Number =  2147483647"},
        ErrorTextCase{"EmptyDescription", 3024, u"", u" Error Number =  3024"},
        ErrorTextCase{"Japanese", 13, u"型が一致しません。", u"型が一致しません。 Error Number =  13"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jetstruct::gateway
