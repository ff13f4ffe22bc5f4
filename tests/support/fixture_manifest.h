// The shared fixtures that every walk over the folder treats apart, each
// once: the files whose open fails, with the number the open must fail with.
// Every other fixture opens and reads whole.
#ifndef JETSTRUCT_TESTS_SUPPORT_FIXTURE_MANIFEST_H_
#define JETSTRUCT_TESTS_SUPPORT_FIXTURE_MANIFEST_H_

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

namespace jetstruct::testing_support {

inline constexpr int32_t kPasswordSet = 3031;   // a database password (also Office-encrypted ACE)
inline constexpr int32_t kNotADatabase = 3343;  // no Jet file of a format the engine reads

struct RefusedFixture {
  std::string_view path;  // inside the fixtures folder
  int32_t failure;        // the number the open fails with
};

// Sorted by path.
inline constexpr RefusedFixture kRefusedFixtures[] = {
    {"jackcessencrypt/db-nonstandard.accdb", kPasswordSet},
    {"jackcessencrypt/db2007-enc.accdb", kPasswordSet},
    {"jackcessencrypt/db2007-oldenc.accdb", kPasswordSet},
    {"jackcessencrypt/db2013-enc.accdb", kPasswordSet},
    {"jackcessencrypt/money2001.mny", kNotADatabase},
    {"jdjs-pdms/JDJS-Process-Document-Management.mdb", kPasswordSet},
    {"mdb-reader/V2000_with-password.mdb", kPasswordSet},
    {"mdb-reader/V2010_with-password.accdb", kPasswordSet},
    {"mdb-reader/office-agile-4.2.accdb", kPasswordSet},
    {"not-jet/lock.mdb", kNotADatabase},
    {"psc/72736_test.mdb", kPasswordSet},
    {"ucanaccess/password.mdb", kPasswordSet},
};
static_assert(std::is_sorted(std::begin(kRefusedFixtures), std::end(kRefusedFixtures),
                             [](const RefusedFixture& a, const RefusedFixture& b) {
                               return a.path < b.path;
                             }));

// The number the fixture's open must fail with; none for a fixture that opens.
inline std::optional<int32_t> RefusalOf(std::string_view path) {
  const auto found = std::lower_bound(
      std::begin(kRefusedFixtures), std::end(kRefusedFixtures), path,
      [](const RefusedFixture& fixture, std::string_view wanted) { return fixture.path < wanted; });
  if (found == std::end(kRefusedFixtures) || found->path != path) return std::nullopt;
  return found->failure;
}

}  // namespace jetstruct::testing_support

#endif  // JETSTRUCT_TESTS_SUPPORT_FIXTURE_MANIFEST_H_
