// The database folder, through the built program: with
// JETSTRUCT_DATABASE_FOLDER set, a name opens only when it resolves to a
// regular file inside that folder, and any other name gets the page of a
// missing file, whatever is there. Every case is also run without the
// setting, to show that what it hides is there to be found.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <filesystem>
#include <string>
#include <vector>

#include "expected_page.h"
#include "gtest/gtest.h"
#include "jetwrite/sample_database.h"
#include "jetwrite/writer.h"
#include "process_runner.h"
#include "scratch_folder.h"

namespace jetstruct::testing_support {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = JETSTRUCT_TEST_PROGRAM;
const std::string kFolderVariable = "JETSTRUCT_DATABASE_FOLDER=";

enum class Expect {
  kOpens,   // the page is the one without the setting, and no missing file's
  kHidden,  // the page is a missing file's, and without the setting it is not
};

struct FolderCase {
  const char* name;
  std::string folder;  // the setting; {root} stands for the scratch tree
  std::string dbname;  // plain characters only: the query string carries it as it is
  Expect expect;
  bool posts_database = false;  // the sample database as the body, in a regular file
};

const FolderCase kCases[] = {
    {"FileInside", "{root}/data", "{root}/data/inside.mdb", Expect::kOpens},
    {"SymlinkWithinFolder", "{root}/data", "{root}/data/to-inside", Expect::kOpens},
    {"FolderNamedThroughSymlink", "{root}/data-link/", "{root}/data/inside.mdb", Expect::kOpens},
    {"EmptySettingConfinesNothing", "", "{root}/outside.mdb", Expect::kOpens},
    {"FileOutside", "{root}/data", "{root}/outside.mdb", Expect::kHidden},
    {"DotDotEscape", "{root}/data", "{root}/data/../outside.mdb", Expect::kHidden},
    {"DotDotOutAndBack", "{root}/data", "{root}/data/../data/inside.mdb", Expect::kHidden},
    {"DotDotOfExistingFolderBefore", "{root}/data", "/etc/..{root}/data/inside.mdb", Expect::kHidden},
    {"DotDotOfMissingFolderBefore", "{root}/data", "/etc-no-such/..{root}/data/inside.mdb",
     Expect::kHidden},
    {"DotDotBelowFolder", "{root}/data", "{root}/data/sub/../inside.mdb", Expect::kOpens},
    {"SymlinkOutOfFolder", "{root}/data", "{root}/data/to-outside", Expect::kHidden},
    {"FolderParent", "{root}/data", "{root}", Expect::kHidden},
    {"FolderItself", "{root}/data", "{root}/data", Expect::kHidden},
    {"FolderInside", "{root}/data", "{root}/data/sub", Expect::kHidden},
    {"DevZero", "{root}/data", "/dev/zero", Expect::kHidden},
    {"DevStdinOnPostCarryingDatabase", "{root}/data", "/dev/stdin", Expect::kHidden, true},
};

// The scratch tree, made once for the suite:
//   outside.mdb          the sample database
//   data/inside.mdb      the same bytes
//   data/sub/            a folder
//   data/to-inside  ->   inside.mdb
//   data/to-outside ->   ../outside.mdb
//   data-link       ->   data
//   data/racedir/x.mdb   the sample database
//   outside-folder/x.mdb the Jet 3 sample database, whose report differs
//   data/racelink   ->   ../outside-folder
class DatabaseFolder : public testing::TestWithParam<FolderCase> {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new ScratchFolder("jetstruct-folder");
    sample_ = new std::string(jetwrite::WriteDatabase(jetwrite::SampleDatabase(jetwrite::Format::kJet4)));
    const fs::path& root = scratch_->path();
    fs::create_directories(root / "data" / "sub");
    jetwrite::WriteDatabaseFile(jetwrite::SampleDatabase(jetwrite::Format::kJet4),
                                (root / "outside.mdb").string());
    fs::copy_file(root / "outside.mdb", root / "data" / "inside.mdb");
    fs::create_symlink("inside.mdb", root / "data" / "to-inside");
    fs::create_symlink("../outside.mdb", root / "data" / "to-outside");
    fs::create_directory_symlink("data", root / "data-link");
    fs::create_directories(root / "data" / "racedir");
    fs::create_directories(root / "outside-folder");
    fs::copy_file(root / "outside.mdb", root / "data" / "racedir" / "x.mdb");
    jetwrite::WriteDatabaseFile(jetwrite::SampleDatabase(jetwrite::Format::kJet3),
                                (root / "outside-folder" / "x.mdb").string());
    fs::create_directory_symlink("../outside-folder", root / "data" / "racelink");
  }
  static void TearDownTestSuite() {
    delete scratch_;
    delete sample_;
    scratch_ = nullptr;
    sample_ = nullptr;
  }

  static std::string InTree(std::string text) {
    for (size_t at; (at = text.find("{root}")) != std::string::npos;) text.replace(at, 6, scratch_->path().string());
    return text;
  }

  // The whole response to a request for `dbname`, with `folder_setting`
  // added to the environment (none when empty).
  static std::string Page(const FolderCase& c, const std::string& dbname,
                          const std::string& folder_setting) {
    std::vector<std::string> environment = {"QUERY_STRING=dbname=" + dbname, "SCRIPT_NAME=/j"};
    std::vector<std::string> body;
    if (c.posts_database) {
      environment.push_back("REQUEST_METHOD=POST");
      environment.push_back("CONTENT_TYPE=application/octet-stream");
      environment.push_back("CONTENT_LENGTH=" + std::to_string(sample_->size()));
      body.push_back(*sample_);
    }
    if (!folder_setting.empty()) environment.push_back(folder_setting);
    const ProcessRun run = RunCgi(kProgram, environment, body, Output::kPipe,
                                  c.posts_database ? Input::kRegularFile : Input::kPipe);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    return run.output;
  }

  static ScratchFolder* scratch_;
  static std::string* sample_;
};

ScratchFolder* DatabaseFolder::scratch_ = nullptr;
std::string* DatabaseFolder::sample_ = nullptr;

TEST_P(DatabaseFolder, GivesPage) {
  const FolderCase& c = GetParam();
  const std::string dbname = InTree(c.dbname);
  const std::string missing_page = Response(
      ErrorPage("/j", "Couldn't find file '" + dbname + "'. Error Number =  3024"));
  const std::string confined = Page(c, dbname, kFolderVariable + InTree(c.folder));
  const std::string unconfined = Page(c, dbname, "");
  if (c.expect == Expect::kOpens) {
    EXPECT_EQ(confined, unconfined);
    EXPECT_NE(confined, missing_page);
  } else {
    EXPECT_EQ(confined, missing_page);
    EXPECT_NE(unconfined, missing_page);
  }
}

INSTANTIATE_TEST_SUITE_P(Names, DatabaseFolder, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether a folder before the ".." exists outside makes no difference to
// the page, once the name (which differs) is masked.
TEST_F(DatabaseFolder, DotDotBeforeFolderTellsNothingOfWhatExists) {
  std::vector<std::string> pages;
  for (const char* before : {"/etc", "/etc-no-such"}) {
    const std::string dbname = before + InTree("/..{root}/data/inside.mdb");
    std::string page = Page(FolderCase{}, dbname, kFolderVariable + InTree("{root}/data"));
    const size_t at = page.find(dbname);
    ASSERT_NE(at, std::string::npos);
    pages.push_back(page.replace(at, dbname.size(), "NAME"));
  }
  EXPECT_EQ(pages[0], pages[1]);
}

// A folder inside exchanged, again and again, with a symlink to a folder
// outside that holds a database of the same name, while four requesters
// ask for it: every page is the report of the database inside or the page
// of a missing file, never the report of the one outside.
TEST_F(DatabaseFolder, FolderSwappedDuringRequestsNeverLeadsOutside) {
  const std::string folder = kFolderVariable + InTree("{root}/data");
  const std::string dbname = InTree("{root}/data/racedir/x.mdb");
  const std::string inside_page = Page(FolderCase{}, dbname, folder);
  const std::string missing_page =
      Response(ErrorPage("/j", "Couldn't find file '" + dbname + "'. Error Number =  3024"));
  ASSERT_NE(inside_page, missing_page);
  const int data = ::open(InTree("{root}/data").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(data, 0);
  std::atomic<bool> running{true};
  std::atomic<int> exchanges{0};
  std::thread swapper([&] {
    while (running) {
      if (::renameat2(data, "racedir", data, "racelink", RENAME_EXCHANGE) == 0) ++exchanges;
    }
  });
  std::atomic<int> inside{0}, missing{0}, outside{0};
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::vector<std::thread> requesters;
  for (int i = 0; i < 4; ++i) {
    requesters.emplace_back([&] {
      while (std::chrono::steady_clock::now() < until) {
        const std::string page = Page(FolderCase{}, dbname, folder);
        (page == inside_page ? inside : page == missing_page ? missing : outside)++;
      }
    });
  }
  for (std::thread& requester : requesters) requester.join();
  running = false;
  swapper.join();
  // The tree as it was, for the cases after this one.
  if (exchanges % 2 == 1) ::renameat2(data, "racedir", data, "racelink", RENAME_EXCHANGE);
  ::close(data);
  std::printf("requests: %d inside, %d missing, %d outside; %d exchanges\n", inside.load(),
              missing.load(), outside.load(), exchanges.load());
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 0);
}

}  // namespace
}  // namespace jetstruct::testing_support
