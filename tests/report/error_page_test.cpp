// The report under the request's trap, in a child process: what reaches
// standard output when the model fails, for a regular file and for a pipe.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "gateway/request.h"
#include "memory_model.h"
#include "page_capture.h"
#include "report/report.h"
#include "sample_pages.h"

namespace jetstruct::report::testing {
namespace {

// The engine the child's report stage reads; RunRequest takes a plain
// function, so it is reached through this.
MemoryEngine* child_engine = nullptr;

void ReportStage() { ReportDatabaseStructure(*child_engine); }

// Forks a child that serves the request for C:\db\sales.mdb on `engine`
// with standard output on `output_fd`, and waits for it to end.
void ServeInChild(MemoryEngine& engine, int output_fd) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(output_fd, STDOUT_FILENO);
    setenv("REQUEST_METHOD", "GET", 1);
    setenv("QUERY_STRING", "dbname=C%3A%5Cdb%5Csales.mdb", 1);
    setenv("SCRIPT_NAME", "/cgi-bin/jetstruct", 1);
    unsetenv("CONTENT_LENGTH");
    child_engine = &engine;
    gateway::RunRequest(ReportStage, {.idle = std::chrono::seconds(30), .whole = std::chrono::seconds(30)});  // a GET: no body is read
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
  return bytes;
}

// The internal-error page of the request ServeInChild makes.
Lines ErrorPage(const std::string& error_text) {
  return testing_support::ErrorPage("/cgi-bin/jetstruct", error_text);
}

const std::string kModelErrorText = "カレント レコードがありません。 Error Number =  3021";

// OneOfEverything with its query's SQL failing, and the part of its page
// written before the failure: far longer than the internal-error page.
DatabaseData FailingLate() {
  DatabaseData database = OneOfEverything();
  database.querydefs[0].failing = "SQL";
  return database;
}

Lines FailingLatePartialPage() {
  const Lines page = OneOfEverythingPage();
  const auto last = std::find(page.begin(), page.end(), "<br>ReturnsRecords:True");
  return Lines(page.begin(), last + 1);
}

class RegularFile {
 public:
  RegularFile() : file_(std::tmpfile()) {}
  ~RegularFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  int fd() const { return fileno(file_); }
  std::string Contents() const {
    lseek(fd(), 0, SEEK_SET);
    return ReadAll(fd());
  }

 private:
  FILE* file_;
};

TEST(ReportErrorPageTest, AFailureMidPageLeavesTheErrorPageAloneInAFile) {
  MemoryEngine engine(FailingLate());
  const RegularFile output;
  ASSERT_GT(Response(FailingLatePartialPage()).size(), Response(ErrorPage(kModelErrorText)).size());
  ServeInChild(engine, output.fd());
  EXPECT_EQ(output.Contents(), Response(ErrorPage(kModelErrorText)));
}

TEST(ReportErrorPageTest, AFailureMidPageFollowsThePartialPageOnAPipe) {
  MemoryEngine engine(FailingLate());
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // The whole response fits the pipe's buffer, so the child never blocks.
  ServeInChild(engine, pipe_fds[1]);
  close(pipe_fds[1]);
  EXPECT_EQ(ReadAll(pipe_fds[0]), Response(Concat({FailingLatePartialPage(), ErrorPage(kModelErrorText)})));
  close(pipe_fds[0]);
}

TEST(ReportErrorPageTest, AFailedOpenGivesTheErrorPageAlone) {
  MemoryEngine engine(DatabaseData{});
  engine.open_failure = base::Failure(3024, u"ファイル 'C:\\db\\sales.mdb' が見つかりません。");
  const RegularFile output;
  ServeInChild(engine, output.fd());
  EXPECT_EQ(output.Contents(),
            Response(ErrorPage("ファイル 'C:\\db\\sales.mdb' が見つかりません。 Error Number =  3024")));
}

TEST(ReportErrorPageTest, ACompleteReportUnderTheTrap) {
  MemoryEngine engine(OneOfEverything());
  const RegularFile output;
  ServeInChild(engine, output.fd());
  EXPECT_EQ(output.Contents(), Response(OneOfEverythingPage()));
}

}  // namespace
}  // namespace jetstruct::report::testing
