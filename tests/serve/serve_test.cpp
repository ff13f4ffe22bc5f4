// Each web server, started with the installed configuration, must deliver
// exactly the body that the program writes when run directly with the same
// CGI environment and input, and turn its "Status:" line into the HTTP status.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "serve_harness.h"

namespace jetstruct::serve {
namespace {

// Which database a case needs beyond the files the test makes itself.
enum class Needs { kNothing, kAnyDatabase, kSample, kFixture };
// What the program writes for the case, told by the page's title.
enum class Page { kPrompt, kError, kReport };

struct ServeCase {
  const char* name;
  Request request;  // "{db}" in the query and body stands for the escaped data folder
  Needs needs;
  Page page;
  const char* report_of;  // for kReport: the database file name in the title
  // lighttpd repairs a malformed query before the program sees it: what it
  // hands on instead, where that differs.
  const char* query_after_lighttpd = nullptr;
  // for kFixture: the file of the shared fixtures folder, copied into the
  // data folder under its own name
  const char* fixture = nullptr;
};

constexpr const char kForm[] = "application/x-www-form-urlencoded";

const ServeCase kCases[] = {
    {"no_dbname", {"GET", "", "", {}}, Needs::kNothing, Page::kPrompt, ""},
    {"empty_dbname", {"GET", "dbname=", "", {}}, Needs::kNothing, Page::kPrompt, ""},
    {"other_fields_only", {"GET", "a=1&b=%82%A0", "", {}}, Needs::kNothing, Page::kPrompt, ""},
    {"missing_file", {"GET", "dbname={db}%2Fmissing.mdb", "", {}}, Needs::kNothing, Page::kError, ""},
    {"missing_folder", {"GET", "dbname=%2Fno%2Fsuch%2Ffolder%2Fx.mdb", "", {}}, Needs::kNothing,
     Page::kError, ""},
    {"folder_not_file", {"GET", "dbname={db}", "", {}}, Needs::kNothing, Page::kError, ""},
    {"damaged_file", {"GET", "dbname={db}%2Fdamaged.mdb", "", {}}, Needs::kNothing, Page::kError, ""},
    {"truncated_file", {"GET", "dbname={db}%2Ftruncated.mdb", "", {}}, Needs::kAnyDatabase,
     Page::kError, ""},
    // サンプル.mdb in Shift-JIS escapes; a copy of a database has that name.
    {"shift_jis_escaped_name", {"GET", "dbname={db}%2F%83T%83%93%83v%83%8B.mdb", "", {}},
     Needs::kAnyDatabase, Page::kReport, "サンプル.mdb"},
    // ｶﾞｲｼｬ in half-width katakana escapes: no such file, the name is shown.
    {"half_width_kana_name", {"GET", "dbname={db}%2F%B6%DE%B2%BC%AC.mdb", "", {}}, Needs::kNothing,
     Page::kError, ""},
    {"markup_in_name", {"GET", "dbname=%3Cb%3E%26%22.mdb", "", {}}, Needs::kNothing, Page::kError, ""},
    {"percent_at_end", {"GET", "dbname=100%", "", {}}, Needs::kNothing, Page::kError, "",
     "dbname=100%25"},
    {"lead_byte_at_end", {"GET", "dbname=%82", "", {}}, Needs::kNothing, Page::kError, ""},
    {"blank_name", {"GET", "dbname=+", "", {}}, Needs::kNothing, Page::kError, ""},
    {"get_report_sample", {"GET", "dbname={db}%2Fsample.mdb", "", {}}, Needs::kSample, Page::kReport,
     "sample.mdb"},
    {"get_report_nwind", {"GET", "dbname={db}%2FNwind.mdb", "", {}}, Needs::kFixture, Page::kReport,
     "Nwind.mdb", nullptr, "northwind-editor/Nwind.mdb"},
    {"get_report_jet4", {"GET", "dbname={db}%2FqueryTestV2003.mdb", "", {}}, Needs::kFixture,
     Page::kReport, "queryTestV2003.mdb", nullptr, "jackcess/queryTestV2003.mdb"},
    {"get_report_ace", {"GET", "dbname={db}%2FqueryTestV2010.accdb", "", {}}, Needs::kFixture,
     Page::kReport, "queryTestV2010.accdb", nullptr, "jackcess/queryTestV2010.accdb"},
    {"password_protected", {"GET", "dbname={db}%2FV2000_with-password.mdb", "", {}}, Needs::kFixture,
     Page::kError, "", nullptr, "mdb-reader/V2000_with-password.mdb"},
    {"encrypted_accdb", {"GET", "dbname={db}%2FV2010_with-password.accdb", "", {}}, Needs::kFixture,
     Page::kError, "", nullptr, "mdb-reader/V2010_with-password.accdb"},
    {"not_a_jet_file", {"GET", "dbname={db}%2Flock.mdb", "", {}}, Needs::kFixture, Page::kError, "",
     nullptr, "not-jet/lock.mdb"},
    {"post_report", {"POST", "", kForm, {"dbname={db}%2Freport.mdb"}}, Needs::kAnyDatabase,
     Page::kReport, "report.mdb"},
    {"post_body_in_pieces", {"POST", "", kForm, {"dbna", "me={db}%2F", "repo", "rt.mdb"}},
     Needs::kAnyDatabase, Page::kReport, "report.mdb"},
    // Far more than a pipe holds: the program reads it in many pieces.
    {"post_large_body", {"POST", "", kForm, {"x=" + std::string(200000, 'a') + "&", "dbname={db}%2Freport.mdb"}},
     Needs::kAnyDatabase, Page::kReport, "report.mdb"},
    // As browsers ask: the servers may send the page in chunks.
    {"http11_prompt", {"GET", "", "", {}, true}, Needs::kNothing, Page::kPrompt, ""},
    {"http11_missing_file", {"GET", "dbname={db}%2Fmissing.mdb", "", {}, true}, Needs::kNothing,
     Page::kError, ""},
    {"http11_post_report", {"POST", "", kForm, {"dbname={db}%2Freport.mdb"}, true}, Needs::kAnyDatabase,
     Page::kReport, "report.mdb"},
    {"post_missing_file", {"POST", "", kForm, {"x=1&dbname={db}%2Fmissing.mdb"}}, Needs::kNothing,
     Page::kError, ""},
    {"post_body_then_query", {"POST", "dbname=b", kForm, {"dbname=a"}}, Needs::kNothing,
     Page::kError, ""},
    {"post_form_type_in_capitals",
     {"POST", "", "APPLICATION/X-WWW-FORM-URLENCODED", {"dbname={db}%2Fdamaged.mdb"}}, Needs::kNothing,
     Page::kError, ""},
    {"post_multipart_not_parsed",
     {"POST", "", "multipart/form-data; boundary=zz",
      {"--zz\r\nContent-Disposition: form-data; name=\"dbname\"\r\n\r\nx.mdb\r\n--zz--\r\n"}},
     Needs::kNothing, Page::kPrompt, ""},
    {"post_empty_body", {"POST", "", kForm, {}}, Needs::kNothing, Page::kPrompt, ""},
};

void PrintTo(const ServeCase& serve_case, std::ostream* out) { *out << serve_case.name; }

// A file that starts like a Jet 3 database and goes on with noise.
std::string DamagedDatabase() {
  std::string bytes("\x00\x01\x00\x00Standard Jet DB\x00", 20);
  bytes.push_back('\0');
  uint32_t state = 0x2545F491;
  while (bytes.size() < 4096) {
    state = state * 1664525u + 1013904223u;
    bytes.push_back(static_cast<char>(state >> 24));
  }
  return bytes;
}

// The databases of one test process, in a folder the servers' users can read.
class ServedData {
 public:
  ServedData() : folder_(scratch_.path() + "/db") {
    std::filesystem::create_directory(folder_);
    chmod(folder_.c_str(), 0755);
    WriteFile(folder_ + "/damaged.mdb", DamagedDatabase());
    sample_ = SampleDatabase();
    if (!sample_.empty()) Copy(sample_, "sample.mdb");
    for (const ServeCase& serve_case : kCases) {
      if (serve_case.fixture == nullptr) continue;
      if (std::string path = SharedFixture(serve_case.fixture); !path.empty()) {
        Copy(path, std::filesystem::path(path).filename().string());
      }
    }
    nwind_ = SharedFixture("northwind-editor/Nwind.mdb");
    const std::string& any = sample_.empty() ? nwind_ : sample_;
    if (!any.empty()) {
      Copy(any, "report.mdb");
      Copy(any, "サンプル.mdb");
      // The header page whole, the next page cut short.
      WriteFile(folder_ + "/truncated.mdb", ReadFile(any).substr(0, 2048 + 700));
    }
    // Writable by the program, so that the check of Changes means something.
    chmod(folder_.c_str(), 0777);
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      chmod(entry.path().c_str(), 0666);
      snapshot_[entry.path().filename().string()] = ReadFile(entry.path().string());
    }
  }

  // The files of the folder that are no longer as they were made, or "".
  std::string Changes() const {
    std::string changes;
    std::map<std::string, std::string> now;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      now[entry.path().filename().string()] = ReadFile(entry.path().string());
    }
    for (const auto& [name, bytes] : now) {
      auto was = snapshot_.find(name);
      if (was == snapshot_.end()) changes += " added " + name;
      else if (was->second != bytes) changes += " changed " + name;
    }
    for (const auto& entry : snapshot_) {
      if (now.count(entry.first) == 0) changes += " removed " + entry.first;
    }
    return changes;
  }

  // Why the case cannot run here, or "".
  std::string Absent(const ServeCase& serve_case) const {
    const std::string no_sample = "the sample database was not written (jetstruct-sampledb is not built)";
    auto no_fixture = [](const char* file) {
      return std::string("no ../shared fixture ") + file;
    };
    switch (serve_case.needs) {
      case Needs::kNothing: return "";
      case Needs::kSample: return sample_.empty() ? no_sample : "";
      case Needs::kFixture:
        return SharedFixture(serve_case.fixture).empty() ? no_fixture(serve_case.fixture) : "";
      case Needs::kAnyDatabase:
        return sample_.empty() && nwind_.empty() ? no_sample + ", and " + no_fixture("northwind-editor/Nwind.mdb")
                                                 : "";
    }
    return "";
  }

  std::string Resolve(const std::string& text) const {
    std::string out = text;
    const std::string escaped = UrlEscape(folder_);
    for (size_t at = out.find("{db}"); at != std::string::npos; at = out.find("{db}", at + escaped.size())) {
      out.replace(at, 4, escaped);
    }
    return out;
  }

  Request Resolve(const Request& request) const {
    Request out = request;
    out.query = Resolve(request.query);
    for (auto& piece : out.body_pieces) piece = Resolve(piece);
    return out;
  }

  const std::string& folder() const { return folder_; }

 private:
  void Copy(const std::string& from, const std::string& name) {
    WriteFile(folder_ + "/" + name, ReadFile(from));
  }

  ScratchDir scratch_;
  std::string folder_;
  std::string sample_;
  std::string nwind_;
  std::map<std::string, std::string> snapshot_;
};

// One data folder and one server of each kind per test process, started on
// first use and stopped when the tests end, whatever their outcome.
class ServedEnvironment : public ::testing::Environment {
 public:
  static ServedData& Data() {
    if (!data_) data_ = std::make_unique<ServedData>();
    return *data_;
  }
  static WebServer* Server(ServerKind kind, std::string* why) {
    auto& slot = servers_[kind];
    if (!slot) {
      work_.push_back(std::make_unique<ScratchDir>());
      slot = WebServer::Start(kind, InstalledTree(), work_.back()->path(), why);
    }
    return slot.get();
  }
  void TearDown() override {
    servers_.clear();
    work_.clear();
    data_.reset();
  }

 private:
  static inline std::unique_ptr<ServedData> data_;
  static inline std::map<ServerKind, std::unique_ptr<WebServer>> servers_;
  static inline std::vector<std::unique_ptr<ScratchDir>> work_;
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ServedEnvironment);

const ServerKind kServers[] = {ServerKind::kLighttpd, ServerKind::kApacheCgid, ServerKind::kApacheCgi,
                               ServerKind::kNginxFcgiwrap};

class ServeTest : public ::testing::TestWithParam<std::tuple<ServerKind, ServeCase>> {};

TEST_P(ServeTest, DeliversWhatTheProgramWrites) {
  const auto& [kind, serve_case] = GetParam();
  if (std::string missing = WebServer::Missing(kind); !missing.empty()) GTEST_SKIP() << missing;
  ServedData& data = ServedEnvironment::Data();
  if (std::string absent = data.Absent(serve_case); !absent.empty()) GTEST_SKIP() << absent;
  Installed installed = InstalledTree();
  ASSERT_TRUE(FileExists(installed.program)) << installed.program << " was not installed";
  std::string why;
  WebServer* server = ServedEnvironment::Server(kind, &why);
  ASSERT_NE(server, nullptr) << why;

  Request request = data.Resolve(serve_case.request);
  Request handed_on = request;
  if (kind == ServerKind::kLighttpd && serve_case.query_after_lighttpd != nullptr) {
    handed_on.query = serve_case.query_after_lighttpd;
  }
  CgiResponse direct =
      RunCgi(installed.program, handed_on.CgiEnvironment(CgiUrl(), server->port()), request.Body());
  ASSERT_EQ(direct.error, "");
  switch (serve_case.page) {
    case Page::kPrompt:
      ASSERT_EQ(PageTitle(direct.body), "データーベース名を入力して下さい。");
      break;
    case Page::kError:
      ASSERT_EQ(PageTitle(direct.body), "内部エラー");
      break;
    case Page::kReport:
      ASSERT_EQ(PageTitle(direct.body), data.folder() + "/" + serve_case.report_of + "の構造");
      break;
  }

  HttpResponse served = Exchange(server->port(), request.Wire(CgiUrl()));
  ASSERT_EQ(served.error, "") << server->Log();
  EXPECT_EQ(served.status, direct.status) << server->Log();
  EXPECT_FALSE(served.HasHeader("status")) << "the CGI Status line leaked into the HTTP header";
  EXPECT_EQ(served.Header("content-type"), "text/html; charset=Shift_JIS");
  EXPECT_EQ(served.Header("content-encoding"), "") << "the page is to go out as written";
  EXPECT_TRUE(served.body == direct.body) << DescribeDifference(direct.body, served.body);
  EXPECT_EQ(data.Changes(), "") << "the databases are to be read, never written";
}

// The installed form is its template with the program's URL filled in, its
// Shift-JIS bytes as they were (0x5C as a trail byte included).
TEST(Form, IsInstalledForTheProgramsUrl) {
  std::string expected = ReadFile(JETSTRUCT_SERVE_FORM_TEMPLATE);
  const std::string placeholder = "@JETSTRUCT_CGI_URL@";
  const size_t at = expected.find(placeholder);
  ASSERT_NE(at, std::string::npos);
  expected.replace(at, placeholder.size(), CgiUrl());
  const std::string installed = FormPage(InstalledTree());
  EXPECT_TRUE(installed == expected) << DescribeDifference(expected, installed);
}

class FormTest : public ::testing::TestWithParam<ServerKind> {};

TEST_P(FormTest, ServesTheInstalledForm) {
  const ServerKind kind = GetParam();
  if (std::string missing = WebServer::Missing(kind); !missing.empty()) GTEST_SKIP() << missing;
  const std::string form = FormPage(InstalledTree());
  ASSERT_FALSE(form.empty()) << "the form was not installed";
  std::string why;
  WebServer* server = ServedEnvironment::Server(kind, &why);
  ASSERT_NE(server, nullptr) << why;

  HttpResponse served = Exchange(server->port(), Request{"GET", "", "", {}}.Wire(FormUrl()));
  ASSERT_EQ(served.error, "") << server->Log();
  EXPECT_EQ(served.status, 200) << server->Log();
  EXPECT_EQ(served.Header("content-type"), "text/html; charset=Shift_JIS");
  EXPECT_EQ(served.Header("content-encoding"), "") << "the form is to go out as installed";
  EXPECT_TRUE(served.body == form) << DescribeDifference(form, served.body);
}

INSTANTIATE_TEST_SUITE_P(Servers, FormTest, ::testing::ValuesIn(kServers),
                         [](const auto& info) { return std::string(ServerName(info.param)); });

INSTANTIATE_TEST_SUITE_P(
    Servers, ServeTest,
    ::testing::Combine(::testing::ValuesIn(kServers), ::testing::ValuesIn(kCases)),
    [](const auto& info) {
      return std::string(ServerName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace jetstruct::serve
