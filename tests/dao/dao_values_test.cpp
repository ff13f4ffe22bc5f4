#include "dao/dao_values.h"

#include <gtest/gtest.h>

#include <string>

namespace jetstruct::dao {
namespace {

struct TableAttributesCase {
  std::string label;
  int16_t type;
  uint32_t flags;
  uint32_t attributes;
};

class TableAttributesTest : public testing::TestWithParam<TableAttributesCase> {};

TEST_P(TableAttributesTest, DerivesDaoValue) {
  const TableAttributesCase& c = GetParam();
  EXPECT_EQ(static_cast<uint32_t>(TableAttributes(c.type, static_cast<int32_t>(c.flags))),
            c.attributes);
}

INSTANTIATE_TEST_SUITE_P(Catalog, TableAttributesTest,
                         testing::ValuesIn(std::vector<TableAttributesCase>{
                             {"UserTable", 1, 0, 0},
                             {"AccessHiddenIsNoDaoAttribute", 1, 0x8, 0},
                             {"EngineSystemTable", 1, 0x80000000u, 0x80000000u},
                             {"AccessSystemTable", 1, 0x2, 0x2},
                             {"AccessSystemHidden", 1, 0xA, 0x2},
                             {"DeeplyHidden", 1, 0x1, 0x1},
                             {"JetLinkStoredFlagIsNotCopied", 6, 0x00200000, 0x40000000},
                             {"JetLinkOtherStoredBits", 6, 0x00240000, 0x40000000},
                             {"ExclusiveLink", 6, 0x00210000, 0x40010000},
                             {"OdbcLinkSavedPassword", 4, 0x20100000, 0x20020000},
                             {"OdbcLink", 4, 0, 0x20000000},
                             {"LinkBitsIgnoredOnLocalTable", 1, 0x00110000, 0},
                         }),
                         [](const auto& info) { return info.param.label; });

struct ConnectCase {
  std::string label;
  int16_t type;
  std::u16string connect;
  std::u16string database;
  std::u16string expected;
};

class TableConnectTest : public testing::TestWithParam<ConnectCase> {};

TEST_P(TableConnectTest, ComposesDaoText) {
  const ConnectCase& c = GetParam();
  EXPECT_EQ(TableConnect(c.type, c.connect, c.database), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Links, TableConnectTest,
                         testing::ValuesIn(std::vector<ConnectCase>{
                             {"LocalTable", 1, u"", u"", u""},
                             {"JetLink", 6, u"", u"C:\\db\\b.mdb", u";DATABASE=C:\\db\\b.mdb"},
                             {"JetLinkWithPassword", 6, u";PWD=x", u"C:\\b.mdb",
                              u";PWD=x;DATABASE=C:\\b.mdb"},
                             {"IsamLinkEndingInSemicolon", 6, u"Excel 8.0;HDR=YES;", u"C:\\a.xls",
                              u"Excel 8.0;HDR=YES;DATABASE=C:\\a.xls"},
                             {"LinkWithoutDatabase", 6, u"Text;", u"", u"Text;"},
                             {"OdbcWithoutPrefix", 4, u"DSN=x;UID=u", u"", u"ODBC;DSN=x;UID=u"},
                             {"OdbcWithPrefix", 4, u"odbc;DSN=x", u"", u"odbc;DSN=x"},
                         }),
                         [](const auto& info) { return info.param.label; });

struct FieldCase {
  std::string label;
  uint8_t jet_type;
  uint16_t length;
  bool unicode;
  uint8_t flags;
  int16_t type;
  int32_t size;
  int32_t attributes;
};

class FieldValuesTest : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldValuesTest, TypeSizeAndAttributes) {
  const FieldCase& c = GetParam();
  EXPECT_EQ(FieldType(c.jet_type), c.type);
  EXPECT_EQ(FieldSize(c.jet_type, c.length, c.unicode), c.size);
  EXPECT_EQ(FieldAttributes(c.flags), c.attributes);
}

INSTANTIATE_TEST_SUITE_P(Columns, FieldValuesTest,
                         testing::ValuesIn(std::vector<FieldCase>{
                             {"BooleanStoredWithoutLength", 0x01, 0, false, 0x03, 1, 1, 33},
                             {"Long", 0x04, 4, true, 0x03, 4, 4, 33},
                             {"AutoNumberLong", 0x04, 4, true, 0x07, 4, 4, 17},
                             {"ReplicationIdIsNoLongAutoNumber", 0x0F, 16, true, 0x43, 15, 16, 33},
                             {"Jet3Text", 0x0A, 50, false, 0x02, 10, 50, 34},
                             {"Jet3TextWithBit40", 0x0A, 5, false, 0x42, 10, 5, 34},
                             {"Jet3DateWithBit40", 0x08, 8, false, 0x43, 8, 8, 33},
                             {"Jet4TextInCharacters", 0x0A, 100, true, 0x02, 10, 50, 34},
                             {"FixedText", 0x0A, 2, true, 0x03, 10, 1, 33},
                             {"Memo", 0x0C, 0, true, 0x02, 12, 0, 34},
                             {"Hyperlink", 0x0C, 0, true, 0x82, 12, 0, 0x8022},
                             {"OleObject", 0x0B, 0, false, 0x02, 11, 0, 34},
                             {"ReplicationColumn", 0x0F, 16, true, 0x13, 15, 16, 0x2021},
                             {"Decimal", 0x10, 17, true, 0x03, 20, 17, 33},
                             {"BigInt", 0x13, 8, true, 0x03, 16, 8, 33},
                             {"ExtendedDateTimeIsNotDecimal", 0x14, 42, true, 0x03, 26, 42, 33},
                             {"Binary", 0x09, 255, true, 0x02, 9, 255, 34},
                             {"UnknownTypeKeepsItsNumber", 0x11, 3992, true, 0x02, 17, 3992, 34},
                         }),
                         [](const auto& info) { return info.param.label; });

struct MultiValuedCase {
  std::string label;  // the type table Access makes for it
  uint8_t value_type;
  int16_t type;
};

class MultiValuedFieldTypeTest : public testing::TestWithParam<MultiValuedCase> {};

TEST_P(MultiValuedFieldTypeTest, FollowsTheTypeOfTheValues) {
  EXPECT_EQ(MultiValuedFieldType(GetParam().value_type), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(ValueTypes, MultiValuedFieldTypeTest,
                         testing::ValuesIn(std::vector<MultiValuedCase>{
                             {"UnsignedByte", 0x02, 102},
                             {"Short", 0x03, 103},
                             {"Long", 0x04, 104},
                             {"IEEESingle", 0x06, 105},
                             {"IEEEDouble", 0x07, 106},
                             {"GUID", 0x0F, 107},
                             {"Decimal", 0x10, 108},
                             {"Text", 0x0A, 109},
                             {"MemoHasNone", 0x0C, 0},
                             {"DateTimeHasNone", 0x08, 0},
                             {"UnknownTypeHasNone", 0xFF, 0},
                         }),
                         [](const auto& info) { return info.param.label; });

struct CalculatedCase {
  std::string label;
  uint8_t result_type;
  int32_t stored_length;
  int32_t size;
};

class CalculatedFieldSizeTest : public testing::TestWithParam<CalculatedCase> {};

TEST_P(CalculatedFieldSizeTest, LeavesOutTheWrapping) {
  EXPECT_EQ(CalculatedFieldSize(GetParam().result_type, GetParam().stored_length, true),
            GetParam().size);
}

// Access stores every fixed-size result in 39 bytes, text in 23 bytes more
// than its characters take, memo with no length.
INSTANTIATE_TEST_SUITE_P(Results, CalculatedFieldSizeTest,
                         testing::ValuesIn(std::vector<CalculatedCase>{
                             {"Text", 0x0A, 509, 243},
                             {"Memo", 0x0C, 0, 0},
                             {"Boolean", 0x01, 39, 1},
                             {"Long", 0x04, 39, 4},
                             {"Currency", 0x05, 39, 8},
                             {"Single", 0x06, 39, 4},
                             {"Double", 0x07, 39, 8},
                             {"DecimalTheWrappedValue", 0x10, 39, 16},
                             {"LengthShorterThanTheWrapping", 0x0A, 10, 0},
                         }),
                         [](const auto& info) { return info.param.label; });

TEST(VersionTextTest, FollowsFormatByte) {
  EXPECT_EQ(VersionText(0), u"3.0");
  EXPECT_EQ(VersionText(1), u"4.0");
  EXPECT_EQ(VersionText(2), u"12.0");
  EXPECT_EQ(VersionText(3), u"14.0");
  EXPECT_EQ(VersionText(5), u"16.0");
}

TEST(QueryReturnsRecordsTest, ActionAndDefinitionQueriesReturnNone) {
  for (int16_t type : {0, 16, 128}) EXPECT_TRUE(QueryReturnsRecords(type, false)) << type;
  for (int16_t type : {32, 48, 64, 80, 96, 144}) {
    EXPECT_FALSE(QueryReturnsRecords(type, true)) << type;
  }
  EXPECT_TRUE(QueryReturnsRecords(112, true));
  EXPECT_FALSE(QueryReturnsRecords(112, false));
}

}  // namespace
}  // namespace jetstruct::dao
