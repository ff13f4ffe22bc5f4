// The pages in a real browser: headless Chromium, its language English, opens
// each page through lighttpd. The text of the document it builds must be the
// text of the page as written, Japanese included: nothing read in the wrong
// character set. A screenshot of each page is kept for a person to look at.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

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

// Chromium headless, English, on a new empty profile in `profile`, with
// nothing of its own going out to the network.
ChildProcess::Options ChromiumOptions(const ScratchDir& profile, const std::string& work) {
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
  ChildProcess::Options options;
  options.argv = argv;
  // Its temporary files too go into the profile, which the test removes.
  options.env = {{"PATH", "/usr/bin:/bin"}, {"HOME", profile.path()}, {"TMPDIR", profile.path()},
                 {"LANG", "en_US.UTF-8"}, {"LANGUAGE", "en_US"}};
  options.output_path = work + "/chromium.out";
  options.error_path = work + "/chromium.err";
  std::filesystem::remove(options.output_path);
  return options;
}

// Runs Chromium once on `url` with `action` (--dump-dom or --screenshot=...);
// what it wrote on standard output.
std::string RunChromium(const std::string& url, const std::string& action, const std::string& work,
                        std::string* diagnostics) {
  ScratchDir profile;
  ChildProcess::Options options = ChromiumOptions(profile, work);
  options.argv.push_back(action);
  options.argv.push_back(url);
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


// The value of the first string member `key` of a JSON text, decoded to
// UTF-8; "" when there is none.
std::string JsonString(const std::string& json, const std::string& key) {
  const std::string opening = "\"" + key + "\":\"";
  size_t at = json.find(opening);
  if (at == std::string::npos) return "";
  std::string out;
  const auto append_utf8 = [&out](unsigned c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  const auto hex4 = [&json](size_t from) { return std::stoul(json.substr(from, 4), nullptr, 16); };
  for (at += opening.size(); at < json.size() && json[at] != '"'; ++at) {
    if (json[at] != '\\') {
      out += json[at];
      continue;
    }
    const char escaped = json[++at];
    switch (escaped) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'u': {
        unsigned c = hex4(at + 1);
        at += 4;
        if (c >= 0xD800 && c < 0xDC00 && json.compare(at + 1, 2, "\\u") == 0) {
          c = 0x10000 + ((c - 0xD800) << 10) + (hex4(at + 3) - 0xDC00);
          at += 6;
        }
        append_utf8(c);
        break;
      }
      default: out += escaped;  // " \ /
    }
  }
  return out;
}

std::string JsonQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Chromium driven over its DevTools protocol on a pipe pair (descriptors 3
// and 4 of the browser, one JSON message per NUL-ended record), on one page.
class DevToolsBrowser {
 public:
  explicit DevToolsBrowser(const std::string& work) {
    int commands[2], replies[2];
    if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(replies, O_CLOEXEC) != 0) return;
    ChildProcess::Options options = ChromiumOptions(profile_, work);
    options.argv.push_back("--remote-debugging-pipe");
    options.argv.push_back("about:blank");
    options.descriptors = {{3, commands[0]}, {4, replies[1]}};
    error_path_ = options.error_path;
    chromium_ = std::make_unique<ChildProcess>(options);
    close(commands[0]);
    close(replies[1]);
    to_browser_ = commands[1];
    from_browser_ = replies[0];
    const std::string target = JsonString(Call("Target.createTarget", R"({"url":"about:blank"})"), "targetId");
    session_ = JsonString(
        Call("Target.attachToTarget", R"({"targetId":")" + target + R"(","flatten":true})"), "sessionId");
  }
  ~DevToolsBrowser() {
    if (to_browser_ >= 0) close(to_browser_);
    if (from_browser_ >= 0) close(from_browser_);
  }
  DevToolsBrowser(const DevToolsBrowser&) = delete;
  DevToolsBrowser& operator=(const DevToolsBrowser&) = delete;

  bool attached() const { return !session_.empty(); }
  std::string Diagnostics() const { return "chromium's messages:\n" + ReadFile(error_path_); }

  // Sends one command to the page (or, before it is attached, to the
  // browser) and returns its reply, "" when none came.
  std::string Call(const std::string& method, const std::string& params) {
    const int id = ++last_id_;
    std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" +
                          params + (session_.empty() ? "" : ",\"sessionId\":\"" + session_ + "\"") + "}";
    message.push_back('\0');
    if (write(to_browser_, message.data(), message.size()) != static_cast<ssize_t>(message.size())) return "";
    return Await("{\"id\":" + std::to_string(id) + ",");
  }

  // Waits for the page's event `method`; false when it did not come.
  bool AwaitEvent(const std::string& method) {
    return !Await("{\"method\":\"" + method + "\"").empty();
  }

  // Loads `url` and waits until the page has loaded.
  bool Open(const std::string& url) {
    return !Call("Page.navigate", "{\"url\":" + JsonQuoted(url) + "}").empty() && AwaitEvent("Page.loadEventFired");
  }

  // The string value of a script run in the page.
  std::string Evaluate(const std::string& expression) {
    return JsonString(
        Call("Runtime.evaluate", "{\"expression\":" + JsonQuoted(expression) + ",\"returnByValue\":true}"), "value");
  }

 private:
  // The first message that starts with `start`, of those set aside before
  // or of those to come (the others are set aside); "" when the browser
  // says nothing more for two minutes.
  std::string Await(const std::string& start) {
    const auto starts = [&start](const std::string& message) {
      return message.compare(0, start.size(), start) == 0;
    };
    if (auto kept = std::find_if(aside_.begin(), aside_.end(), starts); kept != aside_.end()) {
      std::string message = *kept;
      aside_.erase(kept);
      return message;
    }
    char buffer[65536];
    for (;;) {
      for (size_t end = pending_.find('\0'); end != std::string::npos; end = pending_.find('\0')) {
        std::string message = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (starts(message)) return message;
        aside_.push_back(std::move(message));
      }
      pollfd ready{from_browser_, POLLIN, 0};
      if (poll(&ready, 1, 120000) != 1) return "";
      ssize_t n = read(from_browser_, buffer, sizeof buffer);
      if (n <= 0) return "";
      pending_.append(buffer, static_cast<size_t>(n));
    }
  }

  ScratchDir profile_;
  std::string error_path_;
  std::unique_ptr<ChildProcess> chromium_;
  int to_browser_ = -1;
  int from_browser_ = -1;
  int last_id_ = 0;
  std::string session_;
  std::string pending_;                // read, not yet split into messages
  std::vector<std::string> aside_;     // messages not yet awaited
};

// A person's way to a report: the form, a Japanese path typed into its text
// box, Enter. The browser sends the path as Shift-JIS escapes (the form's
// ACCEPT-CHARSET), so the report that comes back is the one the program
// writes for those escapes.
TEST(FormInBrowser, OpensTheDatabaseTypedIn) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed (apt-get install chromium)";
  if (std::string missing = WebServer::Missing(ServerKind::kLighttpd); !missing.empty()) {
    GTEST_SKIP() << missing;
  }
  const std::string sample = SampleDatabase();
  if (sample.empty()) GTEST_SKIP() << "the sample database was not written (jetstruct-sampledb is not built)";
  Installed installed = InstalledTree();
  ASSERT_TRUE(FileExists(installed.program)) << installed.program << " was not installed";
  ScratchDir data;
  const std::string database = data.path() + "/売上.mdb";
  const std::string escaped = UrlEscape(data.path() + "/") + "%94%84%8F%E3.mdb";  // in Shift-JIS
  WriteFile(database, ReadFile(sample));
  chmod(database.c_str(), 0644);
  ScratchDir work;
  std::string why;
  std::unique_ptr<WebServer> server = WebServer::Start(ServerKind::kLighttpd, installed, work.path(), &why);
  ASSERT_NE(server, nullptr) << why;

  Request request{"POST", "", "application/x-www-form-urlencoded", {"dbname=" + escaped}};
  CgiResponse direct =
      RunCgi(installed.program, request.CgiEnvironment(CgiUrl(), server->port()), request.Body());
  ASSERT_EQ(direct.error, "");
  ASSERT_EQ(PageTitle(direct.body), database + "の構造") << "the program does not write the report";
  bool decoded = false;
  const std::string written = Cp932ToUtf8(direct.body, &decoded);
  ASSERT_TRUE(decoded) << "the page is not valid Shift-JIS";

  DevToolsBrowser browser(work.path());
  ASSERT_TRUE(browser.attached()) << "no page to drive\n" << browser.Diagnostics();
  ASSERT_FALSE(browser.Call("Page.enable", "{}").empty()) << browser.Diagnostics();
  const std::string origin = "http://127.0.0.1:" + std::to_string(server->port());
  ASSERT_TRUE(browser.Open(origin + FormUrl())) << browser.Diagnostics();
  ASSERT_EQ(browser.Evaluate("document.characterSet"), "Shift_JIS");
  ASSERT_EQ(browser.Evaluate("document.querySelector('input[name=dbname]').focus();"
                             "document.activeElement.name"),
            "dbname");
  // Text arrives in the box as a Japanese input method commits it.
  ASSERT_FALSE(browser.Call("Input.insertText", "{\"text\":" + JsonQuoted(database) + "}").empty());
  ASSERT_EQ(browser.Evaluate("document.activeElement.value"), database);
  for (const char* type : {"keyDown", "keyUp"}) {
    browser.Call("Input.dispatchKeyEvent", std::string("{\"type\":\"") + type +
                                               R"(","key":"Enter","code":"Enter","windowsVirtualKeyCode":13,"text":"\r"})");
  }
  ASSERT_TRUE(browser.AwaitEvent("Page.loadEventFired")) << browser.Diagnostics();

  EXPECT_EQ(browser.Evaluate("location.pathname"), CgiUrl());
  const std::string dom = browser.Evaluate("document.documentElement.outerHTML");
  EXPECT_EQ(VisibleText(Between(dom, "<title>", "</title>")), database + "の構造");
  EXPECT_EQ(VisibleText(dom), VisibleText(written));
}

}  // namespace
}  // namespace jetstruct::serve
