// The report of every real database in the shared fixtures: a complete
// page from page head to page foot, or, for a file the reader refuses, the
// failure of the open with nothing written.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "page_capture.h"
#include "report/dbmodel/model.h"

namespace jetstruct::report::testing {
namespace {

constexpr int32_t kComplete = 0;
// The reader's refusals: a database password or encryption it does not
// undo (an encrypted Access 1.x or 2.0 file), and a file that is no Jet
// database.
constexpr int32_t kPasswordSet = 3031;
constexpr int32_t kNotADatabase = 3343;
constexpr int32_t kEncryptedJet2 = 3161;

struct FixtureCase {
  const char* path;         // inside the fixtures folder
  int32_t open_failure;     // kComplete, or the number the open fails with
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
  const CapturedReport report = CaptureReport(dbmodel::DBEngine(), {{u"dbname", Widen(path)}});
  if (GetParam().open_failure != kComplete) {
    ASSERT_TRUE(report.failure.has_value());
    EXPECT_EQ(report.failure->number(), GetParam().open_failure)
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
    {"access_parser/test.mdb", kComplete},
    {"ailtonz/admFinanceiro_2010-07-08.mdb", kComplete},
    {"epiinfo/Sample.mdb", kComplete},
    {"ics2016/data.mdb", kComplete},
    {"jackcess/adox_jet4.mdb", kComplete},
    {"jackcess/bigIndexTestV2000.mdb", kComplete},
    {"jackcess/binIdxTestV2010.accdb", kComplete},
    {"jackcess/calcFieldTestV2010.accdb", kComplete},
    {"jackcess/compIndexTestV1997.mdb", kComplete},
    {"jackcess/compIndexTestV2000.mdb", kComplete},
    {"jackcess/complexDataTestV2007.accdb", kComplete},
    {"jackcess/delColTestV1997.mdb", kComplete},
    {"jackcess/delColTestV2000.mdb", kComplete},
    {"jackcess/delTestV1997.mdb", kComplete},
    {"jackcess/empty.mdb", kComplete},
    {"jackcess/empty2016.accdb", kComplete},
    {"jackcess/empty2019.accdb", kComplete},
    {"jackcess/extDateTestV2019.accdb", kComplete},
    {"jackcess/fixedTextTestV2000.mdb", kComplete},
    {"jackcess/indexTestV1997.mdb", kComplete},
    {"jackcess/indexTestV2000.mdb", kComplete},
    {"jackcess/indexTestV2003.mdb", kComplete},
    {"jackcess/indexTestV2007.accdb", kComplete},
    {"jackcess/linkeeTest.accdb", kComplete},
    {"jackcess/linkerTestV2007.accdb", kComplete},
    {"jackcess/odbcLinkerTestV2007.accdb", kComplete},
    {"jackcess/oldDatesV2007.accdb", kComplete},
    {"jackcess/overflowTestV1997.mdb", kComplete},
    {"jackcess/queryTestV1997.mdb", kComplete},
    {"jackcess/queryTestV2000.mdb", kComplete},
    {"jackcess/queryTestV2003.mdb", kComplete},
    {"jackcess/queryTestV2007.accdb", kComplete},
    {"jackcess/queryTestV2010.accdb", kComplete},
    {"jackcess/test2V1997.mdb", kComplete},
    {"jackcess/test2V2000.mdb", kComplete},
    {"jackcess/testEmoticonsV2010.accdb", kComplete},
    {"jackcess/testIndexCodesV1997.mdb", kComplete},
    {"jackcess/testIndexPropertiesV2000.mdb", kComplete},
    {"jackcess/testIndexPropertiesV2003.mdb", kComplete},
    {"jackcess/testIndexPropertiesV2007.accdb", kComplete},
    {"jackcess/testUnicodeCompV2003.mdb", kComplete},
    {"jackcess/testV1997.mdb", kComplete},
    {"jackcess/unsupportedFieldsTestV2007.accdb", kComplete},
    {"jackcessencrypt/db-enc.mdb", kComplete},
    {"jackcessencrypt/db-nonstandard.accdb", kPasswordSet},
    {"jackcessencrypt/db2007-enc.accdb", kPasswordSet},
    {"jackcessencrypt/db2007-oldenc.accdb", kPasswordSet},
    {"jackcessencrypt/db2013-enc.accdb", kPasswordSet},
    {"jackcessencrypt/db97-enc.mdb", kComplete},
    {"jackcessencrypt/money2001.mny", kNotADatabase},
    {"jdjs-pdms/JDJS-Process-Document-Management.mdb", kPasswordSet},
    {"kenjinote-oledb/sample.mdb", kComplete},
    {"mdb-reader/V2000_with-password.mdb", kPasswordSet},
    {"mdb-reader/V2010_with-password.accdb", kPasswordSet},
    {"mdb-reader/attachmentsV2016.accdb", kComplete},
    {"mdb-reader/bigintV2016.accdb", kComplete},
    {"mdb-reader/numericV2000.mdb", kComplete},
    {"mdb-reader/office-agile-4.2.accdb", kPasswordSet},
    {"mdb-reader/withdeletedcolV2016.accdb", kComplete},
    {"mdbtestdata/ASampleDatabase.accdb", kComplete},
    {"mdbtestdata/DateTestDatabase.mdb", kComplete},
    {"mmkiwi-mdbreader/TestUnicode.2022.accdb", kComplete},
    {"netkawai/Northwind.accdb", kComplete},
    {"northwind-editor/Nwind.mdb", kComplete},
    {"not-jet/lock.mdb", kNotADatabase},
    {"pronom-jet12/s01-10.mdb", kComplete},
    {"pronom-jet12/s01-11.mdb", kComplete},
    {"pronom-jet12/s02-10.mdb", kComplete},
    {"pronom-jet12/s02-11.mdb", kComplete},
    {"pronom-jet12/test1-10.mdb", kComplete},
    {"pronom-jet12/test2-10.mdb", kEncryptedJet2},
    {"pronom-jet12/v2-S01.mdb", kComplete},
    {"pronom-jet12/v2-s03.mdb", kComplete},
    {"pronom-jet12/v2-s05.mdb", kEncryptedJet2},
    {"psc/10189_Northwind.mdb", kComplete},
    {"psc/11589_db1.mdb", kComplete},
    {"psc/23676_db1.mdb", kComplete},
    {"psc/27066_data.mdb", kComplete},
    {"psc/29741_Inventory.mdb", kComplete},
    {"psc/35220_MSSECURE.MDW", kComplete},
    {"psc/35220_MSSEcure.mdb", kComplete},
    {"psc/39825_Nwind.mdb", kComplete},
    {"psc/4749_data.mdb", kComplete},
    {"psc/55036_NWIND.MDB", kComplete},
    {"psc/58842_biblio.mdb", kComplete},
    {"psc/6020_data.mdb", kComplete},
    {"psc/72509_FindLinks.mdb", kComplete},
    {"psc/72736_test.mdb", kPasswordSet},
    {"psc/7377_Library.mdb", kComplete},
    {"psc/8329_test.mdb", kComplete},
    {"psc/9775_Northwind.mdb", kComplete},
    {"rizky-dblist/biblio.mdb", kComplete},
    {"solondon/DAOExamples_2007.accdb", kComplete},
    {"solondon/SQLServerExamples.accdb", kComplete},
    {"thinkami/sample.accdb", kComplete},
    {"thinkami/sample.mdb", kComplete},
    {"ucanaccess/accessLike.mdb", kComplete},
    {"ucanaccess/alterTable.accdb", kComplete},
    {"ucanaccess/badDb.accdb", kComplete},
    {"ucanaccess/calculatedField.accdb", kComplete},
    {"ucanaccess/charsetGBK.mdb", kComplete},
    {"ucanaccess/complex.accdb", kComplete},
    {"ucanaccess/corrupted.accdb", kComplete},
    {"ucanaccess/githubIssue16.accdb", kComplete},
    {"ucanaccess/linked.mdb", kComplete},
    {"ucanaccess/linkee1.mdb", kComplete},
    {"ucanaccess/linkee2.mdb", kComplete},
    {"ucanaccess/metaDataParameterized.accdb", kComplete},
    {"ucanaccess/password.mdb", kPasswordSet},
    {"ucanaccess/pivot.mdb", kComplete},
    {"ucanaccess/reservedWordLeave.mdb", kComplete},
    {"ucanaccess/size97.mdb", kComplete},
    {"ucanaccess/weirdObjectNames.mdb", kComplete},
    {"vfedit/FILTYP.MDB", kComplete},
    {"winofsql/hanbai-kanri.accdb", kComplete},
                         }),
                         FixtureName);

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
  const CapturedReport report = CaptureReport(dbmodel::DBEngine(), {{u"dbname", Widen(GetParam().path)}});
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
