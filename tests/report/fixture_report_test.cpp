// The report of every real database in the shared fixtures: a complete
// page from page head to page foot, or, for a file the reader refuses, the
// failure of the open with nothing written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "dao/engine.h"
#include "dbmodel/model.h"
#include "fixture_manifest.h"
#include "jetwrite/writer.h"
#include "page_capture.h"

namespace jetstruct::report::testing {
namespace {

// A fixture inside the fixtures folder; the ones whose open fails, and with
// which number, are in the fixture manifest.
struct FixtureCase {
  const char* path;
};

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.path; }

// The fixtures' names are ASCII.
std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Runs the test with the fixtures folder as the working directory.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

class FixtureReportTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureReportTest, GivesACompletePageOrFailsAtTheOpen) {
  const std::filesystem::path folder = JETSTRUCT_SHARED_FIXTURES;
  if (!std::filesystem::is_directory(folder)) {
    GTEST_SKIP() << "no ../shared fixtures";
  }
  if (!std::filesystem::exists(folder / GetParam().path)) {
    GTEST_SKIP() << "no ../shared fixture " << GetParam().path;
  }
  // Named relative to the fixtures folder, wherever that folder is.
  const InFolder in_fixtures(folder);
  const std::string path = GetParam().path;
  const CapturedReport report = CaptureReport(dao::DBEngine(), {{u"dbname", Widen(path)}});
  if (const auto refusal = testing_support::RefusalOf(path)) {
    ASSERT_TRUE(report.failure.has_value());
    EXPECT_EQ(report.failure->number(), *refusal)
        << "raised at " << report.failure->origin();
    EXPECT_EQ(report.output, "");
    return;
  }
  ASSERT_FALSE(report.failure.has_value()) << "failure " << report.failure->number() << " after "
                                           << report.output.size() << " bytes, raised at "
                                           << report.failure->origin();
  const std::string head = Response(PageHead(path + "の構造"));
  const std::string foot = Response({"</BODY></HTML>"});
  ASSERT_GT(report.output.size(), head.size() + foot.size());
  EXPECT_EQ(report.output.substr(0, head.size()), head);
  EXPECT_EQ(report.output.substr(report.output.size() - foot.size()), foot);
}

std::string FixtureName(const ::testing::TestParamInfo<FixtureCase>& info) {
  std::string name;
  for (const char c : std::string(info.param.path)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureReportTest,
                         ::testing::ValuesIn(std::vector<FixtureCase>{
    {"access_parser/test.mdb"},
    {"ailtonz/admFinanceiro_2010-07-08.mdb"},
    {"epiinfo/Sample.mdb"},
    {"ics2016/data.mdb"},
    {"jackcess/adox_jet4.mdb"},
    {"jackcess/bigIndexTestV2000.mdb"},
    {"jackcess/binIdxTestV2010.accdb"},
    {"jackcess/calcFieldTestV2010.accdb"},
    {"jackcess/compIndexTestV1997.mdb"},
    {"jackcess/compIndexTestV2000.mdb"},
    {"jackcess/complexDataTestV2007.accdb"},
    {"jackcess/delColTestV1997.mdb"},
    {"jackcess/delColTestV2000.mdb"},
    {"jackcess/delTestV1997.mdb"},
    {"jackcess/empty.mdb"},
    {"jackcess/empty2016.accdb"},
    {"jackcess/empty2019.accdb"},
    {"jackcess/extDateTestV2019.accdb"},
    {"jackcess/fixedTextTestV2000.mdb"},
    {"jackcess/indexTestV1997.mdb"},
    {"jackcess/indexTestV2000.mdb"},
    {"jackcess/indexTestV2003.mdb"},
    {"jackcess/indexTestV2007.accdb"},
    {"jackcess/linkeeTest.accdb"},
    {"jackcess/linkerTestV2007.accdb"},
    {"jackcess/odbcLinkerTestV2007.accdb"},
    {"jackcess/oldDatesV2007.accdb"},
    {"jackcess/overflowTestV1997.mdb"},
    {"jackcess/queryTestV1997.mdb"},
    {"jackcess/queryTestV2000.mdb"},
    {"jackcess/queryTestV2003.mdb"},
    {"jackcess/queryTestV2007.accdb"},
    {"jackcess/queryTestV2010.accdb"},
    {"jackcess/test2V1997.mdb"},
    {"jackcess/test2V2000.mdb"},
    {"jackcess/testEmoticonsV2010.accdb"},
    {"jackcess/testIndexCodesV1997.mdb"},
    {"jackcess/testIndexPropertiesV2000.mdb"},
    {"jackcess/testIndexPropertiesV2003.mdb"},
    {"jackcess/testIndexPropertiesV2007.accdb"},
    {"jackcess/testUnicodeCompV2003.mdb"},
    {"jackcess/testV1997.mdb"},
    {"jackcess/unsupportedFieldsTestV2007.accdb"},
    {"jackcessencrypt/db-enc.mdb"},
    {"jackcessencrypt/db-nonstandard.accdb"},
    {"jackcessencrypt/db2007-enc.accdb"},
    {"jackcessencrypt/db2007-oldenc.accdb"},
    {"jackcessencrypt/db2013-enc.accdb"},
    {"jackcessencrypt/db97-enc.mdb"},
    {"jackcessencrypt/money2001.mny"},
    {"jdjs-pdms/JDJS-Process-Document-Management.mdb"},
    {"kenjinote-oledb/sample.mdb"},
    {"mdb-reader/V2000_with-password.mdb"},
    {"mdb-reader/V2010_with-password.accdb"},
    {"mdb-reader/attachmentsV2016.accdb"},
    {"mdb-reader/bigintV2016.accdb"},
    {"mdb-reader/numericV2000.mdb"},
    {"mdb-reader/office-agile-4.2.accdb"},
    {"mdb-reader/withdeletedcolV2016.accdb"},
    {"mdbtestdata/ASampleDatabase.accdb"},
    {"mdbtestdata/DateTestDatabase.mdb"},
    {"mmkiwi-mdbreader/TestUnicode.2022.accdb"},
    {"netkawai/Northwind.accdb"},
    {"northwind-editor/Nwind.mdb"},
    {"not-jet/lock.mdb"},
    {"pronom-jet12/s01-10.mdb"},
    {"pronom-jet12/s01-11.mdb"},
    {"pronom-jet12/s02-10.mdb"},
    {"pronom-jet12/s02-11.mdb"},
    {"pronom-jet12/test1-10.mdb"},
    {"pronom-jet12/test2-10.mdb"},
    {"pronom-jet12/v2-S01.mdb"},
    {"pronom-jet12/v2-s03.mdb"},
    {"pronom-jet12/v2-s05.mdb"},
    {"psc/10189_Northwind.mdb"},
    {"psc/11589_db1.mdb"},
    {"psc/23676_db1.mdb"},
    {"psc/27066_data.mdb"},
    {"psc/29741_Inventory.mdb"},
    {"psc/35220_MSSECURE.MDW"},
    {"psc/35220_MSSEcure.mdb"},
    {"psc/39825_Nwind.mdb"},
    {"psc/4749_data.mdb"},
    {"psc/55036_NWIND.MDB"},
    {"psc/58842_biblio.mdb"},
    {"psc/6020_data.mdb"},
    {"psc/72509_FindLinks.mdb"},
    {"psc/72736_test.mdb"},
    {"psc/7377_Library.mdb"},
    {"psc/8329_test.mdb"},
    {"psc/9775_Northwind.mdb"},
    {"rizky-dblist/biblio.mdb"},
    {"solondon/DAOExamples_2007.accdb"},
    {"solondon/SQLServerExamples.accdb"},
    {"thinkami/sample.accdb"},
    {"thinkami/sample.mdb"},
    {"ucanaccess/accessLike.mdb"},
    {"ucanaccess/alterTable.accdb"},
    {"ucanaccess/badDb.accdb"},
    {"ucanaccess/calculatedField.accdb"},
    {"ucanaccess/charsetGBK.mdb"},
    {"ucanaccess/complex.accdb"},
    {"ucanaccess/corrupted.accdb"},
    {"ucanaccess/githubIssue16.accdb"},
    {"ucanaccess/linked.mdb"},
    {"ucanaccess/linkee1.mdb"},
    {"ucanaccess/linkee2.mdb"},
    {"ucanaccess/metaDataParameterized.accdb"},
    {"ucanaccess/password.mdb"},
    {"ucanaccess/pivot.mdb"},
    {"ucanaccess/reservedWordLeave.mdb"},
    {"ucanaccess/size97.mdb"},
    {"ucanaccess/weirdObjectNames.mdb"},
    {"vfedit/FILTYP.MDB"},
    {"winofsql/hanbai-kanri.accdb"},
                         }),
                         FixtureName);

// A written encrypted Access 1.x / 2.0 file gives its plain twin's page,
// byte for byte (each file in a folder of its own, under the same name).
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& leaf)
      : path_(std::filesystem::temp_directory_path() /
              ("jetstruct_twin_" + std::to_string(::getpid()) + "_" + leaf)) {
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

CapturedReport ReportOfWritten(const jetwrite::Database& description, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  jetwrite::WriteDatabaseFile(description, (folder / "old.mdb").string());
  const InFolder in_folder(folder);
  return CaptureReport(dao::DBEngine(), {{u"dbname", u"old.mdb"}});
}

class EncryptedTwinPage : public ::testing::TestWithParam<jetwrite::Format> {};

TEST_P(EncryptedTwinPage, IsThePlainFilesPage) {
  namespace jw = jetwrite;
  jw::Database description;
  description.format = GetParam();
  jw::Table table;
  table.name = u"Kunden";
  table.columns = {jw::MakeColumn(u"ID", jw::ColumnType::kLong), jw::MakeColumn(u"Name", jw::ColumnType::kText, 40),
                   jw::MakeColumn(u"Notiz", jw::ColumnType::kMemo)};
  table.columns[0].autoincrement = true;
  table.indexes = {jw::PrimaryKeyIndex({u"ID"})};
  table.rows = {{int64_t{1}, std::u16string(u"Ada"), std::u16string(3000, u'x')},
                {int64_t{2}, std::u16string(u"Bo"), std::monostate{}}};
  description.tables = {table};
  const ScratchFolder scratch(std::to_string(static_cast<int>(GetParam())));
  const CapturedReport plain = ReportOfWritten(description, scratch.path() / "plain");
  description.encrypted = true;
  description.page_key = 0x600DF00D;
  const CapturedReport encrypted = ReportOfWritten(description, scratch.path() / "encrypted");
  ASSERT_FALSE(plain.failure.has_value()) << plain.failure->number();
  ASSERT_FALSE(encrypted.failure.has_value()) << encrypted.failure->number();
  EXPECT_NE(plain.output.find("Kunden"), std::string::npos);
  EXPECT_EQ(encrypted.output, plain.output);
}

INSTANTIATE_TEST_SUITE_P(Jet2, EncryptedTwinPage,
                         ::testing::Values(jetwrite::Format::kJet10, jetwrite::Format::kJet20),
                         [](const auto& info) {
                           return info.param == jetwrite::Format::kJet10 ? "Access10" : "Access20";
                         });

// Expected pages, checked line by line against what the files hold (the
// catalog rows, row counts, column properties, index and relationship rows
// as Debian's mdbtools shows them, and the index counts stored in each
// table definition). They hold the page after its head; the head comes
// from the build's settings.
struct ExpectedPageCase {
  const char* path;
  const char* expected_file;  // in tests/report/expected
};

void PrintTo(const ExpectedPageCase& c, std::ostream* os) { *os << c.path; }

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FixtureExpectedPageTest : public ::testing::TestWithParam<ExpectedPageCase> {};

TEST_P(FixtureExpectedPageTest, IsExactlyTheCheckedPage) {
  const std::filesystem::path folder = JETSTRUCT_SHARED_FIXTURES;
  if (!std::filesystem::is_directory(folder)) {
    GTEST_SKIP() << "no ../shared fixtures";
  }
  if (!std::filesystem::exists(folder / GetParam().path)) {
    GTEST_SKIP() << "no ../shared fixture " << GetParam().path;
  }
  const std::string body =
      ReadFile(std::filesystem::path(JETSTRUCT_TEST_EXPECTED_DIR) / GetParam().expected_file);
  ASSERT_FALSE(body.empty()) << "no expected page " << GetParam().expected_file;

  const InFolder in_fixtures(folder);
  const CapturedReport report =
      CaptureReport(dao::DBEngine(), {{u"dbname", Widen(GetParam().path)}});
  ASSERT_FALSE(report.failure.has_value())
      << "failure " << report.failure->number() << " raised at " << report.failure->origin();
  EXPECT_EQ(report.output, Response(PageHead(std::string(GetParam().path) + "の構造")) + body);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureExpectedPageTest,
                         ::testing::Values(ExpectedPageCase{"psc/7377_Library.mdb", "jet3_psc_7377_Library.body"},
                                           ExpectedPageCase{"thinkami/sample.mdb", "jet4_thinkami_sample.body"},
                                           ExpectedPageCase{"psc/8329_test.mdb", "jet4_psc_8329_test.body"},
                                           ExpectedPageCase{"vfedit/FILTYP.MDB", "jet2_vfedit_FILTYP.body"}),
                         [](const auto& info) {
                           return std::string(info.param.expected_file).substr(0, 4) + "_" +
                                  std::to_string(info.index);
                         });

}  // namespace
}  // namespace jetstruct::report::testing
