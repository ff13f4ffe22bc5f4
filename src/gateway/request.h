// The life of the process: one request, one trap, one page.
#ifndef JETSTRUCT_GATEWAY_REQUEST_H_
#define JETSTRUCT_GATEWAY_REQUEST_H_

#include <chrono>
#include <optional>
#include <string>

#include "base/failure.h"
#include "gateway/form_input.h"

namespace jetstruct::gateway {

// The report stage that runs after the form input has been read.
using ReportStage = void (*)();

// Arms the trap, captures the environment, reads the form input (a body
// that keeps either of `body_limits` waiting fails), runs `report`, and
// ends the process. Any failure gives the internal-error page.
[[noreturn]] void RunRequest(ReportStage report, BodyLimits body_limits);

// The trap's handler, called inside a catch block: sets ErrorText from the
// exception being handled, writes the internal-error page and returns the
// failure. Should memory run out on the way, nothing more is written and
// the out-of-memory failure is returned without its description.
base::Failure RecordFailure() noexcept;

// Runs `stage` under the trap: nothing when it runs through, else what
// RecordFailure gives. The lines already written stay.
template <typename Stage>
std::optional<base::Failure> RunTrapped(Stage stage) {
  try {
    stage();
    return std::nullopt;
  } catch (...) {
    return RecordFailure();
  }
}

// Set by the trap: the failure's description, " Error Number = " and its number.
extern std::u16string ErrorText;
// The ErrorText of `failure`: the number after a blank when it is 0 or more,
// after "-" when negative.
std::u16string ComposeErrorText(const base::Failure& failure);
// Rewinds standard output, writes the internal-error page and cuts the
// output off behind it. A step that fails is skipped; nothing escapes.
void WriteErrorPage() noexcept;

}  // namespace jetstruct::gateway

#endif  // JETSTRUCT_GATEWAY_REQUEST_H_
