#include "jetwrite/writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "expect_failure.h"
#include "jet/rc4.h"
#include "jetwrite/description.h"

namespace jetstruct::jetwrite {
namespace {

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 0xF]);
  }
  return out;
}

uint32_t Get32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t Get16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// The RC4 stream of `key` over `length` bytes of `data` from `offset`, as
// the reader decrypts a page.
void ApplyRc4(const std::string& key, std::string& data, size_t offset, size_t length) {
  jet::ApplyRc4(std::span(reinterpret_cast<const uint8_t*>(key.data()), key.size()),
                std::span(reinterpret_cast<uint8_t*>(data.data()) + offset, length));
}

Database OneTable(Format format) {
  Database db;
  db.format = format;
  Table t;
  t.name = u"T";
  Column c;
  c.name = u"A";
  c.type = ColumnType::kLong;
  t.columns = {c};
  db.tables = {t};
  return db;
}

// The header page unmasked, as a reader sees it.
std::string UnmaskedHeader(const std::string& file, Format format) {
  std::string page = file.substr(0, format == Format::kJet3 ? 2048 : 4096);
  ApplyRc4(std::string("\xC7\xDA\x39\x6B", 4), page, 0x18, format == Format::kJet3 ? 126 : 128);
  return page;
}

struct HeaderCase {
  std::string name;
  Format format;
  uint16_t code_page;
  uint16_t sort_order;
  std::u16string password;
  std::string password_bytes;  // as stored, after the Jet 4 date mask is undone
};

class HeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, HoldsVersionLocaleAndPassword) {
  const HeaderCase& c = GetParam();
  Database db = OneTable(c.format);
  db.code_page = c.code_page;
  db.sort_order = c.sort_order;
  db.password = c.password;
  db.creation_date = 45383.75;
  const std::string file = WriteDatabase(db);
  const std::string h = UnmaskedHeader(file, c.format);
  const bool jet4 = c.format != Format::kJet3;  // ACE 12 keeps Jet 4's header layout
  const bool ace = c.format == Format::kAce12;
  EXPECT_EQ(h.substr(0, 4), std::string("\x00\x01\x00\x00", 4));
  EXPECT_EQ(h.substr(4, 16), std::string(ace ? "Standard ACE DB\0" : "Standard Jet DB\0", 16));
  EXPECT_EQ(h[0x14], ace ? 2 : jet4 ? 1 : 0);
  EXPECT_EQ(Get16(h, 0x3C), c.code_page);
  EXPECT_EQ(Get16(h, jet4 ? 0x6E : 0x3A), c.sort_order);
  std::string password = h.substr(0x42, jet4 ? 40 : 20);
  if (jet4) {
    double date;
    std::memcpy(&date, h.data() + 0x72, 8);
    EXPECT_EQ(date, 45383.75);
    const uint32_t days = static_cast<uint32_t>(static_cast<int32_t>(date));
    for (size_t i = 0; i < password.size(); ++i)
      password[i] ^= static_cast<char>(days >> (8 * (i % 4)));
  }
  std::string expected = c.password_bytes;
  expected.resize(password.size(), '\0');
  EXPECT_EQ(Hex(password), Hex(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, HeaderTest,
    testing::Values(HeaderCase{"Jet3NoPassword", Format::kJet3, 1252, 1033, u"", ""},
                    HeaderCase{"Jet3Japanese", Format::kJet3, 932, 1041, u"秘密",
                               "\x94\xe9\x96\xa7"},
                    HeaderCase{"Jet4NoPassword", Format::kJet4, 1252, 1033, u"", ""},
                    HeaderCase{"Jet4Password", Format::kJet4, 932, 1041, u"pw秘",
                               std::string("p\0w\0\xd8\x79", 6)},
                    HeaderCase{"Ace12NoPassword", Format::kAce12, 1252, 1033, u"", ""}),
    [](const auto& info) { return info.param.name; });

TEST(PageEncryptionTest, EveryPageButTheHeaderIsKeyedByItsNumber) {
  Database plain = OneTable(Format::kJet4);
  Database encrypted = plain;
  encrypted.page_key = 0x12345678;
  const std::string a = WriteDatabase(plain);
  std::string b = WriteDatabase(encrypted);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(Get32(UnmaskedHeader(b, Format::kJet4), 0x3E), 0x12345678u);
  for (size_t page = 1; page < a.size() / 4096; ++page) {
    std::string key(4, '\0');
    const uint32_t k = 0x12345678u ^ static_cast<uint32_t>(page);
    for (int i = 0; i < 4; ++i) key[i] = static_cast<char>(k >> (8 * i));
    EXPECT_NE(a.substr(page * 4096, 4096), b.substr(page * 4096, 4096)) << page;
    ApplyRc4(key, b, page * 4096, 4096);
    EXPECT_EQ(a.substr(page * 4096, 4096), b.substr(page * 4096, 4096)) << page;
  }
}

TEST(WriterTest, SameDescriptionSameBytes) {
  EXPECT_EQ(WriteDatabase(OneTable(Format::kJet3)), WriteDatabase(OneTable(Format::kJet3)));
}

struct GlobalMapCase {
  std::string name;
  Format format;
  int rows;  // of 255-character text: enough of them push the file past its inline map
  uint8_t map_type;
};

class GlobalMapTest : public testing::TestWithParam<GlobalMapCase> {};

// Row 0 of page 1 marks free pages: exactly those past the end of the file.
TEST_P(GlobalMapTest, MarksOnlyPagesPastTheEndFree) {
  const GlobalMapCase& c = GetParam();
  Database db = OneTable(c.format);
  db.tables[0].columns.push_back({u"S", ColumnType::kText, 255});
  for (int i = 0; i < c.rows; ++i)
    db.tables[0].rows.push_back({int64_t{i}, std::u16string(255, u'x')});
  const std::string file = WriteDatabase(db);
  const size_t ps = c.format == Format::kJet3 ? 2048 : 4096;
  const size_t pages = file.size() / ps;
  const std::string page1 = file.substr(ps, ps);
  const size_t row_count_at = c.format == Format::kJet3 ? 8 : 12;
  ASSERT_GE(Get16(page1, row_count_at), 1);
  const size_t row0 = Get16(page1, row_count_at + 2);
  const std::string map = page1.substr(row0);
  ASSERT_EQ(static_cast<uint8_t>(map[0]), c.map_type);
  auto expect_bits = [&](const std::string& bitmap, size_t first_page) {
    for (size_t bit = 0; bit < bitmap.size() * 8; ++bit) {
      const bool free = (static_cast<uint8_t>(bitmap[bit / 8]) >> (bit % 8)) & 1;
      ASSERT_EQ(free, first_page + bit >= pages) << "page " << first_page + bit;
    }
  };
  if (c.map_type == 0) {
    EXPECT_EQ(Get32(map, 1), 0u);
    expect_bits(map.substr(5), 0);
  } else {
    size_t covered = 0;
    for (size_t i = 0; Get32(map, 1 + 4 * i) != 0; ++i) {
      const std::string map_page = file.substr(Get32(map, 1 + 4 * i) * ps, ps);
      EXPECT_EQ(map_page[0], 0x05);
      expect_bits(map_page.substr(4), i * (ps - 4) * 8);
      covered += (ps - 4) * 8;
    }
    EXPECT_GE(covered, pages);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, GlobalMapTest,
                         testing::Values(GlobalMapCase{"Jet3Inline", Format::kJet3, 10, 0},
                                         GlobalMapCase{"Jet4Inline", Format::kJet4, 10, 0},
                                         GlobalMapCase{"Jet3MapPages", Format::kJet3, 9000, 1},
                                         GlobalMapCase{"Jet4MapPages", Format::kJet4, 5000, 1}),
                         [](const auto& info) { return info.param.name; });

struct RejectCase {
  std::string name;
  void (*spoil)(Database&);
};

class RejectTest : public testing::TestWithParam<RejectCase> {};

TEST_P(RejectTest, RaisesInvalidArgument) {
  Database db = OneTable(Format::kJet3);
  GetParam().spoil(db);
  ExpectFailure([&] { WriteDatabase(db); }, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, RejectTest,
    testing::Values(
        RejectCase{"DecimalInJet3",
                   [](Database& db) { db.tables[0].columns[0].type = ColumnType::kDecimal; }},
        RejectCase{"Jet2EncryptionInJet3", [](Database& db) { db.encrypted = true; }},
        RejectCase{"TextWithoutSize",
                   [](Database& db) { db.tables[0].columns[0].type = ColumnType::kText; }},
        RejectCase{"TextTooLong",
                   [](Database& db) {
                     db.tables[0].columns[0] = {u"A", ColumnType::kText, 2};
                     db.tables[0].rows = {{std::u16string(u"abc")}};
                   }},
        RejectCase{"ValueOfWrongType",
                   [](Database& db) { db.tables[0].rows = {{std::u16string(u"1")}}; }},
        RejectCase{"RowOfWrongWidth",
                   [](Database& db) {
                     db.tables[0].rows = {{int64_t{1}, int64_t{2}}};
                   }},
        RejectCase{"IntegerOutOfRange",
                   [](Database& db) {
                     db.tables[0].columns[0].type = ColumnType::kInteger;
                     db.tables[0].rows = {{int64_t{40000}}};
                   }},
        RejectCase{"IndexOnUnknownColumn",
                   [](Database& db) {
                     db.tables[0].indexes = {{u"I", {{u"B", false}}}};
                   }},
        RejectCase{"DuplicateNamesIgnoringCase",
                   [](Database& db) {
                     db.tables.push_back(db.tables[0]);
                     db.tables[1].name = u"t";
                   }},
        RejectCase{"QueryNamedLikeTable", [](Database& db) { db.queries = {Query{.name = u"T"}}; }},
        RejectCase{"RelationshipToUnknownTable",
                   [](Database& db) {
                     db.relationships = {{u"R", u"T", u"X", {{u"A", u"A"}}}};
                   }},
        RejectCase{"NameTooLong",
                   [](Database& db) { db.tables[0].name = std::u16string(65, u'n'); }},
        RejectCase{"TwoRelationshipsOfOneName",
                   [](Database& db) {
                     db.relationships = {{u"R", u"T", u"T", {{u"A", u"A"}}, false},
                                         {u"r", u"T", u"T", {{u"A", u"A"}}, false}};
                   }},
        RejectCase{"ColumnNumbersNotAPermutation",
                   [](Database& db) {
                     db.tables[0].columns.push_back(db.tables[0].columns[0]);
                     db.tables[0].columns[1].name = u"B";
                     db.tables[0].column_numbers = {1, 1};
                   }},
        RejectCase{"MovedRowThatIsNoRow", [](Database& db) { db.tables[0].moved_rows = {0}; }},
        RejectCase{"NameNotInCodePage", [](Database& db) { db.tables[0].name = u"\U0001F600"; }},
        RejectCase{"PasswordTooLong", [](Database& db) { db.password = std::u16string(21, u'x'); }},
        RejectCase{"PageKeyInAce12",
                   [](Database& db) {
                     db.format = Format::kAce12;
                     db.page_key = 0x1234;
                   }},
        RejectCase{"AutoincrementText",
                   [](Database& db) {
                     db.tables[0].columns[0] = {u"A", ColumnType::kText, 5};
                     db.tables[0].columns[0].autoincrement = true;
                   }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace jetstruct::jetwrite
