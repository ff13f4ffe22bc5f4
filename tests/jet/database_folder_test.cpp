// The database folder: which names open beneath it, and that none leaves it
// while a folder inside is swapped for a symlink to one outside. Each case
// runs with the kernel's resolution and with the walk alone, which must
// agree. The file inside is a Jet 4 database, the one outside Jet 3, so
// that what opened tells where it was.
#include "jet/database_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "expect_failure.h"
#include "gtest/gtest.h"
#include "jetwrite/sample_database.h"
#include "jetwrite/writer.h"

namespace jetstruct::jet {
namespace {

namespace fs = std::filesystem;

using Resolution = DatabaseFolder::Resolution;

// A scratch tree, removed with its owner:
//   outside.mdb                 Jet 3
//   outside-folder/x.mdb        Jet 3
//   data/inside.mdb             Jet 4
//   data/sub/deeper.mdb         Jet 4
//   data/sub/up          ->     ../inside.mdb
//   data/to-inside       ->     inside.mdb
//   data/to-sub          ->     sub
//   data/to-outside      ->     ../outside.mdb
//   data/absolute        ->     <root>/data/inside.mdb
//   data/loop            ->     loop
//   data/fifo                   a FIFO
//   data/racedir/x.mdb          Jet 4
//   data/racelink        ->     ../outside-folder
//   data-link            ->     data
class ScratchTree {
 public:
  ScratchTree() {
    std::string pattern = (fs::temp_directory_path() / "jetstruct-folder-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    root_ = pattern;
    const auto inside = jetwrite::SampleDatabase(jetwrite::Format::kJet4);
    const auto outside = jetwrite::SampleDatabase(jetwrite::Format::kJet3);
    fs::create_directories(root_ / "data" / "sub");
    fs::create_directories(root_ / "data" / "racedir");
    fs::create_directories(root_ / "outside-folder");
    jetwrite::WriteDatabaseFile(outside, (root_ / "outside.mdb").string());
    jetwrite::WriteDatabaseFile(outside, (root_ / "outside-folder" / "x.mdb").string());
    jetwrite::WriteDatabaseFile(inside, (root_ / "data" / "inside.mdb").string());
    jetwrite::WriteDatabaseFile(inside, (root_ / "data" / "sub" / "deeper.mdb").string());
    jetwrite::WriteDatabaseFile(inside, (root_ / "data" / "racedir" / "x.mdb").string());
    fs::create_symlink("../inside.mdb", root_ / "data" / "sub" / "up");
    fs::create_symlink("inside.mdb", root_ / "data" / "to-inside");
    fs::create_symlink("sub", root_ / "data" / "to-sub");
    fs::create_symlink("../outside.mdb", root_ / "data" / "to-outside");
    fs::create_symlink(root_ / "data" / "inside.mdb", root_ / "data" / "absolute");
    fs::create_symlink("loop", root_ / "data" / "loop");
    fs::create_symlink("../outside-folder", root_ / "data" / "racelink");
    fs::create_directory_symlink("data", root_ / "data-link");
    if (::mkfifo((root_ / "data" / "fifo").c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
  }
  ~ScratchTree() { fs::remove_all(root_); }
  std::string In(const std::string& text) const {
    std::string out = text;
    for (size_t at; (at = out.find("{root}")) != std::string::npos;) out.replace(at, 6, root_.string());
    return out;
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

ScratchTree* tree = nullptr;

class TreeEnvironment : public testing::Environment {
 public:
  void SetUp() override { tree = new ScratchTree(); }
  void TearDown() override {
    delete tree;
    tree = nullptr;
  }
};
[[maybe_unused]] const auto* const kTree = testing::AddGlobalTestEnvironment(new TreeEnvironment);

constexpr int32_t kOpens = 0;

struct NameCase {
  const char* label;
  const char* folder;  // the setting; {root} stands for the scratch tree
  const char* name;
  int32_t number;  // kOpens, or the failure
};

const NameCase kNames[] = {
    {"FileInside", "{root}/data", "{root}/data/inside.mdb", kOpens},
    {"SymlinkInside", "{root}/data", "{root}/data/to-inside", kOpens},
    {"ThroughFolderSymlinkInside", "{root}/data", "{root}/data/to-sub/deeper.mdb", kOpens},
    {"SymlinkClimbingWithinFolder", "{root}/data", "{root}/data/sub/up", kOpens},
    {"DotDotBelowFolder", "{root}/data", "{root}/data/sub/../inside.mdb", kOpens},
    {"DotAndDoubleSlashes", "{root}/data/", "{root}//data/./inside.mdb", kOpens},
    {"FolderNamedAsSetting", "{root}/data-link", "{root}/data-link/inside.mdb", kOpens},
    {"FolderNamedAsResolved", "{root}/data-link", "{root}/data/inside.mdb", kOpens},
    {"FileOutside", "{root}/data", "{root}/outside.mdb", 3024},
    {"Missing", "{root}/data", "{root}/data/none.mdb", 3024},
    {"DotDotOutOfFolder", "{root}/data", "{root}/data/../outside.mdb", 3024},
    {"DotDotOutAndBack", "{root}/data", "{root}/data/../data/inside.mdb", 3024},
    {"DotDotOfExistingFolderBefore", "{root}/data", "/etc/..{root}/data/inside.mdb", 3024},
    {"DotDotOfMissingFolderBefore", "{root}/data", "/etc-no-such/..{root}/data/inside.mdb", 3024},
    {"SymlinkOutOfFolder", "{root}/data", "{root}/data/to-outside", 3024},
    {"AbsoluteSymlink", "{root}/data", "{root}/data/absolute", 3024},
    {"SymlinkLoop", "{root}/data", "{root}/data/loop", 3024},
    {"FolderItself", "{root}/data", "{root}/data", 3024},
    {"FolderInside", "{root}/data", "{root}/data/sub", 3024},
    {"Fifo", "{root}/data", "{root}/data/fifo", 3024},
    {"FolderOfOutsideThroughSymlink", "{root}/data", "{root}/data/racelink/x.mdb", 3024},
    {"SettingNamesNoFolder", "{root}/none", "{root}/none/inside.mdb", 3024},
};

class DatabaseFolderNames
    : public testing::TestWithParam<std::tuple<NameCase, Resolution>> {};

TEST_P(DatabaseFolderNames, OpensOrHides) {
  const auto& [c, resolution] = GetParam();
  const DatabaseFolder folder(tree->In(c.folder).c_str(), resolution);
  const std::string path = tree->In(c.name);
  if (c.number == kOpens) {
    EXPECT_EQ(folder.Open(path, u"name").header().format, Format::kJet4);
  } else {
    ExpectFailure([&] { folder.Open(path, u"name"); }, c.number);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, DatabaseFolderNames,
    testing::Combine(testing::ValuesIn(kNames), testing::Values(Resolution::kKernelFirst, Resolution::kWalk)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).label) +
             (std::get<1>(info.param) == Resolution::kWalk ? "_Walk" : "_Kernel");
    });

TEST(DatabaseFolder, WithoutSettingAnyPathOpens) {
  const DatabaseFolder folder("");
  EXPECT_EQ(folder.Open(tree->In("{root}/outside.mdb"), u"name").header().format, Format::kJet3);
}

class DatabaseFolderRace : public testing::TestWithParam<Resolution> {};

// One thread exchanges data/racedir with data/racelink (a symlink to a
// folder outside) as fast as it can, while four open data/racedir/x.mdb:
// each open finds the database inside or fails as a missing file, never
// the database outside.
TEST_P(DatabaseFolderRace, NoOpenLeavesTheFolder) {
  const DatabaseFolder folder(tree->In("{root}/data").c_str(), GetParam());
  const std::string data = tree->In("{root}/data");
  const int data_fd = ::open(data.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(data_fd, 0);
  std::atomic<bool> running{true};
  std::atomic<int> exchanges{0};
  std::thread swapper([&] {
    while (running) {
      if (::renameat2(data_fd, "racedir", data_fd, "racelink", RENAME_EXCHANGE) == 0) ++exchanges;
    }
  });
  std::atomic<int> inside{0}, missing{0}, outside{0};
  std::vector<std::thread> requesters;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  const std::string name = data + "/racedir/x.mdb";
  for (int i = 0; i < 4; ++i) {
    requesters.emplace_back([&] {
      while (std::chrono::steady_clock::now() < until) {
        try {
          (folder.Open(name, u"x").header().format == Format::kJet4 ? inside : outside)++;
        } catch (const base::Failure& failure) {
          (failure.number() == 3024 ? missing : outside)++;
        }
      }
    });
  }
  for (std::thread& requester : requesters) requester.join();
  running = false;
  swapper.join();
  // An even count of exchanges leaves the tree as it was.
  if (exchanges % 2 == 1) ::renameat2(data_fd, "racedir", data_fd, "racelink", RENAME_EXCHANGE);
  ::close(data_fd);
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 0);
  EXPECT_GT(exchanges, 0);
  std::printf("opens inside %d, missing %d, outside %d; exchanges %d\n", inside.load(), missing.load(),
              outside.load(), exchanges.load());
}

INSTANTIATE_TEST_SUITE_P(Resolutions, DatabaseFolderRace,
                         testing::Values(Resolution::kKernelFirst, Resolution::kWalk),
                         [](const auto& info) {
                           return std::string(info.param == Resolution::kWalk ? "Walk" : "Kernel");
                         });

}  // namespace
}  // namespace jetstruct::jet
