#include "text/width.h"

#include <string>

#include "gtest/gtest.h"

namespace jetstruct::text {
namespace {

struct WidthCase {
  const char* name;
  std::u16string half;
  std::u16string full;
};

class FullWidth : public testing::TestWithParam<WidthCase> {};

TEST_P(FullWidth, Converts) { EXPECT_EQ(ToFullWidth(GetParam().half), GetParam().full); }

INSTANTIATE_TEST_SUITE_P(
    Katakana, FullWidth,
    testing::Values(
        WidthCase{"Punctuation", u"｡｢｣､･ｰ", u"。「」、・ー"},
        WidthCase{"Row", u"ｦｧｯｱｲｳｴｵﾝ", u"ヲァッアイウエオン"},
        WidthCase{"WholeRange", u"ｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜ",
                  u"カキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワ"},
        WidthCase{"VoicedJoined", u"ｶﾞｻﾞﾀﾞﾄﾞﾊﾞﾎﾞ", u"ガザダドバボ"},
        WidthCase{"SemiVoicedJoined", u"ﾊﾟﾎﾟ", u"パポ"},
        WidthCase{"VoicedU", u"ｳﾞ", u"ヴ"},
        WidthCase{"MarkWithoutVoicedForm", u"ｱﾞﾅﾟｶﾟ", u"ア゛ナ゜カ゜"},
        WidthCase{"WaWithMarkIsNotJoined", u"ﾜﾞｦﾞ", u"ワ゛ヲ゛"},
        WidthCase{"LoneMarks", u"ﾞﾟ", u"゛゜"},
        WidthCase{"MarkAfterFullWidthStays", u"カﾞ", u"カ゛"},
        WidthCase{"OtherCharactersUnchanged", u"abc漢ア１", u"abc漢ア１"},
        WidthCase{"Empty", u"", u""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jetstruct::text
