// The CGI program: one process, one request.
#include <chrono>

#include "dao/engine.h"
#include "dbmodel/model.h"
#include "gateway/request.h"
#include "report/report.h"

int main() {
  jetstruct::gateway::RunRequest(
      [] { jetstruct::report::ReportDatabaseStructure(jetstruct::dao::DBEngine()); },
      {.idle = std::chrono::seconds(JETSTRUCT_BODY_IDLE_SECONDS),
       .whole = std::chrono::seconds(JETSTRUCT_BODY_DEADLINE_SECONDS)});
}
