// The check, shared by the tests of every folder, that a step raises
// jetstruct::base::Failure: by number and, where a test states it, the exact
// description. A failure other than the one expected is reported with the
// place that raised it. The failure caught is returned for the tests that
// look further (where it was raised).
#ifndef JETSTRUCT_TESTS_SUPPORT_EXPECT_FAILURE_H_
#define JETSTRUCT_TESTS_SUPPORT_EXPECT_FAILURE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/failure.h"
#include "base/failure_catalogue.h"
#include "gtest/gtest.h"

namespace jetstruct {

template <typename Step>
std::optional<base::Failure> ExpectFailure(
    Step&& step, int32_t number, std::optional<std::u16string_view> description = std::nullopt) {
  try {
    step();
  } catch (const base::Failure& failure) {
    EXPECT_EQ(failure.number(), number) << "raised at " << failure.origin();
    if (description) {
      EXPECT_EQ(failure.description(), *description) << "raised at " << failure.origin();
    }
    return failure;
  }
  ADD_FAILURE() << "no failure raised; expected number " << number;
  return std::nullopt;
}

// The number of `kind` and its description, naming `subject`.
template <typename Step>
std::optional<base::Failure> ExpectFailure(Step&& step, base::FailureKind kind,
                                           std::u16string_view subject = {}) {
  return ExpectFailure(std::forward<Step>(step), base::FailureNumber(kind),
                       base::FailureDescription(kind, subject));
}

}  // namespace jetstruct

#endif  // JETSTRUCT_TESTS_SUPPORT_EXPECT_FAILURE_H_
