// Many report requests at once through lighttpd: every response is the page
// the program writes when run directly, and no request leaves a process.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "serve_harness.h"

namespace jetstruct::serve {
namespace {

constexpr int kRequests = 500;
constexpr int kAtATime = 32;

TEST(ServeConcurrency, FiveHundredReportsThirtyTwoAtATime) {
  if (std::string missing = WebServer::Missing(ServerKind::kLighttpd); !missing.empty()) {
    GTEST_SKIP() << missing;
  }
  std::string database = SampleDatabase();
  if (database.empty()) database = SharedFixture("northwind-editor/Nwind.mdb");
  if (database.empty()) {
    GTEST_SKIP() << "no database to report on: no sample database (jetstruct-sampledb is not built) "
                    "and no ../shared fixtures";
  }
  Installed installed = InstalledTree();
  ASSERT_TRUE(FileExists(installed.program)) << installed.program << " was not installed";

  ScratchDir data;
  const std::string copy = data.path() + "/report.mdb";
  WriteFile(copy, ReadFile(database));
  chmod(copy.c_str(), 0644);
  ScratchDir work;
  std::string why;
  std::unique_ptr<WebServer> server = WebServer::Start(ServerKind::kLighttpd, installed, work.path(), &why);
  ASSERT_NE(server, nullptr) << why;

  Request request{"GET", "dbname=" + UrlEscape(copy), "", {}};
  CgiResponse direct =
      RunCgi(installed.program, request.CgiEnvironment(CgiUrl(), server->port()), request.Body());
  ASSERT_EQ(direct.error, "");
  ASSERT_EQ(PageTitle(direct.body), copy + "の構造") << "the program does not write the report";

  std::atomic<int> next{0};
  std::atomic<int> right{0};
  std::mutex first_wrong_lock;
  std::string first_wrong;
  std::vector<std::thread> clients;
  for (int i = 0; i < kAtATime; ++i) {
    clients.emplace_back([&] {
      while (next.fetch_add(1) < kRequests) {
        HttpResponse served = Exchange(server->port(), request.Wire(CgiUrl()));
        if (served.error.empty() && served.status == direct.status && served.body == direct.body) {
          ++right;
          continue;
        }
        std::lock_guard<std::mutex> hold(first_wrong_lock);
        if (first_wrong.empty()) {
          first_wrong = served.error.empty() ? "status " + std::to_string(served.status) + ", " +
                                                   DescribeDifference(direct.body, served.body)
                                             : served.error;
        }
      }
    });
  }
  for (auto& client : clients) client.join();
  EXPECT_EQ(right.load(), kRequests) << "first wrong response: " << first_wrong << "\n" << server->Log();

  // Every CGI process must have ended and been reaped by the server. The
  // last ones may still be exiting as their responses arrive: wait a little.
  std::vector<pid_t> left;
  for (int attempt = 0; attempt < 100; ++attempt) {
    left = ChildrenOf(server->pid());
    if (left.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(left.empty()) << left.size() << " processes still hang from the server";
  EXPECT_TRUE(ProcessesRunning(installed.program).empty()) << "the program still runs somewhere";
}

}  // namespace
}  // namespace jetstruct::serve
