// A CGI program for the process tests: the real gateway with report stages
// that show what the gateway read, or fail at a chosen point.
#include <chrono>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "gateway/form_input.h"
#include "gateway/request.h"
#include "gateway/response_writer.h"

namespace {

using namespace jetstruct::gateway;

// One line per filled or empty slot after slot 0, the body, and the lookup.
void ShowFields() {
  WritePageHead(u"fields");
  for (size_t i = 1; i < FormFieldTable.size(); ++i) {
    WriteLine(u"<br>" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u":" +
              EscapeHtml(FormFieldTable[i].Name) + u"=" + EscapeHtml(FormFieldTable[i].Value));
  }
  WriteLine(u"<br>body:" + EscapeHtml(FormInputText));
  WriteLine(u"<br>dbname:" + EscapeHtml(LookupFormValue(u"dbname")));
  WritePageFoot();
}

// A report that has written a long part of its page when the engine fails.
void FailAfterPartialPage() {
  WritePageHead(u"partial");
  for (int i = 0; i < 40; ++i) WriteLine(u"<br>a line of the report that is not finished");
  throw jetstruct::base::Failure(-2147217900, u"<engine> & \"quoted\"");
}

void Report() {
  const char* stage = std::getenv("PROBE_STAGE");
  const std::string_view name = stage == nullptr ? "" : stage;
  if (name == "fields") return ShowFields();
  if (name == "partial") return FailAfterPartialPage();
  if (name == "empty-failure") throw jetstruct::base::Failure(0, u"");
  if (name == "exception") throw std::runtime_error("not a failure");
  if (name == "bad-alloc") throw std::bad_alloc();
}

}  // namespace

// Short limits, so that the tests of a body that stops arriving, or that
// trickles in, end soon; every other body arrives at once.
int main() { RunRequest(Report, {.idle = std::chrono::seconds(1), .whole = std::chrono::seconds(3)}); }
