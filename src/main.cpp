// The CGI program: one process, one request.
#include <string_view>

#include "gateway/form_input.h"
#include "gateway/request.h"
#include "gateway/response_writer.h"
#include "platform/failure.h"

namespace {

// Stands in for the database structure report until it is linked in: the
// prompt page without a database name, the internal-error page with one.
void ReportStandIn() {
  using namespace jetstruct::gateway;
  using namespace std::string_view_literals;
  if (LookupFormValue(u"dbname"sv).empty()) {
    WritePageHead(u"データーベース名を入力して下さい。"sv);
    WriteLine(u"<br>データーベース名を入力して下さい。"sv);
    WritePageFoot();
    return;
  }
  jetstruct::RaiseSystemFailure(jetstruct::kInternalError);
}

}  // namespace

int main() { jetstruct::gateway::RunRequest(ReportStandIn); }
