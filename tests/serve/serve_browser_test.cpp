// The pages in a real browser: headless Chromium, its language English, opens
// each page through lighttpd. The text of the document it builds must be the
// text of the page as written, Japanese included: nothing read in the wrong
// character set. A screenshot of each page is kept for a person to look at.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "serve_harness.h"

#ifndef JETSTRUCT_SERVE_SCREENSHOT_DIR
#error "JETSTRUCT_SERVE_SCREENSHOT_DIR must name the folder for the screenshots"
#endif

namespace jetstruct::serve {
namespace {

constexpr const char kChromium[] = "/usr/bin/chromium";

struct BrowserCase {
  const char* name;
  bool needs_database;
  const char* query;  // "{db}" stands for the escaped database path
};

const BrowserCase kPages[] = {
    {"prompt", false, ""},
    {"internal_error", false, "dbname=%2Fno%2Fsuch%2F%83f%81%5B%83%5E.mdb"},  // /no/such/データ.mdb
    {"report", true, "dbname={db}"},
};

void PrintTo(const BrowserCase& page, std::ostream* out) { *out << page.name; }

// The text a reader sees, as one line: tags dropped, the character references
// the pages use turned back into characters, white space runs made one blank.
std::string VisibleText(const std::string& html) {
  std::string text;
  bool in_tag = false;
  for (char c : html) {
    if (c == '<') in_tag = true;
    if (!in_tag) text += c;
    if (c == '>') in_tag = false;
  }
  const std::pair<const char*, const char*> kReferences[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", "\xC2\xA0"}, {"&amp;", "&"}};
  for (const auto& [reference, character] : kReferences) {
    const std::string from = reference;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
      text.replace(at, from.size(), character);
    }
  }
  std::string out;
  for (char c : text) {
    bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  size_t from = text.find(open);
  if (from == std::string::npos) return "";
  from += open.size();
  size_t to = text.find(close, from);
  return to == std::string::npos ? "" : text.substr(from, to - from);
}

// Runs Chromium once on `url` with `action` (--dump-dom or --screenshot=...);
// what it wrote on standard output.
std::string RunChromium(const std::string& url, const std::string& action, const std::string& work,
                        std::string* diagnostics) {
  ScratchDir profile;  // a new, empty profile for every run
  std::vector<std::string> argv{kChromium,
                                "--headless",
                                "--disable-gpu",
                                "--disable-quic",
                                "--no-first-run",
                                "--disable-background-networking",
                                "--disable-component-update",
                                "--disable-sync",
                                "--lang=en-US",
                                "--user-data-dir=" + profile.path(),
                                "--window-size=1000,1400",
                                "--hide-scrollbars"};
  if (geteuid() == 0) argv.push_back("--no-sandbox");  // Chromium refuses root otherwise
  argv.push_back(action);
  argv.push_back(url);
  ChildProcess::Options options;
  options.argv = argv;
  options.env = {{"PATH", "/usr/bin:/bin"}, {"HOME", profile.path()}, {"LANG", "en_US.UTF-8"},
                 {"LANGUAGE", "en_US"}};
  options.output_path = work + "/chromium.out";
  options.error_path = work + "/chromium.err";
  std::filesystem::remove(options.output_path);
  ChildProcess chromium(options);
  int status = chromium.WaitOrKill(120.0);
  *diagnostics = "chromium ended with status " + std::to_string(status) + "; its messages:\n" +
                 ReadFile(options.error_path);
  return ReadFile(options.output_path);
}

class BrowserTest : public ::testing::TestWithParam<BrowserCase> {};

TEST_P(BrowserTest, ShowsThePageTextAsWritten) {
  const BrowserCase& page = GetParam();
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed (apt-get install chromium)";
  if (std::string missing = WebServer::Missing(ServerKind::kLighttpd); !missing.empty()) {
    GTEST_SKIP() << missing;
  }
  std::string database = SampleDatabase();
  if (page.needs_database && database.empty()) {
    GTEST_SKIP() << "the sample database was not written (jetstruct-sampledb is not built)";
  }
  Installed installed = InstalledTree();
  ASSERT_TRUE(FileExists(installed.program)) << installed.program << " was not installed";
  ScratchDir work;
  std::string why;
  std::unique_ptr<WebServer> server = WebServer::Start(ServerKind::kLighttpd, installed, work.path(), &why);
  ASSERT_NE(server, nullptr) << why;

  std::string query = page.query;
  if (size_t at = query.find("{db}"); at != std::string::npos) query.replace(at, 4, UrlEscape(database));
  Request request{"GET", query, "", {}};
  CgiResponse direct =
      RunCgi(installed.program, request.CgiEnvironment(CgiUrl(), server->port()), request.Body());
  ASSERT_EQ(direct.error, "");
  bool decoded = false;
  std::string written = Cp932ToUtf8(direct.body, &decoded);
  ASSERT_TRUE(decoded) << "the page is not valid Shift-JIS";

  std::string url = "http://127.0.0.1:" + std::to_string(server->port()) + CgiUrl() +
                    (query.empty() ? "" : "?" + query);
  std::string diagnostics;
  std::string dom = RunChromium(url, "--dump-dom", work.path(), &diagnostics);
  ASSERT_NE(dom.find("<body"), std::string::npos) << "no document came back\n" << diagnostics;
  EXPECT_EQ(VisibleText(Between(dom, "<title>", "</title>")),
            VisibleText(Between(written, "<TITLE>", "</TITLE>")));
  EXPECT_EQ(VisibleText(dom), VisibleText(written));

  std::filesystem::create_directories(JETSTRUCT_SERVE_SCREENSHOT_DIR);
  const std::string shot = std::string(JETSTRUCT_SERVE_SCREENSHOT_DIR) + "/" + page.name + ".png";
  std::filesystem::remove(shot);
  RunChromium(url, "--screenshot=" + shot, work.path(), &diagnostics);
  ASSERT_EQ(ReadFile(shot).substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8)) << diagnostics;
  std::cout << "screenshot of the " << page.name << " page: " << shot << "\n";
}

INSTANTIATE_TEST_SUITE_P(Pages, BrowserTest, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jetstruct::serve
