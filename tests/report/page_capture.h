// Running the report with standard output captured, beside the expected
// pages' bytes of tests/support (Response, PageHead) that it is compared to.
#ifndef JETSTRUCT_TESTS_REPORT_PAGE_CAPTURE_H_
#define JETSTRUCT_TESTS_REPORT_PAGE_CAPTURE_H_

#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "dbmodel/model.h"
#include "expected_page.h"

namespace jetstruct::report::testing {

struct CapturedReport {
  std::string output;                 // every byte the report wrote
  std::optional<base::Failure> failure;  // what left the report, if anything
};

// Runs ReportDatabaseStructure on `engine` with the form fields given as
// (name, value) pairs, its lines taken by a sink of the test's own.
CapturedReport CaptureReport(dbmodel::Engine& engine,
                             const std::vector<std::pair<std::u16string, std::u16string>>& fields);

using testing_support::PageHead;
using testing_support::Response;

}  // namespace jetstruct::report::testing

#endif  // JETSTRUCT_TESTS_REPORT_PAGE_CAPTURE_H_
