// The shared folder of real databases, when it is there: its path comes from
// the build (JETSTRUCT_SHARED_FIXTURES). Tests over it run one case per
// file; when the folder is absent they get a single empty case, which skips
// and says so.
#ifndef JETSTRUCT_TESTS_JET_FIXTURE_FILES_H_
#define JETSTRUCT_TESTS_JET_FIXTURE_FILES_H_

#include <string>
#include <vector>

namespace jetstruct::jet::testing {

std::string FixtureFolder();
// Paths relative to the folder, sorted; {""} when the folder is absent.
std::vector<std::string> FixtureFiles();
std::string ReadFixture(const std::string& relative_path);
// A test name made of the path's letters and digits.
std::string TestName(const std::string& relative_path);

}  // namespace jetstruct::jet::testing

#endif  // JETSTRUCT_TESTS_JET_FIXTURE_FILES_H_
