// Fuzz target: a whole database file through the structure report over the
// real object model: the open, every table definition with its fields,
// indexes and properties, the relations, the query definitions with their
// SQL rebuilt, and the page written to /dev/null; then every row of every
// local table, as the CSV export reads them. The report is run as the
// program runs it, and only the engine's own failure may leave it (the trap
// would turn it into the error page); any other exception, a crash, a
// sanitizer report or a hang is a bug.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/failure.h"
#include "dao/engine.h"
#include "dao/table_rows.h"
#include "dbmodel/model.h"
#include "failure_note.h"
#include "gateway/form_input.h"
#include "gateway/request_environment.h"
#include "report/report.h"

namespace {

// The input reaches the model as a file it opens by name, like any other
// database: an anonymous memory file, named through /proc.
struct FuzzFiles {
  int database = -1;
  int page = -1;
  std::u16string name;
  FuzzFiles() {
    database = memfd_create("fuzz_report.mdb", 0);
    page = open("/dev/null", O_WRONLY);
    if (database < 0 || page < 0) std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(database);
    name.assign(path.begin(), path.end());
  }
};

bool WriteWhole(int fd, const uint8_t* data, size_t size) {
  if (ftruncate(fd, 0) != 0) return false;
  for (size_t done = 0; done < size;) {
    const ssize_t wrote = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FuzzFiles files;
  if (!WriteWhole(files.database, data, size)) std::abort();
  jetstruct::gateway::StdOutHandle = files.page;
  jetstruct::gateway::FormFieldTable.assign(1, jetstruct::gateway::FormField{});
  jetstruct::gateway::FormFieldTable.push_back({u"dbname", files.name});
  try {
    jetstruct::report::ReportDatabaseStructure(jetstruct::dao::DBEngine());
  } catch (const jetstruct::base::Failure& failure) {
    jetstruct::fuzz::NoteFailure(failure);
  }
  try {
    const jetstruct::dao::TableRows rows(files.name);
    for (const size_t table : rows.LocalTables()) {
      rows.Visit(table, [](std::span<const jetstruct::dao::Cell>) {});
    }
  } catch (const jetstruct::base::Failure& failure) {
    jetstruct::fuzz::NoteFailure(failure);
  }
  return 0;
}
