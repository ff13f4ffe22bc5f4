#include "text/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jetstruct::text {
namespace {

struct PathCase {
  std::string label;
  std::u16string name;
  std::string path;
};

class Utf8TextTest : public testing::TestWithParam<PathCase> {};

TEST_P(Utf8TextTest, EncodesName) {
  EXPECT_EQ(Utf8Text(GetParam().name), GetParam().path);
  EXPECT_EQ(Utf8Length(GetParam().name), GetParam().path.size());
}

INSTANTIATE_TEST_SUITE_P(Names, Utf8TextTest,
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

struct BytesCase {
  const char* label;
  std::string_view bytes;
  std::optional<std::u16string> text;  // nothing: not UTF-8
};

class Utf16FromUtf8Test : public testing::TestWithParam<BytesCase> {};

TEST_P(Utf16FromUtf8Test, ReadsUtf8OrRefuses) {
  EXPECT_EQ(Utf16FromUtf8(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Bytes, Utf16FromUtf8Test,
                         testing::Values(BytesCase{"Ascii", "/srv/a.mdb", u"/srv/a.mdb"},
                                         BytesCase{"Empty", "", u""},
                                         BytesCase{"Japanese", "/srv/\xE5\xA3\xB2\xE4\xB8\x8A.mdb",
                                                   u"/srv/\u58F2\u4E0A.mdb"},
                                         BytesCase{"FourBytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
                                         BytesCase{"StrayContinuation", "a\x80", std::nullopt},
                                         BytesCase{"CutShort", "a\xE5\xA3", std::nullopt},
                                         BytesCase{"Overlong", "\xC0\xAF", std::nullopt},
                                         BytesCase{"Surrogate", "\xED\xA0\x80", std::nullopt},
                                         BytesCase{"PastUnicode", "\xF4\x90\x80\x80", std::nullopt},
                                         BytesCase{"NoLeadByte", "\xFF", std::nullopt}),
                         [](const testing::TestParamInfo<BytesCase>& info) {
                           return std::string(info.param.label);
                         });

// Every text without lone surrogates comes back from its UTF-8 form.
TEST(Utf8RoundTrip, GivesTheTextBack) {
  const std::u16string text = u"caf\u00e9 \u9867\u5ba2 \U0001F600 a";
  EXPECT_EQ(Utf16FromUtf8(Utf8Text(text)), text);
}

}  // namespace
}  // namespace jetstruct::text
