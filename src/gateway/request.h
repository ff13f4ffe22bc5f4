// The life of the process: one request, one trap, one page.
#ifndef JETSTRUCT_GATEWAY_REQUEST_H_
#define JETSTRUCT_GATEWAY_REQUEST_H_

#include <string>

namespace jetstruct::gateway {

// The report stage that runs after the form input has been read.
using ReportStage = void (*)();

// Arms the trap, captures the environment, reads the form input, runs
// `report`, and ends the process. Any failure gives the internal-error page.
[[noreturn]] void RunRequest(ReportStage report);

// Set by the trap: the failure's description, " Error Number = " and its number.
extern std::u16string ErrorText;
void WriteErrorPage();

}  // namespace jetstruct::gateway

#endif  // JETSTRUCT_GATEWAY_REQUEST_H_
