// The CGI program with the structure report on the real object model, as
// the benchmarks run it: one process per request, statically linked.
#include "gateway/request.h"
#include "report/dbmodel/model.h"
#include "report/report.h"

int main() {
  jetstruct::gateway::RunRequest(
      [] { jetstruct::report::ReportDatabaseStructure(jetstruct::dbmodel::DBEngine()); });
}
