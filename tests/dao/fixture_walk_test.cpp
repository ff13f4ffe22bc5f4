// Every shared fixture, whatever it holds, is walked to the end or stops at
// a failure of the engine: never another exception, never a crash.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/failure.h"
#include "dao/name_order.h"
#include "fixture_manifest.h"
#include "model_test_support.h"
#include "model_walk.h"

namespace jetstruct::dao {
namespace {

TEST(FixtureWalkTest, EveryFixtureWalksOrFailsWithAJetNumber) {
  const auto folder = testing_support::SharedFixtures();
  if (folder.empty())
    GTEST_SKIP() << "no ../shared fixtures";
  int walked = 0;
  std::map<int32_t, int> failures;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    const auto refusal =
        jetstruct::testing_support::RefusalOf(entry.path().lexically_relative(folder).generic_string());
    try {
      auto database = testing_support::Open(entry.path());
      EXPECT_FALSE(refusal) << "opens, yet the fixture manifest has it fail with " << *refusal;
      EXPECT_GT(testing_support::WalkEverything(*database), 0);
      ++walked;
    } catch (const base::Failure& failure) {
      ++failures[failure.number()];
      EXPECT_GE(failure.number(), 3000) << testing_support::ToUtf8(failure.description())
                                        << ", raised at " << failure.origin();
      EXPECT_LT(failure.number(), 4000) << "raised at " << failure.origin();
      if (refusal) {
        EXPECT_EQ(failure.number(), *refusal) << "raised at " << failure.origin();
      } else {
        // Shown, so that a file the engine finds damaged is seen in the log.
        std::printf("  %s: %d %s\n", path.c_str(), failure.number(),
                    testing_support::ToUtf8(failure.description()).c_str());
      }
    }
  }
  std::printf("walked %d files;", walked);
  for (const auto& [number, count] : failures) std::printf(" %d x%d", number, count);
  std::printf("\n");
  EXPECT_GT(walked, 0);
}

// Jet stores each table's logical indexes sorted by its own collation; the
// order the model lists collections in by name must agree with it on every
// file, whatever its scripts.
TEST(FixtureWalkTest, NameOrderAgreesWithJetsStoredIndexOrder) {
  const auto folder = testing_support::SharedFixtures();
  if (folder.empty())
    GTEST_SKIP() << "no ../shared fixtures";
  int pairs = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    std::unique_ptr<dbmodel::Database> database;
    try {
      database = testing_support::Open(entry.path());
    } catch (const base::Failure&) {
      continue;  // refused files are the walk test's business
    }
    auto tables = database->TableDefs();
    for (int32_t t = 0; t < tables->Count(); ++t) {
      auto table = tables->Item(t);
      if (table->Attributes() & 0x60000000) continue;  // links
      auto indexes = table->Indexes();
      dbmodel::Text previous;
      for (int32_t i = 0; i < indexes->Count(); ++i) {
        dbmodel::Text name = indexes->Item(i)->Name();
        if (i > 0) {
          ++pairs;
          EXPECT_TRUE(NameBefore(previous, name))
              << entry.path().string() << " " << testing_support::ToUtf8(table->Name()) << ": "
              << testing_support::ToUtf8(previous) << " / " << testing_support::ToUtf8(name);
        }
        previous = std::move(name);
      }
    }
  }
  std::printf("%d stored index pairs compared\n", pairs);
}

}  // namespace
}  // namespace jetstruct::dao
