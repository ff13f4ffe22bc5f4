// Opening fails with Jet's number and text, and leaves nothing open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dao/engine.h"
#include "expect_failure.h"
#include "jet/database.h"
#include "model_test_support.h"
#include "scratch_folder.h"

namespace jetstruct::dao {
namespace {

namespace fs = std::filesystem;
using enum base::FailureKind;
using testing_support::FromUtf8;
using ::jetstruct::testing_support::ScratchFolder;

class OpenFailureTest : public testing::Test {
 protected:
  // Opening `name` fails with the number of `kind` and its text naming
  // `name`, and no descriptor stays open.
  void ExpectOpenFails(const std::u16string& name, base::FailureKind kind) {
    const int descriptors = testing_support::OpenDescriptorCount();
    ExpectFailure([&] { testing_support::Open(name); }, kind, name);
    EXPECT_EQ(testing_support::OpenDescriptorCount(), descriptors);
  }

  std::u16string Name(const std::string& leaf) const { return FromUtf8((folder_ / leaf).string()); }

  void Write(const std::string& leaf, const std::string& bytes) const {
    std::ofstream(folder_ / leaf, std::ios::binary) << bytes;
  }

  // Reachable by the user RunUnprivileged runs as.
  ScratchFolder scratch_{"jetstruct-test", ScratchFolder::Reach::kEveryone};
  const fs::path& folder_ = scratch_.path();
};

TEST_F(OpenFailureTest, MissingFile) { ExpectOpenFails(Name("absent.mdb"), kFileNotFound); }

TEST_F(OpenFailureTest, MissingFolder) {
  ExpectOpenFails(Name("no/such/folder/x.mdb"), kInvalidPath);
}

TEST_F(OpenFailureTest, Folder) { ExpectOpenFails(FromUtf8(folder_.string()), kCannotOpen); }

TEST_F(OpenFailureTest, UnreadableFile) {
  Write("locked.mdb", std::string(4096, '\0'));
  fs::permissions(folder_ / "locked.mdb", fs::perms::none);
  // As a user the permissions bind (root reads every file): the number and
  // text of the failure, and whether a descriptor stayed open.
  const std::u16string name = Name("locked.mdb");
  const std::string seen = ::jetstruct::testing_support::RunUnprivileged(folder_, [&]() -> std::string {
    const int descriptors = testing_support::OpenDescriptorCount();
    std::string outcome = "opened";
    try {
      testing_support::Open(name);
    } catch (const base::Failure& failure) {
      outcome = std::to_string(failure.number()) + " " + testing_support::ToUtf8(failure.description());
    }
    return outcome + ", descriptors left open: " +
           std::to_string(testing_support::OpenDescriptorCount() - descriptors);
  });
  EXPECT_EQ(seen, std::to_string(base::FailureNumber(kCannotOpen)) + " " +
                      testing_support::ToUtf8(base::FailureDescription(kCannotOpen, name)) +
                      ", descriptors left open: 0");
}

TEST_F(OpenFailureTest, NotADatabase) {
  Write("junk.mdb", std::string(8192, 'x'));
  ExpectOpenFails(Name("junk.mdb"), kUnrecognizedFormat);
}

TEST_F(OpenFailureTest, NameHoldingNulIsNoFileName) {
  ExpectOpenFails(Name("a") + std::u16string(1, u'\0') + u"b", kInvalidFileName);
}

TEST_F(OpenFailureTest, JapaneseNameIsTheUtf8FileOfThatName) {
  // A name that reached us through Shift-JIS escapes names the UTF-8 file.
  const std::u16string leaf = u"\u9867\u5ba2.mdb";  // 顧客.mdb
  const std::string utf8_leaf = testing_support::ToUtf8(leaf);
  Write(utf8_leaf, std::string(8192, 'x'));
  // found, not a database
  ExpectOpenFails(FromUtf8(folder_.string()) + u"/" + leaf, kUnrecognizedFormat);
  fs::remove(folder_ / utf8_leaf);
  ExpectOpenFails(FromUtf8(folder_.string()) + u"/" + leaf, kFileNotFound);
}

TEST_F(OpenFailureTest, RelativeNameIsRelativeToWorkingDirectory) {
  Write("relative.mdb", std::string(8192, 'x'));
  const fs::path before = fs::current_path();
  fs::current_path(folder_);
  ExpectOpenFails(u"relative.mdb", kUnrecognizedFormat);
  fs::current_path(before);
}

TEST(WorkspacesTest, OnlyTheDefaultWorkspaceExists) {
  auto workspaces = DBEngine().Workspaces();
  EXPECT_EQ(workspaces->Count(), 1);
  EXPECT_NE(workspaces->Item(0), nullptr);
  ExpectFailure([&] { workspaces->Item(1); }, 3265);
  EXPECT_EQ(&DBEngine(), &DBEngine());
}

}  // namespace
}  // namespace jetstruct::dao
