#include "dao/file_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jetstruct::dbmodel {
namespace {

struct PathCase {
  std::string label;
  std::u16string name;
  std::string path;
};

class Utf8PathTest : public testing::TestWithParam<PathCase> {};

TEST_P(Utf8PathTest, EncodesName) {
  EXPECT_EQ(Utf8Path(GetParam().name), GetParam().path);
  EXPECT_EQ(Utf8Length(GetParam().name), GetParam().path.size());
}

INSTANTIATE_TEST_SUITE_P(Names, Utf8PathTest,
                         testing::ValuesIn(std::vector<PathCase>{
                             {"Ascii", u"data/sales.mdb", "data/sales.mdb"},
                             {"Latin", u"caf\u00e9.mdb", "caf\xc3\xa9.mdb"},
                             {"Japanese", u"\u9867\u5ba2.mdb", "\xe9\xa1\xa7\xe5\xae\xa2.mdb"},
                             {"SurrogatePair", u"\U0001F600", "\xf0\x9f\x98\x80"},
                             {"LoneHighSurrogate", std::u16string(1, char16_t{0xD800}) + u"a",
                              "\xef\xbf\xbd"
                              "a"},
                             {"LoneLowSurrogate", std::u16string(1, char16_t{0xDC00}),
                              "\xef\xbf\xbd"},
                         }),
                         [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace jetstruct::dbmodel
