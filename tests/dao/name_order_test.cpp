#include "dao/name_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace jetstruct::dao {
namespace {

struct OrderCase {
  std::string label;
  std::u16string first;
  std::u16string second;
};

class NameOrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(NameOrderTest, FirstComesBeforeSecond) {
  const OrderCase& c = GetParam();
  EXPECT_TRUE(NameBefore(c.first, c.second));
  EXPECT_FALSE(NameBefore(c.second, c.first));
}

INSTANTIATE_TEST_SUITE_P(Pairs, NameOrderTest,
                         testing::ValuesIn(std::vector<OrderCase>{
                             {"BlankBeforeLetter", u"Order Details", u"Orders"},
                             {"CaseIgnoredFirst", u"MSysAccessObjects", u"MSysACEs"},
                             {"PrefixFirst", u"Order", u"Order Details"},
                             {"DigitBeforeLetter", u"Table1", u"TableA"},
                             {"PunctuationBeforeDigit", u"A_b", u"A1"},
                             {"HyphenPassedOver", u"co-op", u"coop2"},
                             {"HyphenBreaksTieOnly", u"coop", u"co-op"},
                             {"LowerCaseBreaksTie", u"orders", u"Orders"},
                             {"TildeBeforeLetters", u"~sq_cForm", u"Abc"},
                             {"AsciiBeforeOtherScripts", u"Zebra", u"\u9867\u5ba2"},
                             {"Latin1SymbolIsPunctuation", u"\u00a7x", u"PrimaryKey"},
                             {"AccentedLetterWithItsBase", u"\u00e9t\u00e9", u"f"},
                             {"UnaccentedFirstOnTie", u"ete", u"\u00e9t\u00e9"},
                             {"SharedBeginningThenCase", u"MSysorders", u"MSysOrders"},
                             {"SharedBeginningThenHyphen", u"a-coop", u"a-co-op"},
                             {"SharedHyphenThenLetter", u"co-opA", u"coopB"},
                         }),
                         [](const auto& info) { return info.param.label; });

TEST(NameOrderTest, ANameIsNotBeforeItself) {
  EXPECT_FALSE(NameBefore(u"Orders", u"Orders"));
  EXPECT_FALSE(NameBefore(u"", u""));
}

TEST(NameOrderTest, SortsAFamiliarCatalog) {
  std::vector<std::u16string> names = {u"Orders",        u"MSysObjects", u"Categories",
                                       u"Order Details", u"MSysACEs",    u"MSysAccessObjects",
                                       u"customers"};
  std::sort(names.begin(), names.end(), NameBefore);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Categories", u"customers", u"MSysAccessObjects",
                                                u"MSysACEs", u"MSysObjects", u"Order Details",
                                                u"Orders"}));
}

// A difference of letter case anywhere in a name still matches; any other
// difference does not.
struct SameNameCase {
  std::string label;
  std::u16string a;
  std::u16string b;
  bool same;
};

class SameNameTest : public testing::TestWithParam<SameNameCase> {};

TEST_P(SameNameTest, MatchesAsJetDoes) {
  const SameNameCase& c = GetParam();
  EXPECT_EQ(SameName(c.a, c.b), c.same);
  EXPECT_EQ(SameName(c.b, c.a), c.same);
}

INSTANTIATE_TEST_SUITE_P(Pairs, SameNameTest,
                         testing::ValuesIn(std::vector<SameNameCase>{
                             {"Empty", u"", u"", true},
                             {"Equal", u"ValidationText", u"ValidationText", true},
                             {"CaseAtTheStart", u"msysQueries", u"MSysQueries", true},
                             {"CaseAtTheEnd", u"DefaultValuE", u"DefaultValue", true},
                             {"CaseInAShortName", u"iD", u"Id", true},
                             {"OtherLetterAfterACommonStart", u"ValidationRule",
                              u"ValidationText", false},
                             {"OtherLastLetter", u"Tablez", u"Tables", false},
                             {"OtherLength", u"Tables", u"Table", false},
                             {"NotALetterFolded", u"a[b", u"A{B", false},
                             {"OnlyAsciiFolded", u"\u00e9t\u00e9", u"\u00c9T\u00c9", false},
                         }),
                         [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace jetstruct::dao
