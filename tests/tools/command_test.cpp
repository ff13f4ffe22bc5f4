// The commands write the very bytes the library makes for their options,
// and refuse what they cannot do with a usage line and exit status 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "jetwrite/sample_database.h"
#include "jetwrite/sized_database.h"
#include "jetwrite/writer.h"
#include "scratch_folder.h"

namespace jetstruct::jetwrite {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int RunCommand(const std::string& command) {
  const int status = std::system((command + " 2>/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct CommandCase {
  std::string name;
  std::string arguments;  // before -o FILE
  Database (*expected)();
};

class CommandTest : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandTest, WritesTheLibrarysBytes) {
  const ::jetstruct::testing_support::ScratchFolder scratch("jetstruct-command");
  const std::string path = scratch.File("written.mdb");
  ASSERT_EQ(RunCommand(GetParam().arguments + " -o " + path), 0);
  EXPECT_TRUE(ReadFile(path) == WriteDatabase(GetParam().expected()));
}

const std::string kMkdb = JETWRITE_MKDB;
const std::string kSampledb = JETWRITE_SAMPLEDB;

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTest,
    testing::Values(
        CommandCase{"MkdbDefaults", kMkdb, [] { return SizedDatabase({}); }},
        CommandCase{"MkdbJet3", kMkdb + " --tables 7 --columns 30 --rows 12 --format jet3",
                    [] {
                      return SizedDatabase({Format::kJet3, 7, 30, 12});
                    }},
        CommandCase{"MkdbJet4", kMkdb + " --format jet4 --rows 3 --tables 100",
                    [] {
                      return SizedDatabase({Format::kJet4, 100, 20, 3});
                    }},
        CommandCase{"SampleDefault", kSampledb, [] { return SampleDatabase(Format::kJet3); }},
        CommandCase{"SampleJet4", kSampledb + " --format jet4",
                    [] { return SampleDatabase(Format::kJet4); }}),
    [](const auto& info) { return info.param.name; });

struct UsageCase {
  std::string name;
  std::string command;
};

class UsageTest : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, RefusesWithStatus2) { EXPECT_EQ(RunCommand(GetParam().command), 2); }

INSTANTIATE_TEST_SUITE_P(
    Commands, UsageTest,
    testing::Values(UsageCase{"MkdbWithoutOutput", kMkdb},
                    UsageCase{"MkdbTablesWithoutCount", kMkdb + " --tables"},
                    UsageCase{"MkdbTablesNotANumber", kMkdb + " --tables x -o f"},
                    UsageCase{"MkdbTablesNegative", kMkdb + " --tables -1 -o f"},
                    UsageCase{"MkdbUnknownFormat", kMkdb + " --format jet5 -o f"},
                    UsageCase{"MkdbUnknownOption", kMkdb + " --rows 5 --what 1 -o f"},
                    UsageCase{"SampledbWithoutOutput", kSampledb},
                    UsageCase{"SampledbUnknownFormat", kSampledb + " --format ace -o f"},
                    UsageCase{"SampledbOutputWithoutFile", kSampledb + " -o"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace jetstruct::jetwrite
