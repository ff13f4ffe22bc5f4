// The engine over small database images built in the test (jetwrite/image.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <tuple>

#include <gtest/gtest.h>

#include "expect_failure.h"
#include "jet/database.h"
#include "jet/format.h"
#include "jet/rc4.h"
#include "jetwrite/image.h"
#include "scratch_folder.h"

namespace jetstruct::jet {
namespace {

using jetwrite::Compressed;
using jetwrite::HeaderFields;
using jetwrite::Image;
using jetwrite::LongValueCell;
using jetwrite::LongValueKind;
using jetwrite::NullCell;
using jetwrite::RowCells;
using jetwrite::TableLayout;
using jetwrite::Ucs2;

// Chained long values are written in three pieces.
constexpr size_t kChainPieces = 3;

const std::u16string kName = u"C:\\data\\test.mdb";

std::u16string CorruptText() {
  return u"Can't open database 'C:\\data\\test.mdb'.  It may not be a database that your "
         u"application recognizes, or the file may be corrupt.";
}

std::string Text(bool jet3, std::u16string_view text) {
  if (!jet3) return Ucs2(text);
  std::string bytes;
  for (char16_t c : text) bytes.push_back(static_cast<char>(c));
  return bytes;
}

jetwrite::Format ImageFormat(bool jet3) {
  return jet3 ? jetwrite::Format::kJet3 : jetwrite::Format::kJet4;
}

TableLayout CatalogLayout(bool jet3) { return jetwrite::CatalogLayout(ImageFormat(jet3)); }

HeaderFields Header(bool jet3) {
  HeaderFields layout;
  layout.format = ImageFormat(jet3);
  layout.version = jet3 ? 0 : 1;
  return layout;
}

struct Rc4Case {
  const char* label;
  std::string key;
  std::string plain;
  std::vector<uint8_t> cipher;
};

class Rc4Test : public ::testing::TestWithParam<Rc4Case> {};

TEST_P(Rc4Test, MatchesPublishedKeyStream) {
  const std::string& key = GetParam().key;
  std::vector<uint8_t> text(GetParam().plain.begin(), GetParam().plain.end());
  ApplyRc4(std::span(reinterpret_cast<const uint8_t*>(key.data()), key.size()), text);
  EXPECT_EQ(text, GetParam().cipher);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, Rc4Test,
    ::testing::Values(
        Rc4Case{"Key", "Key", "Plaintext", {0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3}},
        Rc4Case{"Wiki", "Wiki", "pedia", {0x10, 0x21, 0xBF, 0x04, 0x20}},
        Rc4Case{"Secret", "Secret", "Attack at dawn",
                {0x45, 0xA0, 0x1F, 0x64, 0x5F, 0xC3, 0x5B, 0x38, 0x35, 0x52, 0x54, 0x4B, 0x9B, 0xF5}},
        // The header mask: the key stream of C7 DA 39 6B over zeros.
        Rc4Case{"HeaderMask", std::string("\xC7\xDA\x39\x6B", 4), std::string(8, '\0'),
                {0xB5, 0x6F, 0x03, 0x62, 0x61, 0x08, 0xC2, 0x55}}),
    [](const auto& info) { return info.param.label; });

// --- The header page ---------------------------------------------------------

struct HeaderCase {
  const char* label;
  std::function<void(HeaderFields&)> change;
  std::optional<base::FailureKind> failure;  // none: opens
  Format format = Format::kJet3;
};

class HeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, OpensOrFails) {
  HeaderFields layout = Header(false);
  GetParam().change(layout);
  const bool jet3 = layout.format == jetwrite::Format::kJet3;
  Image image(layout);
  image.AddTable(CatalogLayout(jet3));
  std::string bytes = image.Bytes();
  if (!GetParam().failure) {
    Database db = Database::FromBytes(bytes, kName);
    EXPECT_EQ(db.header().format, GetParam().format);
    EXPECT_EQ(db.header().version_byte, layout.version);
    EXPECT_EQ(db.header().code_page, layout.code_page);
    EXPECT_EQ(db.header().sort_order, layout.sort_order);
    EXPECT_EQ(db.header().sort_order_version, jet3 ? 0 : layout.sort_order_version);
    EXPECT_EQ(db.header().page_key, layout.page_key);
    EXPECT_EQ(db.header().creation_date, jet3 ? 0.0 : layout.creation_date);
    EXPECT_FALSE(db.header().password_set);
  } else {
    ExpectFailure([&] { Database::FromBytes(bytes, kName); }, *GetParam().failure, kName);
  }
}

const std::string kAceSignature("Standard ACE DB\0", 16);

INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderTest,
    ::testing::Values(HeaderCase{"Jet3",
                                 [](HeaderFields& h) {
                                   h = Header(true);
                                   h.code_page = 1250;
                                   h.sort_order = 1045;
                                 },
                                 std::nullopt, Format::kJet3},
                      HeaderCase{"Jet4",
                                 [](HeaderFields& h) {
                                   h.sort_order = 1041;
                                   h.sort_order_version = 1;
                                 },
                                 std::nullopt, Format::kJet4},
                      HeaderCase{"Ace2010",
                                 [](HeaderFields& h) {
                                   h.signature = kAceSignature;
                                   h.version = 3;
                                 },
                                 std::nullopt, Format::kAce},
                      HeaderCase{"Workgroup",
                                 [](HeaderFields& h) {
                                   h = Header(true);
                                   h.signature = std::string("Jet System DB  \0", 16);
                                 },
                                 std::nullopt, Format::kJet3},
                      HeaderCase{"EncryptedJet4", [](HeaderFields& h) { h.page_key = 0x12345678; },
                                 std::nullopt, Format::kJet4},
                      HeaderCase{"MsisamSignature",
                                 [](HeaderFields& h) {
                                   h.signature = std::string("MSISAM Database\0", 16);
                                 },
                                 base::FailureKind::kUnrecognizedFormat},
                      HeaderCase{"UnknownVersion",
                                 [](HeaderFields& h) {
                                   h.signature = kAceSignature;
                                   h.version = 7;
                                 },
                                 base::FailureKind::kUnrecognizedFormat},
                      HeaderCase{"AceVersionUnderJetName", [](HeaderFields& h) { h.version = 2; },
                                 base::FailureKind::kUnrecognizedFormat},
                      HeaderCase{"Jet3Password",
                                 [](HeaderFields& h) {
                                   h = Header(true);
                                   h.password = "secret";
                                 },
                                 base::FailureKind::kInvalidPassword},
                      HeaderCase{"Jet4Password",
                                 [](HeaderFields& h) { h.password = std::string("s\0e\0c\0", 6); },
                                 base::FailureKind::kInvalidPassword},
                      HeaderCase{"AcePassword",
                                 [](HeaderFields& h) {
                                   h.signature = kAceSignature;
                                   h.version = 3;
                                   h.password = "p";
                                 },
                                 base::FailureKind::kInvalidPassword},
                      HeaderCase{"AceEncryptedWithoutPassword",
                                 [](HeaderFields& h) {
                                   h.signature = kAceSignature;
                                   h.version = 3;
                                   h.page_key = 1;
                                 },
                                 base::FailureKind::kCannotDecrypt}),
    [](const auto& info) { return info.param.label; });

// The length of an Office encryption description (0x299) is a field of
// ACE headers alone: an ACE file with one is encrypted under a password,
// and the same bytes in a Jet 4 header are no field at all.
struct EncryptionDescriptionCase {
  const char* label;
  std::string signature;
  uint8_t version;
  std::optional<base::FailureKind> failure;  // none: opens
};

class EncryptionDescriptionTest : public ::testing::TestWithParam<EncryptionDescriptionCase> {};

TEST_P(EncryptionDescriptionTest, OnlyAceReadsIt) {
  HeaderFields layout = Header(false);
  layout.signature = GetParam().signature;
  layout.version = GetParam().version;
  Image image(layout);
  image.AddTable(CatalogLayout(false));
  std::string bytes = image.Bytes();  // the header page is made here
  bytes[0x299] = 0x20;
  if (!GetParam().failure) {
    EXPECT_EQ(Database::FromBytes(bytes, kName).header().format, Format::kJet4);
  } else {
    ExpectFailure([&] { Database::FromBytes(bytes, kName); }, *GetParam().failure, kName);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, EncryptionDescriptionTest,
    ::testing::Values(
        EncryptionDescriptionCase{"Ace", kAceSignature, 3, base::FailureKind::kCannotDecrypt},
        EncryptionDescriptionCase{"Jet4", std::string("Standard Jet DB\0", 16), 1, std::nullopt}),
    [](const auto& info) { return info.param.label; });

TEST(HeaderBytesTest, TooShortToBeAJetFile) {
  ExpectFailure([] { Database::FromBytes(std::string(100, '\0'), kName); }, 3343,
                u"Unrecognized database format 'C:\\data\\test.mdb'.");
}

TEST(HeaderBytesTest, HeaderPageCutShortIsCorrupt) {
  Image image(Header(false));
  ExpectFailure([&] { Database::FromBytes(image.Bytes().substr(0, 1000), kName); }, 3049,
                CorruptText());
}

// An Access 1.x / 2.0 header page (format.h): page type 1, "Rich" and the
// version byte, language id 0x0409, code page 1252, the database key.
std::string Jet2HeaderPage(uint8_t version, uint32_t database_key = 0) {
  std::string page(kJet2PageSize, '\0');
  page[0] = static_cast<char>(kJet2HeaderPage);
  page.replace(kJet2MarkOffset, 4, kJet2Mark);
  page[kJet2VersionOffset] = static_cast<char>(version);
  page.replace(kJet2LanguageIdOffset, 4, "\x09\x04\xE4\x04", 4);
  for (size_t i = 0; i < 4; ++i) page[kJet2DatabaseKeyOffset + i] = static_cast<char>(database_key >> (8 * i));
  return page;
}

// How a header page is stored: as it is; encrypted; or as the real
// encrypted files begin (kJet2EncryptedStart) with the rest not encrypted.
enum class Jet2Stored { kPlain, kEncrypted, kEncryptedStartOnly };

std::string Stored(std::string page, Jet2Stored stored) {
  auto bytes = std::span(reinterpret_cast<uint8_t*>(page.data()), page.size());
  if (stored == Jet2Stored::kEncrypted) ApplyRc4(kJet2EncryptionKey, bytes.first(kJet2EncryptedHeaderLength));
  if (stored == Jet2Stored::kEncryptedStartOnly) ApplyRc4(kJet2EncryptionKey, bytes.first(4));
  return page;
}

TEST(Jet2HeaderBytesTest, EncryptedStartIsThePageTypeEncrypted) {
  EXPECT_EQ(Stored(Jet2HeaderPage(kJet2Version20), Jet2Stored::kEncrypted).substr(0, 4),
            std::string(reinterpret_cast<const char*>(kJet2EncryptedStart), 4));
}

struct Jet2HeaderCase {
  const char* label;
  uint8_t version;
  Jet2Stored stored;
  std::optional<int32_t> failure;  // none: opens
};

class Jet2HeaderTest : public ::testing::TestWithParam<Jet2HeaderCase> {};

TEST_P(Jet2HeaderTest, OpensOrFails) {
  const Jet2HeaderCase& c = GetParam();
  constexpr uint32_t kDatabaseKey = 0x2468ACE0;
  const std::string bytes =
      Stored(Jet2HeaderPage(c.version, kDatabaseKey), c.stored) + std::string(kJet2PageSize, '\0');
  if (c.failure) {
    ExpectFailure([&] { Database::FromBytes(bytes, kName); }, *c.failure);
    return;
  }
  Database db = Database::FromBytes(bytes, kName);
  const bool encrypted = c.stored == Jet2Stored::kEncrypted;
  EXPECT_EQ(db.header().format, Format::kJet2);
  EXPECT_EQ(db.header().version_byte, c.version);
  EXPECT_EQ(db.header().sort_order, 0x0409);
  EXPECT_EQ(db.header().code_page, 1252);
  EXPECT_EQ(db.header().encrypted, encrypted);
  EXPECT_EQ(db.header().page_key, encrypted ? kJet2EncryptionKey ^ kDatabaseKey : 0u);
  // Opening reads the header page alone: MSysObjects' header page (3) is
  // past this file's end.
  ExpectFailure([&] { db.ReadCatalog(); }, 3049, CorruptText());
}

INSTANTIATE_TEST_SUITE_P(
    Headers, Jet2HeaderTest,
    ::testing::Values(Jet2HeaderCase{"Access10", kJet2Version10, Jet2Stored::kPlain, std::nullopt},
                      Jet2HeaderCase{"Access11", kJet2Version11, Jet2Stored::kPlain, std::nullopt},
                      Jet2HeaderCase{"Access20", kJet2Version20, Jet2Stored::kPlain, std::nullopt},
                      Jet2HeaderCase{"EncryptedAccess10", kJet2Version10, Jet2Stored::kEncrypted, std::nullopt},
                      Jet2HeaderCase{"EncryptedAccess20", kJet2Version20, Jet2Stored::kEncrypted, std::nullopt},
                      Jet2HeaderCase{"EncryptedNotDecrypting", kJet2Version20, Jet2Stored::kEncryptedStartOnly, 3161},
                      Jet2HeaderCase{"UnknownVersion", 0x0A, Jet2Stored::kPlain, 3343},
                      Jet2HeaderCase{"EncryptedUnknownVersion", 0x0A, Jet2Stored::kEncrypted, 3343}),
    [](const auto& info) { return info.param.label; });

TEST(Jet2HeaderBytesTest, EncryptedHeaderCutShortIsCorrupt) {
  const std::string bytes = Stored(Jet2HeaderPage(kJet2Version20), Jet2Stored::kEncrypted);
  ExpectFailure([&] { Database::FromBytes(bytes.substr(0, kJet2DatabaseKeyOffset + 2), kName); }, 3049,
                CorruptText());
}

TEST(Jet2HeaderBytesTest, WithoutItsMarkNoJetFile) {
  std::string bytes = Jet2HeaderPage(kJet2Version20) + std::string(kJet2PageSize, '\0');
  bytes[kJet2MarkOffset] = 'r';
  ExpectFailure([&] { Database::FromBytes(bytes, kName); }, 3343);
}

// --- Opening files ------------------------------------------------------------

class OpenTest : public ::testing::Test {
 protected:
  std::string Path(const char* leaf) const { return scratch_.File(leaf); }
  // Reachable by the user RunUnprivileged runs as.
  const testing_support::ScratchFolder scratch_{"jetstruct-test",
                                                testing_support::ScratchFolder::Reach::kEveryone};
  const std::filesystem::path& folder_ = scratch_.path();
};

TEST_F(OpenTest, ReadsAFile) {
  Image image(Header(false));
  image.AddTable(CatalogLayout(false));
  std::ofstream(Path("db.mdb"), std::ios::binary) << image.Bytes();
  EXPECT_EQ(Database::Open(Path("db.mdb"), kName).header().format, Format::kJet4);
}

struct OpenCase {
  const char* label;
  const char* leaf;
  int32_t number;
  std::u16string text;
};

class OpenFailureTest : public OpenTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenFailureTest, RaisesJetNumber) {
  std::filesystem::create_directories(folder_ / "folder");
  ::mkfifo(Path("fifo").c_str(), 0600);
  std::ofstream(Path("empty.mdb"), std::ios::binary);
  ExpectFailure([&] { Database::Open(Path(GetParam().leaf), kName); }, GetParam().number,
                GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpenFailureTest,
    ::testing::Values(
        OpenCase{"NoSuchFile", "missing.mdb", 3024, u"Couldn't find file 'C:\\data\\test.mdb'."},
        OpenCase{"NoSuchFolder", "nofolder/x.mdb", 3044, u"'C:\\data\\test.mdb' isn't a valid path."},
        OpenCase{"FileAsFolder", "empty.mdb/x.mdb", 3044, u"'C:\\data\\test.mdb' isn't a valid path."},
        OpenCase{"AFolder", "folder", 3051, u"Couldn't open file 'C:\\data\\test.mdb'."},
        OpenCase{"AFifo", "fifo", 3051, u"Couldn't open file 'C:\\data\\test.mdb'."},
        OpenCase{"EmptyFile", "empty.mdb", 3343, u"Unrecognized database format 'C:\\data\\test.mdb'."}),
    [](const auto& info) { return info.param.label; });

TEST_F(OpenTest, UnreadableFile) {
  std::ofstream(Path("locked.mdb"), std::ios::binary) << "x";
  ::chmod(Path("locked.mdb").c_str(), 0);
  // As a user the permissions bind (root reads every file).
  const std::string seen = testing_support::RunUnprivileged(folder_, [&]() -> std::string {
    try {
      Database::Open(Path("locked.mdb"), kName);
      return "opened";
    } catch (const base::Failure& failure) {
      return std::to_string(failure.number()) + " " +
             std::string(failure.description().begin(), failure.description().end());
    }
  });
  EXPECT_EQ(seen, "3051 Couldn't open file 'C:\\data\\test.mdb'.");
}

// --- The catalog and rows --------------------------------------------------

struct Variant {
  const char* label;
  bool jet3;
  uint32_t page_key;
};

class CatalogTest : public ::testing::TestWithParam<Variant> {
 protected:
  HeaderFields Layout() const {
    HeaderFields layout = Header(GetParam().jet3);
    layout.page_key = GetParam().page_key;
    return layout;
  }
  bool jet3() const { return GetParam().jet3; }
};

std::string LongText(bool jet3, size_t length) {
  std::u16string text;
  for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char16_t>(u'a' + i % 26));
  return Text(jet3, text);
}

TEST_P(CatalogTest, ReadsEveryColumnOfLiveRows) {
  Image image(Layout());
  uint32_t catalog = image.AddTable(CatalogLayout(jet3()));
  const std::string prop_bytes = std::string(3000, '\x7F') + "end";
  image.AddRows(catalog,
                {
                    RowCells{int64_t{0x0F000001}, int64_t{0x0F000000}, Text(jet3(), u"Tables"), int64_t{3},
                             38000.25, 38001.5, int64_t{INT32_MIN}, NullCell{}, NullCell{}, NullCell{},
                             NullCell{}},
                    RowCells{int64_t{2}, int64_t{1}, Text(jet3(), u"Deleted"), int64_t{1}, NullCell{},
                             NullCell{}, int64_t{0}, NullCell{}, NullCell{}, NullCell{}, NullCell{}},
                    RowCells{int64_t{0x05000123}, int64_t{0x0F000001}, Text(jet3(), u"Linked"), int64_t{6},
                             0.1 + 0.2, -1.75, int64_t{0x00200000},
                             LongValueCell{Text(jet3(), u"C:\\back.mdb"), LongValueKind::kInRow},
                             LongValueCell{LongText(jet3(), 900), LongValueKind::kOneRow},
                             Text(jet3(), u"Remote"),
                             LongValueCell{prop_bytes, LongValueKind::kChain, kChainPieces}},
                    RowCells{int64_t{-2147483640}, int64_t{0x0F000003}, Text(jet3(), u"Moved"), int64_t{8},
                             NullCell{}, NullCell{}, int64_t{0}, NullCell{},
                             LongValueCell{LongText(jet3(), 5000), LongValueKind::kChain, kChainPieces}, NullCell{}, NullCell{}},
                },
                {false, true, false, false}, {false, false, false, true});
  Database db = Database::FromBytes(image.Bytes(), kName);
  std::vector<CatalogEntry> entries = db.ReadCatalog();
  ASSERT_EQ(entries.size(), 3u);

  EXPECT_EQ(entries[0].id, 0x0F000001);
  EXPECT_EQ(entries[0].parent_id, 0x0F000000);
  EXPECT_EQ(entries[0].name, u"Tables");
  EXPECT_EQ(entries[0].type, 3);
  EXPECT_EQ(entries[0].flags, INT32_MIN);
  EXPECT_EQ(entries[0].date_create, 38000.25);
  EXPECT_EQ(entries[0].date_update, 38001.5);
  EXPECT_EQ(entries[0].database, u"");
  EXPECT_TRUE(entries[0].lv_prop.empty());

  EXPECT_EQ(entries[1].tdef_page(), 0x123u);
  EXPECT_EQ(entries[1].name, u"Linked");
  EXPECT_EQ(entries[1].date_create, 0.1 + 0.2);  // bit for bit
  EXPECT_EQ(entries[1].date_update, -1.75);
  EXPECT_EQ(entries[1].database, u"C:\\back.mdb");
  EXPECT_EQ(entries[1].connect.size(), 900u);
  EXPECT_EQ(entries[1].connect.substr(0, 3), u"abc");
  EXPECT_EQ(entries[1].foreign_name, u"Remote");
  EXPECT_EQ(entries[1].lv_prop, prop_bytes);

  EXPECT_EQ(entries[2].id, -2147483640);
  EXPECT_EQ(entries[2].name, u"Moved");
  EXPECT_EQ(entries[2].date_create, std::nullopt);
  EXPECT_EQ(entries[2].connect.size(), 5000u);
  EXPECT_EQ(entries[2].connect.substr(4990), u"yzabcdefgh");  // 4990 % 26 = 24
}

// MSysObjects' definition, kept from the catalog's read, is what reading it
// without the catalog decodes.
TEST_P(CatalogTest, CatalogDefinitionKeptIsTheOneDecoded) {
  Image image(Layout());
  const uint32_t catalog = image.AddTable(CatalogLayout(jet3()));
  image.AddRows(catalog, {RowCells{int64_t{1}, int64_t{0}, Text(jet3(), u"Tables"), int64_t{3}}});
  const auto summary = [](const TableDefinition& d) {
    std::vector<std::tuple<std::u16string, uint8_t, uint16_t, uint16_t, uint16_t>> columns;
    for (const Column& c : d.columns) {
      columns.emplace_back(c.name, c.type, c.number, c.fixed_offset, c.length);
    }
    return std::make_tuple(d.page, d.row_count, d.usage_map, d.variable_columns, columns,
                           d.real_indexes.size(), d.logical_indexes.size());
  };
  const TableDefinition decoded =
      Database::FromBytes(image.Bytes(), kName).ReadTableDefinition(catalog);
  Database db = Database::FromBytes(image.Bytes(), kName);
  ASSERT_EQ(db.ReadCatalog().size(), 1u);
  EXPECT_EQ(summary(db.ReadTableDefinition(catalog)), summary(decoded));
  EXPECT_EQ(db.ReadCatalog().size(), 1u);  // read again from the kept definition
}

TEST_P(CatalogTest, IndirectUsageMapFindsTheSamePages) {
  Image image(Layout());
  uint32_t catalog = image.AddTable(CatalogLayout(jet3()));
  std::vector<RowCells> rows;
  for (int i = 0; i < 60; ++i) {
    rows.push_back({int64_t{i}, int64_t{0}, LongText(jet3(), 100), int64_t{1}, NullCell{}, NullCell{},
                    int64_t{0}, NullCell{}, NullCell{}, NullCell{}, NullCell{}});
  }
  image.AddRows(catalog, rows);
  image.UseIndirectMap(catalog);
  std::vector<CatalogEntry> entries = Database::FromBytes(image.Bytes(), kName).ReadCatalog();
  ASSERT_EQ(entries.size(), 60u);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(entries[i].id, i);
}

TEST_P(CatalogTest, RowsOfTheTypesAskedForAlone) {
  Image image(Layout());
  uint32_t catalog = image.AddTable(CatalogLayout(jet3()));
  const std::string prop_bytes = LongText(jet3(), 700);
  auto row = [&](int64_t id, std::u16string_view name, int64_t type) {
    return RowCells{id, int64_t{0x0F000001}, Text(jet3(), name), type, 1.5, 2.5, int64_t{0},
                    NullCell{}, NullCell{}, NullCell{}, LongValueCell{prop_bytes, LongValueKind::kChain, kChainPieces}};
  };
  image.AddRows(catalog, {row(1, u"Form", -32768), row(2, u"Table", 1), row(3, u"Query", 5),
                          row(4, u"Relation", 8), row(5, u"Other table", 1)});
  Database db = Database::FromBytes(image.Bytes(), kName);
  const std::vector<CatalogEntry> all = db.ReadCatalog();
  ASSERT_EQ(all.size(), 5u);
  const int16_t types[] = {5, 1};
  const std::vector<CatalogEntry> some = db.ReadCatalog(types);
  ASSERT_EQ(some.size(), 3u);
  // The rows kept read as they do in the whole catalog, in stored order.
  for (size_t i = 0; i < some.size(); ++i) {
    const CatalogEntry& whole = all[std::vector<size_t>{1, 2, 4}[i]];
    EXPECT_EQ(some[i].id, whole.id);
    EXPECT_EQ(some[i].parent_id, whole.parent_id);
    EXPECT_EQ(some[i].name, whole.name);
    EXPECT_EQ(some[i].type, whole.type);
    EXPECT_EQ(some[i].flags, whole.flags);
    EXPECT_EQ(some[i].date_create, whole.date_create);
    EXPECT_EQ(some[i].date_update, whole.date_update);
    EXPECT_EQ(some[i].connect, whole.connect);
    EXPECT_EQ(some[i].lv_prop, prop_bytes);
  }
  EXPECT_EQ(some[0].name, u"Table");
  EXPECT_EQ(some[1].name, u"Query");
  EXPECT_EQ(some[2].name, u"Other table");
}

// A catalog column of a type its values cannot be read as is damage.
TEST_P(CatalogTest, ColumnOfTheWrongTypeIsCorrupt) {
  Image image(Layout());
  TableLayout layout = CatalogLayout(jet3());
  layout.columns[3].type = 0x0A;  // Type as Text
  layout.columns[3].length = 20;
  uint32_t catalog = image.AddTable(layout);
  image.AddRows(catalog, {RowCells{int64_t{1}, int64_t{0}, Text(jet3(), u"T"), Text(jet3(), u"1"),
                                   NullCell{}, NullCell{}, int64_t{0}, NullCell{}, NullCell{},
                                   NullCell{}, NullCell{}}});
  Database db = Database::FromBytes(image.Bytes(), kName);
  ExpectFailure([&] { db.ReadCatalog(); }, 3049, CorruptText());
}

INSTANTIATE_TEST_SUITE_P(Formats, CatalogTest,
                         ::testing::Values(Variant{"Jet3", true, 0}, Variant{"Jet4", false, 0},
                                           Variant{"Jet3Encrypted", true, 0xA7E0C0FE},
                                           Variant{"Jet4Encrypted", false, 0x1234ABCD}),
                         [](const auto& info) { return info.param.label; });

// --- Row layouts -----------------------------------------------------------

class RowTest : public ::testing::TestWithParam<Variant> {};

TEST_P(RowTest, TypedValuesNullsAndColumnsAddedLater) {
  bool jet3 = GetParam().jet3;
  Image image(Header(jet3));
  image.AddTable(CatalogLayout(jet3));
  TableLayout layout;
  layout.columns = {{u"Flag", 0x01, 1},      {u"B", 0x02, 1},        {u"I", 0x03, 2},
                  {u"L", 0x04, 4},         {u"Money", 0x05, 8},    {u"S", 0x06, 4},
                  {u"D", 0x07, 8},         {u"Text", 0x0A, 100},   {u"Bin", 0x09, 10},
                  {u"VarLong", 0x04, 4, 0x02, true}, {u"Later", 0x0A, 100}};
  uint32_t table = image.AddTable(layout);
  image.AddRows(table, {
      RowCells{true, int64_t{200}, int64_t{-2}, int64_t{-70000}, int64_t{123456789}, 1.5, -2.25,
               Text(jet3, u"x"), std::string("\x00\x01\xFF", 3), int64_t{77}, Text(jet3, u"new")},
      RowCells{false, NullCell{}, NullCell{}, NullCell{}, NullCell{}, NullCell{}, NullCell{},
               NullCell{}, NullCell{}, NullCell{}},  // written before "Later" was added
  });
  Database db = Database::FromBytes(image.Bytes(), kName);
  TableDefinition definition = db.ReadTableDefinition(table);
  std::vector<std::u16string_view> names = {u"flag", u"B", u"I", u"L", u"Money", u"S", u"D",
                                            u"Text", u"Bin", u"VarLong", u"Later", u"Absent"};
  std::vector<Row> rows = db.ReadRows(definition, names);
  ASSERT_EQ(rows.size(), 2u);
  std::vector<Value> expected = {true, int32_t{200}, int32_t{-2}, int32_t{-70000},
                                 CurrencyValue{123456789}, 1.5f, -2.25, std::u16string(u"x"),
                                 Bytes("\x00\x01\xFF", 3), int32_t{77}, std::u16string(u"new"),
                                 Null{}};
  EXPECT_EQ(rows[0].values, expected);
  std::vector<Value> nulls(names.size(), Value{Null{}});
  nulls[0] = false;
  EXPECT_EQ(rows[1].values, nulls);
}

TEST_P(RowTest, VariableDataPastTheFirst256Bytes) {
  bool jet3 = GetParam().jet3;
  Image image(Header(jet3));
  image.AddTable(CatalogLayout(jet3));
  TableLayout layout;
  std::vector<std::u16string_view> names;
  RowCells cells;
  static const std::u16string kNames[] = {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H"};
  for (const std::u16string& name : kNames) {
    layout.columns.push_back({name, 0x0A, 255});
    names.push_back(name);
    cells.push_back(Text(jet3, std::u16string(100, name[0])));
  }
  uint32_t table = image.AddTable(layout);
  image.AddRows(table, {cells});
  Database db = Database::FromBytes(image.Bytes(), kName);
  std::vector<Row> rows = db.ReadRows(db.ReadTableDefinition(table), names);
  ASSERT_EQ(rows.size(), 1u);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(rows[0].values[i], Value(std::u16string(100, kNames[i][0]))) << i;
  }
}

// The visitor's typed reads give what ReadRows collects, value for value,
// and nothing for Null or a value of another kind.
TEST_P(RowTest, VisitorReadsAgreeWithCollectedRows) {
  bool jet3 = GetParam().jet3;
  Image image(Header(jet3));
  image.AddTable(CatalogLayout(jet3));
  TableLayout layout;
  layout.columns = {{u"Flag", 0x01, 1},  {u"B", 0x02, 1},      {u"I", 0x03, 2},
                    {u"L", 0x04, 4},     {u"D", 0x07, 8},      {u"When", 0x08, 8},
                    {u"Text", 0x0A, 100}, {u"Bin", 0x09, 10},  {u"Memo", 0x0C, 0},
                    {u"Ole", 0x0B, 0}};
  uint32_t table = image.AddTable(layout);
  image.AddRows(table, {
      RowCells{true, int64_t{200}, int64_t{-2}, int64_t{-70000}, -2.25, 38000.5, Text(jet3, u"x"),
               std::string("\x00\x01\xFF", 3), LongValueCell{LongText(jet3, 900), LongValueKind::kChain, kChainPieces},
               LongValueCell{std::string(300, 'o'), LongValueKind::kOneRow}},
      RowCells{false, NullCell{}, NullCell{}, NullCell{}, NullCell{}, NullCell{}, NullCell{},
               NullCell{}, NullCell{}, NullCell{}},
      RowCells{false, int64_t{0}, int64_t{7}, int64_t{1}, 0.0, 0.0, Text(jet3, u"a longer text"),
               std::string(), LongValueCell{Text(jet3, u"short"), LongValueKind::kInRow},
               LongValueCell{std::string("\x02", 1), LongValueKind::kInRow}},
  });
  Database db = Database::FromBytes(image.Bytes(), kName);
  TableDefinition definition = db.ReadTableDefinition(table);
  const std::vector<std::u16string_view> names = {u"Flag", u"B",   u"I",    u"L",   u"D",
                                                  u"When", u"Text", u"Bin", u"Memo", u"Ole",
                                                  u"Absent"};
  const std::vector<Row> rows = db.ReadRows(definition, names);
  ASSERT_EQ(rows.size(), 3u);
  size_t visited = 0;
  db.VisitRows(definition, names, [&](const RowView& row) {
    ASSERT_LT(visited, rows.size());
    const std::vector<Value>& collected = rows[visited].values;
    for (size_t k = 0; k < names.size(); ++k) {
      SCOPED_TRACE(::testing::Message() << "row " << visited << ", column " << k);
      const Value& value = collected[k];
      EXPECT_EQ(row.Get(k), value);
      std::optional<int32_t> integer;
      if (const auto* number = std::get_if<int32_t>(&value)) integer = *number;
      if (const auto* truth = std::get_if<bool>(&value)) integer = *truth ? 1 : 0;
      EXPECT_EQ(row.Integer(k), integer);
      const auto* date = std::get_if<DateValue>(&value);
      EXPECT_EQ(row.Date(k), date ? std::optional<double>(date->days) : std::nullopt);
      std::u16string text = u"untouched";
      const auto* stored_text = std::get_if<std::u16string>(&value);
      EXPECT_EQ(row.TextInto(k, text), stored_text != nullptr);
      EXPECT_EQ(text, stored_text ? *stored_text : u"untouched");
      Bytes bytes = "untouched";
      const auto* stored_bytes = std::get_if<Bytes>(&value);
      EXPECT_EQ(row.BytesInto(k, bytes), stored_bytes != nullptr);
      EXPECT_EQ(bytes, stored_bytes ? *stored_bytes : "untouched");
      const std::optional<std::span<const uint8_t>> in_row = row.InRowBytes(k);
      ASSERT_EQ(in_row.has_value(), stored_bytes != nullptr && row.Type(k) != kTypeOle);
      if (in_row) {
        EXPECT_EQ(std::string(in_row->begin(), in_row->end()), *stored_bytes);
      }
    }
    EXPECT_EQ(row.Type(0), kTypeBoolean);
    EXPECT_EQ(row.Type(names.size() - 1), 0);
    ++visited;
  });
  EXPECT_EQ(visited, rows.size());
  // The long values were read in full, not cut at a page.
  EXPECT_EQ(std::get<std::u16string>(rows[0].values[8]).size(), 900u);
  EXPECT_EQ(std::get<Bytes>(rows[0].values[9]), std::string(300, 'o'));
}

INSTANTIATE_TEST_SUITE_P(Formats, RowTest,
                         ::testing::Values(Variant{"Jet3", true, 0}, Variant{"Jet4", false, 0}),
                         [](const auto& info) { return info.param.label; });

struct TextCase {
  const char* label;
  bool jet3;
  uint16_t code_page;
  std::string stored;
  std::u16string text;
  uint16_t sort_order = 1033;
};

class TextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextTest, DecodesStoredNames) {
  HeaderFields header = Header(GetParam().jet3);
  header.code_page = GetParam().code_page;
  header.sort_order = GetParam().sort_order;
  Image image(header);
  uint32_t catalog = image.AddTable(CatalogLayout(GetParam().jet3));
  image.AddRows(catalog, {RowCells{int64_t{1}, int64_t{0}, GetParam().stored, int64_t{1}}});
  EXPECT_EQ(Database::FromBytes(image.Bytes(), kName).ReadCatalog().at(0).name, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, TextTest,
    ::testing::Values(
        TextCase{"Ucs2", false, 1252, Ucs2(u"社員 Ω"), u"社員 Ω"},
        TextCase{"Compressed", false, 1252, Compressed(u"Ordér"), u"Ordér"},
        TextCase{"CompressedThenUcs2", false, 1252,
                 std::string("\xFF\xFE" "ab\0\x3E\x79\xE1\x54\0c", 11), u"ab社員c"},
        TextCase{"Cp1252", true, 1252, "\x80 caf\xE9 \x9F", u"€ café Ÿ"},
        TextCase{"Cp932", true, 932, "\x8E\xD0\x88\xF5\xB1\xB2", u"社員ｱｲ"},
        TextCase{"Cp1250", true, 1250, "\x8A\xE8", u"Šč"},
        // "Customers" in every other code page a Jet 3 header names, each
        // by its own table: no converter is opened for them.
        TextCase{"Cp874", true, 874, "\xB5\xD2\xC3\xD2\xA7", u"ตาราง"},
        TextCase{"Cp936", true, 936, "\xBF\xCD\xBB\xA7", u"客户"},
        TextCase{"Cp949", true, 949, "\xB0\xED\xB0\xB4", u"고객"},
        TextCase{"Cp950", true, 950, "\xAB\xC8\xA4\xE1", u"客戶"},
        TextCase{"Cp1250Name", true, 1250, "Z\xE1kazn\xED" "ci", u"Zákazníci"},
        TextCase{"Cp1251", true, 1251, "\xCA\xEB\xE8\xE5\xED\xF2\xFB", u"Клиенты"},
        TextCase{"Cp1253", true, 1253, "\xD0\xE5\xEB\xDC\xF4\xE5\xF2", u"Πελάτες"},
        TextCase{"Cp1254", true, 1254, "M\xFC\xFE" "teriler", u"Müşteriler"},
        TextCase{"Cp1255", true, 1255, "\xEC\xF7\xE5\xE7\xE5\xFA", u"לקוחות"},
        TextCase{"Cp1256", true, 1256, "\xC7\xE1\xDA\xE3\xE1\xC7\xC1", u"العملاء"},
        TextCase{"Cp1257", true, 1257, "Klient\xF8", u"Klientų"},
        TextCase{"Cp1258", true, 1258, "Kh\xE1" "ch h\xE0ng", u"Khách hàng"},
        // Bytes the code page does not assign (0xAA in 1253), or a lead byte
        // that ends the text, read the whole text as code page 1252.
        TextCase{"UnassignedByteAsCp1252", true, 1253, "\xD0\xAA", u"Ðª"},
        TextCase{"LeadByteAtTheEndAsCp1252", true, 936, "\xBF\xCD\xBB", u"¿Í»"},
        TextCase{"CodePageWithoutTableAsCp1252", true, 437, "\x82", u"‚"},
        // A text of ASCII alone reads as it stands, whatever its length; a
        // byte past ASCII anywhere in it sends the whole text to its code
        // page.
        TextCase{"AsciiOfTwentySevenBytes", true, 1252, "Order Details Extended, 2 Q",
                 u"Order Details Extended, 2 Q"},
        TextCase{"AsciiOfSixteenBytes", true, 1252, "Products Summary", u"Products Summary"},
        TextCase{"Cp1252InEightBytes", true, 1252, "Caf\xE9 Bar", u"Café Bar"},
        TextCase{"AsciiOfFiveBytes", true, 1252, "Table", u"Table"},
        TextCase{"Cp1252AtTheEndOfAShortText", true, 1252, "Cost\x80", u"Cost€"},
        TextCase{"AsciiOfThreeBytes", true, 1252, "Qty", u"Qty"},
        TextCase{"Cp1252NearTheStart", true, 1252, "Caf\xE9 Orders by Quarter",
                 u"Café Orders by Quarter"},
        TextCase{"Cp1252InTheMiddle", true, 1252, "Sales by Category \x80 Euro",
                 u"Sales by Category € Euro"},
        TextCase{"Cp1252AtTheEnd", true, 1252, "Summary of Sales by Year\x85", u"Summary of Sales by Year…"},
        TextCase{"NoCodePageJapaneseSort", true, 0, "\x82\xA0", u"あ", 1041}),
    [](const auto& info) { return info.param.label; });

// --- Table definitions ------------------------------------------------------

class TableDefinitionTest : public ::testing::TestWithParam<Variant> {};

TEST_P(TableDefinitionTest, ColumnsAndIndexesOverSeveralPages) {
  bool jet3 = GetParam().jet3;
  Image image(Header(jet3));
  image.AddTable(CatalogLayout(jet3));
  TableLayout layout;
  layout.row_count = 123456;
  for (int i = 0; i < 200; ++i) {
    layout.columns.push_back({u"Column" + std::u16string(1, char16_t(u'A' + i % 26)) +
                                std::u16string(i / 26 + 1, u'x'),
                            0x04, 4});
  }
  layout.columns[1] = {u"Price", jet3 ? uint8_t{0x05} : uint8_t{0x10}, uint16_t(jet3 ? 8 : 17), 0x02,
                     false, 18, 4};
  layout.columns[2] = {u"Memo", 0x0C, 0, 0x82};
  layout.indexes = {
      {u"PrimaryKey", {{0, true}}, 0x89, 1, 1, 0, 0, -1, 0, 0, 0, 7},
      {u"Both", {{3, true}, {4, false}}, 0x02, 0, 3, 1, 0, -1, 0, 0, 0, 5},
      {u"ParentChild", {{5, true}}, 0x00, 2, 4, 2, 2, 1, 77, 1, 1, 9},
      {u".rB", {}, 0, 2, 5, 0, 1, 4, 88, 0, 0},
  };
  layout.real_index_count = 3;
  uint32_t table = image.AddTable(layout);
  ASSERT_GT(image.page_count(), table + 2);  // spread over three pages or more

  TableDefinition def = Database::FromBytes(image.Bytes(), kName).ReadTableDefinition(table);
  EXPECT_EQ(def.page, table);
  EXPECT_EQ(def.row_count, 123456u);
  EXPECT_EQ(def.table_type, kTableTypeUser);
  ASSERT_EQ(def.columns.size(), 200u);
  EXPECT_EQ(def.columns[199].name, u"ColumnRxxxxxxxx");  // 199 = 7 * 26 + 17
  EXPECT_EQ(def.columns[199].number, 199);
  EXPECT_EQ(def.columns[199].flags, 0x03);
  EXPECT_EQ(def.columns[199].sort_order, 1033);
  EXPECT_EQ(def.columns[2].type, kTypeMemo);
  EXPECT_EQ(def.columns[2].flags, 0x82);
  EXPECT_EQ(def.columns[2].code_page, jet3 ? 1252 : 0);
  if (!jet3) {
    EXPECT_EQ(def.columns[1].type, kTypeNumeric);
    EXPECT_EQ(def.columns[1].precision, 18);
    EXPECT_EQ(def.columns[1].scale, 4);
  }
  ASSERT_EQ(def.real_indexes.size(), 3u);
  EXPECT_EQ(def.real_indexes[1].keys,
            (std::vector<IndexKey>{{3, true}, {4, false}}));
  EXPECT_EQ(def.real_indexes[1].flags, 0x02);
  EXPECT_EQ(def.real_indexes[1].unique_entry_count, 5u);
  ASSERT_EQ(def.logical_indexes.size(), 4u);
  const LogicalIndex& fk = def.logical_indexes[2];
  EXPECT_EQ(fk.name, u"ParentChild");
  EXPECT_EQ(fk.number, 4);
  EXPECT_EQ(fk.real_index, 2);
  EXPECT_EQ(fk.type, kIndexTypeForeign);
  EXPECT_EQ(fk.related_table_type, 2);
  EXPECT_EQ(fk.related_index, 1);
  EXPECT_EQ(fk.related_table_page, 77u);
  EXPECT_EQ(fk.cascade_updates, 1);
  EXPECT_EQ(fk.cascade_deletes, 1);
  EXPECT_EQ(def.logical_indexes[3].name, u".rB");
  EXPECT_EQ(def.logical_indexes[3].real_index, 0);
  EXPECT_EQ(def.FindColumn(u"PRICE"), std::optional<size_t>(1));
}

INSTANTIATE_TEST_SUITE_P(Formats, TableDefinitionTest,
                         ::testing::Values(Variant{"Jet3", true, 0}, Variant{"Jet4", false, 0}),
                         [](const auto& info) { return info.param.label; });

// --- Damage ----------------------------------------------------------------

// A Jet 4 image: catalog at page 2, a table, rows with long values.
struct Sample {
  Image image{Header(false)};
  uint32_t catalog = 0;
  uint32_t table = 0;
  uint32_t data_page = 0;     // the catalog's data page
  uint32_t long_page = 0;     // the long-value page
  Sample() {
    catalog = image.AddTable(CatalogLayout(false));
    TableLayout layout;
    layout.columns = {{u"Id", 0x04, 4}};
    layout.indexes = {{u"PrimaryKey", {{0, true}}, 0x89, 1, 0, 0}};
    table = image.AddTable(layout);
    image.AddRows(catalog, {RowCells{int64_t{3}, int64_t{0}, Ucs2(u"T"), int64_t{1}, NullCell{},
                                     NullCell{}, int64_t{0}, NullCell{},
                                     LongValueCell{std::string(3000, 'c'), LongValueKind::kChain,
                                                   kChainPieces}}});
    for (uint32_t n = 0; n < image.page_count(); ++n) {
      const std::string& p = image.page(n);
      if (p[0] != 1) continue;
      if (p[4] == 2 && p[5] == 0) data_page = n;
      if (p[4] == 'L') long_page = n;
    }
  }
  std::string& page(uint32_t n) { return image.page(n); }
  uint32_t Get16(uint32_t n, size_t at) {
    return static_cast<uint8_t>(page(n)[at]) | static_cast<uint8_t>(page(n)[at + 1]) << 8;
  }
  // Start of row `row` on page `n`.
  size_t RowStart(uint32_t n, size_t row) { return Get16(n, 14 + 2 * row) & 0x1FFF; }
  // Start of the catalog's usage map row on page 1, as its definition
  // points to it (at 0x37).
  size_t CatalogMapStart() { return RowStart(1, static_cast<uint8_t>(page(catalog)[0x37])); }
};

struct DamageCase {
  const char* label;
  std::function<void(Sample&)> damage;
  bool catalog;  // read the catalog; else the table definition
};

class DamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamageTest, FailsAsCorrupt) {
  Sample sample;
  {
    Database intact = Database::FromBytes(sample.image.Bytes(), kName);
    ASSERT_EQ(intact.ReadCatalog().size(), 1u);
    ASSERT_EQ(intact.ReadTableDefinition(sample.table).columns.size(), 1u);
  }
  GetParam().damage(sample);
  Database db = Database::FromBytes(sample.image.Bytes(), kName);
  if (GetParam().catalog) {
    ExpectFailure([&] { db.ReadCatalog(); }, 3049, CorruptText());
  } else {
    ExpectFailure([&] { db.ReadTableDefinition(sample.table); }, 3049, CorruptText());
  }
}

void Put32(std::string& p, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamageTest,
    ::testing::Values(
        DamageCase{"NotADefinitionPage", [](Sample& s) { s.page(s.table)[0] = 1; }, false},
        DamageCase{"DefinitionChainLoops", [](Sample& s) { Put32(s.page(s.table), 4, s.table); }, false},
        DamageCase{"DefinitionChainPastEnd", [](Sample& s) { Put32(s.page(s.table), 4, 999); }, false},
        DamageCase{"ColumnCountTooLarge", [](Sample& s) { s.page(s.table)[0x2D] = 0xFF; }, false},
        DamageCase{"RealIndexCountHuge", [](Sample& s) { Put32(s.page(s.table), 0x33, 0x40000000); }, false},
        DamageCase{"LogicalIndexCountPastDefinition", [](Sample& s) { s.page(s.table)[0x30] = 0x10; }, false},
        DamageCase{"KeyOnUnknownColumn", [](Sample& s) { s.page(s.table)[63 + 12 + 25 + 6 + 4] = 9; }, false},
        DamageCase{"LogicalIndexOnMissingRealIndex", [](Sample& s) {
          size_t at = 63 + 12 + 25 + 6 + 52 + 8;  // real index of the first logical entry
          s.page(s.table)[at] = 5;
        }, false},
        DamageCase{"CatalogRowStartPastPageEnd", [](Sample& s) { s.page(s.data_page)[15] = 0x1F; }, true},
        DamageCase{"CatalogRowCountBeyondTable", [](Sample& s) { s.page(s.data_page)[12] = 0xFF; s.page(s.data_page)[13] = 0x0F; }, true},
        DamageCase{"UsageMapPointsPastFile", [](Sample& s) {
          Put32(s.page(1), s.CatalogMapStart() + 1, 0x00FFFF00);
        }, true},
        DamageCase{"UsageMapOfUnknownKind", [](Sample& s) { s.page(1)[s.CatalogMapStart()] = 7; }, true},
        DamageCase{"UsageMapPageZeroed", [](Sample& s) { s.page(s.data_page).assign(s.page(s.data_page).size(), '\0'); }, true},
        DamageCase{"UsageMapPageOfAnotherTable", [](Sample& s) { Put32(s.page(s.data_page), 4, s.table); }, true},
        DamageCase{"UsageMapPageNotData", [](Sample& s) { s.page(s.data_page)[0] = 4; }, true},
        DamageCase{"OverflowPointerLoops", [](Sample& s) {
          std::string& p = s.page(s.data_page);
          p[15] |= 0x40;  // row 0 becomes an overflow pointer to itself
          Put32(p, s.RowStart(s.data_page, 0), s.data_page << 8);
        }, true},
        DamageCase{"LongValueChainLoops", [](Sample& s) {
          std::string& p = s.page(s.long_page);
          // Rows 2, 1, 0 are the chain's head, middle and end: the middle
          // now points back to the head.
          Put32(p, s.RowStart(s.long_page, 1), s.long_page << 8 | 2);
        }, true},
        DamageCase{"LongValueChainEndsEarly", [](Sample& s) {
          std::string& p = s.page(s.long_page);
          Put32(p, s.RowStart(s.long_page, 1), 0);
        }, true},
        DamageCase{"LongValueOfUnknownKind", [](Sample& s) {
          std::string& p = s.page(s.data_page);
          // Connect's long value field, the row's last variable value:
          // found by its length word 3000 (0x0BB8) with no kind bits.
          size_t field = p.find(std::string("\xB8\x0B\0\0", 4), s.RowStart(s.data_page, 0));
          ASSERT_NE(field, std::string::npos);
          p[field + 3] = '\xC0';
        }, true},
        DamageCase{"LongValuePageNotData", [](Sample& s) { s.page(s.long_page)[0] = 4; }, true}),
    [](const auto& info) { return info.param.label; });

// --- Property blocks ----------------------------------------------------------

void Add(std::string& s, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

std::string Chunk(uint16_t type, const std::string& body) {
  std::string chunk;
  Add(chunk, 6 + body.size(), 4);
  Add(chunk, type, 2);
  return chunk + body;
}

std::string Entry(uint8_t flags, uint8_t type, uint16_t name, const std::string& value) {
  std::string entry;
  Add(entry, 8 + value.size(), 2);
  Add(entry, flags, 1);
  Add(entry, type, 1);
  Add(entry, name, 2);
  Add(entry, value.size(), 2);
  return entry + value;
}

std::string SetHeader(const std::u16string& name) {
  std::string header;
  std::string encoded = Ucs2(name);
  Add(header, name.empty() ? 6 : 6 + encoded.size(), 4);
  Add(header, encoded.size(), 2);
  return header + encoded;
}

std::string PropertyBlock() {
  std::string names;
  for (std::u16string name : {u"Caption", u"Required", u"DecimalPlaces", u"Created", u"Blob", u"GUID"}) {
    Add(names, 2 * name.size(), 2);
    names += Ucs2(name);
  }
  double date = 40000.75;
  std::string date_bytes(8, '\0');
  std::memcpy(date_bytes.data(), &date, 8);
  std::string object = SetHeader(u"") + Entry(0, 0x0A, 0, Ucs2(u"Orders")) +
                       Entry(0, 0x08, 3, date_bytes) + Entry(0, 0x0F, 5, std::string(16, '\x11'));
  std::string column = SetHeader(u"Price") + Entry(1, 0x01, 1, std::string(1, '\1')) +
                       Entry(0, 0x04, 2, std::string("\xFE\xFF\xFF\xFF", 4)) +
                       Entry(0, 0x0B, 4, std::string("\0\1", 2)) + Entry(0, 0x0C, 0, Compressed(u"Memo"));
  return std::string("MR2\0", 4) + Chunk(0x80, names) + Chunk(0, object) + Chunk(1, column);
}

Database EmptyJet4() {
  Image image(Header(false));
  image.AddTable(CatalogLayout(false));
  return Database::FromBytes(image.Bytes(), kName);
}

TEST(PropertiesTest, ObjectAndColumnSetsWithTypedValues) {
  std::vector<PropertySet> sets = EmptyJet4().ReadProperties(PropertyBlock());
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].kind, kPropertiesOfObject);
  EXPECT_EQ(sets[0].name, u"");
  ASSERT_EQ(sets[0].properties.size(), 3u);
  EXPECT_EQ(sets[0].properties[0].name, u"Caption");
  EXPECT_EQ(sets[0].properties[0].value, Value(std::u16string(u"Orders")));
  EXPECT_EQ(sets[0].properties[1].value, Value(DateValue{40000.75}));
  GuidValue guid;
  guid.bytes.fill(0x11);
  EXPECT_EQ(sets[0].properties[2].value, Value(guid));
  EXPECT_EQ(sets[1].kind, kPropertiesOfColumn);
  EXPECT_EQ(sets[1].name, u"Price");
  ASSERT_EQ(sets[1].properties.size(), 4u);
  EXPECT_EQ(sets[1].properties[0].name, u"Required");
  EXPECT_EQ(sets[1].properties[0].flags, 1);
  EXPECT_EQ(sets[1].properties[0].value, Value(true));
  EXPECT_EQ(sets[1].properties[1].value, Value(int32_t{-2}));
  EXPECT_EQ(sets[1].properties[2].value, Value(Bytes("\0\1", 2)));
  EXPECT_EQ(sets[1].properties[3].value, Value(std::u16string(u"Memo")));
}

TEST(PropertiesTest, OnlyTheNamesAskedFor) {
  const std::u16string_view names[] = {u"Required", u"Caption", u"Absent"};
  std::vector<PropertySet> sets = EmptyJet4().ReadProperties(PropertyBlock(), names);
  ASSERT_EQ(sets.size(), 2u);
  ASSERT_EQ(sets[0].properties.size(), 1u);
  EXPECT_EQ(sets[0].properties[0].value, Value(std::u16string(u"Orders")));
  EXPECT_EQ(sets[1].name, u"Price");
  ASSERT_EQ(sets[1].properties.size(), 2u);
  EXPECT_EQ(sets[1].properties[0].name, u"Required");
  EXPECT_EQ(sets[1].properties[1].name, u"Caption");
  EXPECT_EQ(sets[1].properties[1].value, Value(std::u16string(u"Memo")));
}

TEST(PropertiesTest, SetsWithoutANameAskedForAreLeftOut) {
  const std::u16string_view names[] = {u"GUID"};
  std::vector<PropertySet> sets = EmptyJet4().ReadProperties(PropertyBlock(), names);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].kind, kPropertiesOfObject);
  ASSERT_EQ(sets[0].properties.size(), 1u);
  EXPECT_EQ(sets[0].properties[0].name, u"GUID");
  GuidValue guid;
  guid.bytes.fill(0x11);
  EXPECT_EQ(sets[0].properties[0].value, Value(guid));
}

// Names of 32 characters and more (64 bytes and more stored) share one
// length class when names are matched; their letters still tell them apart.
TEST(PropertiesTest, LongNamesAreToldApart) {
  const std::u16string first = u"AVeryLongPropertyNameOfThirtyTwoCharactersA";
  const std::u16string second = u"AVeryLongPropertyNameOfThirtyFourCharactersB";
  std::string names;
  for (const std::u16string& name : {first, second}) {
    Add(names, 2 * name.size(), 2);
    names += Ucs2(name);
  }
  const std::string object = SetHeader(u"") + Entry(0, 0x0A, 0, Ucs2(u"one")) +
                             Entry(0, 0x0A, 1, Ucs2(u"two"));
  const std::string block = std::string("MR2\0", 4) + Chunk(0x80, names) + Chunk(0, object);
  const std::u16string_view asked[] = {second};
  std::vector<PropertySet> sets = EmptyJet4().ReadProperties(block, asked);
  ASSERT_EQ(sets.size(), 1u);
  ASSERT_EQ(sets[0].properties.size(), 1u);
  EXPECT_EQ(sets[0].properties[0].name, second);
  EXPECT_EQ(sets[0].properties[0].value, Value(std::u16string(u"two")));
}

struct BlockDamage {
  const char* label;
  std::function<void(std::string&)> damage;
};

class PropertyDamageTest : public ::testing::TestWithParam<BlockDamage> {};

TEST_P(PropertyDamageTest, FailsAsCorrupt) {
  std::string block = PropertyBlock();
  GetParam().damage(block);
  Database db = EmptyJet4();
  ExpectFailure([&] { db.ReadProperties(block); }, 3049, CorruptText());
  // Damage in a set that holds none of the names asked for fails the same:
  // "Blob" is a property of the column set only, "GUID" of the object's.
  for (std::u16string_view name : {u"Blob", u"GUID"}) {
    const std::u16string_view names[] = {name};
    ExpectFailure([&] { db.ReadProperties(block, names); }, 3049, CorruptText());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Damage, PropertyDamageTest,
    ::testing::Values(
        BlockDamage{"BadMagic", [](std::string& b) { b[0] = 'X'; }},
        BlockDamage{"ChunkLongerThanBlock", [](std::string& b) { b[5] = 0x7F; }},
        BlockDamage{"ChunkShorterThanItsHeader", [](std::string& b) { b[4] = 2; b[5] = 0; }},
        BlockDamage{"Truncated", [](std::string& b) { b.resize(b.size() - 3); }},
        BlockDamage{"NameIndexOutOfRange", [](std::string& b) {
          size_t at = b.find(Ucs2(u"Orders")) - 4;  // the entry's name index
          b[at] = 42;
        }},
        BlockDamage{"SetNameLongerThanItsHeader", [](std::string& b) {
          size_t at = b.find(Ucs2(u"Price")) - 2;  // the set name's length
          b[at] = 0x7F;
        }},
        BlockDamage{"EntryShorterThanItsHeader", [](std::string& b) {
          size_t at = b.find(Ucs2(u"Orders")) - 8;
          b[at] = 3;
        }}),
    [](const auto& info) { return info.param.label; });

// --- Damage in either version ------------------------------------------------

// Where the damage below goes, per version, from the format's description.
struct VersionOffsets {
  size_t column_count, logical_count, real_count;  // in the definition
  size_t first_run, statistics_size, column_entry_size, name_length_size, char_size;
  size_t real_entry_size, real_keys, logical_real;  // entries, and where in them
  size_t data_row_table;  // first row offset on a data page
  size_t row_count_size;  // a row's column counts and variable offsets
};
constexpr VersionOffsets kJet3Offsets{0x19, 0x1B, 0x1F, 0x2B, 8, 18, 1, 1, 39, 0, 4, 10, 1};
constexpr VersionOffsets kJet4Offsets{0x2D, 0x2F, 0x33, 0x3F, 12, 25, 2, 2, 52, 4, 8, 14, 2};

// A table of a fixed and a variable column with a primary key, and one row.
struct SmallTable {
  explicit SmallTable(bool jet3)
      : image(Header(jet3)), at(jet3 ? kJet3Offsets : kJet4Offsets) {
    image.AddTable(CatalogLayout(jet3));
    TableLayout layout;
    layout.columns = {{u"Id", 0x04, 4}, {u"Name", 0x0A, 40}};
    layout.indexes = {{u"PrimaryKey", {{0, true}}, 0x89, 1, 0, 0}};
    table = image.AddTable(layout);
    image.AddRows(table, {RowCells{int64_t{7}, Text(jet3, u"seven")}});
    for (uint32_t n = 0; n < image.page_count(); ++n) {
      const std::string& p = image.page(n);
      if (Byte(p, 0) == 1 && Byte(p, 4) == (table & 0xFF) && Byte(p, 5) == (table >> 8)) {
        data_page = n;
      }
    }
  }
  std::string& definition() { return image.page(table); }
  std::string& row_page() { return image.page(data_page); }
  static uint32_t Byte(const std::string& p, size_t offset) {
    return static_cast<uint8_t>(p[offset]);
  }
  // The first real and logical index entries: after the statistics, the
  // column entries and the column names "Id" and "Name".
  size_t RealEntry() const {
    return at.first_run + at.statistics_size + 2 * at.column_entry_size +
           2 * at.name_length_size + 6 * at.char_size;
  }
  size_t LogicalEntry() const { return RealEntry() + at.real_entry_size; }
  // The row starts with its column count and runs to the page's end; its
  // null mask is the last byte, the variable column count just before it,
  // then the offsets of "Name" and of the data's end.
  size_t RowStart() {
    return (Byte(row_page(), at.data_row_table) | (Byte(row_page(), at.data_row_table + 1) << 8)) &
           0x1FFF;
  }
  size_t VariableCount() { return image.pages().page_size() - 1 - at.row_count_size; }
  size_t VariableOffset(size_t i) { return VariableCount() - at.row_count_size * (i + 1); }
  void Put(std::string& p, size_t offset, uint32_t value, size_t size) {
    for (size_t i = 0; i < size; ++i) p[offset + i] = static_cast<char>(value >> (8 * i));
  }

  Image image;
  const VersionOffsets& at;
  uint32_t table = 0;
  uint32_t data_page = 0;
};

struct VersionDamage {
  const char* label;
  std::function<void(SmallTable&)> damage;
};

class VersionDamageTest
    : public ::testing::TestWithParam<std::tuple<Variant, VersionDamage>> {};

// The definition and the row read whole before the damage, and fail as
// corrupt after it.
TEST_P(VersionDamageTest, FailsAsCorrupt) {
  SmallTable small(std::get<0>(GetParam()).jet3);
  const std::u16string_view names[] = {u"Id", u"Name"};
  const auto read = [&] {
    Database db = Database::FromBytes(small.image.Bytes(), kName);
    return db.ReadRows(db.ReadTableDefinition(small.table), names);
  };
  const std::vector<Row> intact = read();
  ASSERT_EQ(intact.size(), 1u);
  EXPECT_EQ(intact[0].values, (std::vector<Value>{int32_t{7}, std::u16string(u"seven")}));
  std::get<1>(GetParam()).damage(small);
  ExpectFailure([&] { read(); }, base::FailureKind::kCorruptDatabase, kName);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, VersionDamageTest,
    ::testing::Combine(
        ::testing::Values(Variant{"Jet3", true, 0}, Variant{"Jet4", false, 0}),
        ::testing::Values(
            VersionDamage{"ColumnsPastDefinition", [](SmallTable& t) {
              t.Put(t.definition(), t.at.column_count, 0xFFFF, 2);
            }},
            VersionDamage{"RealIndexesPastDefinition", [](SmallTable& t) {
              t.Put(t.definition(), t.at.real_count, 0x01000000, 4);
            }},
            VersionDamage{"LogicalIndexesPastDefinition", [](SmallTable& t) {
              t.Put(t.definition(), t.at.logical_count, 0x1000, 4);
            }},
            VersionDamage{"KeyOnUnknownColumn", [](SmallTable& t) {
              t.Put(t.definition(), t.RealEntry() + t.at.real_keys, 9, 2);
            }},
            VersionDamage{"LogicalIndexOnMissingRealIndex", [](SmallTable& t) {
              t.Put(t.definition(), t.LogicalEntry() + t.at.logical_real, 1, 4);
            }},
            VersionDamage{"LogicalIndexOnNegativeRealIndex", [](SmallTable& t) {
              t.Put(t.definition(), t.LogicalEntry() + t.at.logical_real, 0xFFFFFFFF, 4);
            }},
            VersionDamage{"NullMaskPastRow", [](SmallTable& t) {
              t.Put(t.row_page(), t.RowStart(), 0xFFFF, t.at.row_count_size);
            }},
            VersionDamage{"VariableCountPastRow", [](SmallTable& t) {
              t.Put(t.row_page(), t.VariableCount(), 200, t.at.row_count_size);
            }},
            VersionDamage{"VariableOffsetsOutOfOrder", [](SmallTable& t) {
              t.Put(t.row_page(), t.VariableOffset(0), 0xF0, t.at.row_count_size);
            }},
            VersionDamage{"VariableDataPastRow", [](SmallTable& t) {
              t.Put(t.row_page(), t.VariableOffset(1), 0xFF, t.at.row_count_size);
            }})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).label) + "_" + std::get<1>(info.param).label;
    });

}  // namespace
}  // namespace jetstruct::jet
