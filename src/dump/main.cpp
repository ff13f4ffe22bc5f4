// jetstruct-dump: a database's structure from the command line, as JSON, as
// the page the CGI program writes for it, or as an SQL script.
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure_catalogue.h"
#include "dao/file_path.h"
#include "dump/file_name.h"
#include "dump/sql_script.h"
#include "dump/structure_json.h"
#include "gateway/form_input.h"
#include "gateway/request.h"
#include "gateway/request_environment.h"
#include "report/dbmodel/model.h"
#include "report/report.h"

namespace jetstruct::dump {
namespace {

using namespace std::string_view_literals;

constexpr int kFailed = 1;
constexpr int kWrongUsage = 2;

constexpr std::string_view kUsage =
    "usage: jetstruct-dump [--page | --sql=sqlite | --sql=postgresql] FILE | --help\n"sv;
constexpr std::string_view kHelp =
    "usage: jetstruct-dump FILE\n"
    "       jetstruct-dump --page FILE\n"
    "       jetstruct-dump --sql=sqlite FILE\n"
    "       jetstruct-dump --sql=postgresql FILE\n"
    "\n"
    "jetstruct-dump FILE writes the structure of the Jet or Access database FILE\n"
    "as JSON (UTF-8) on standard output: the database's properties, its table\n"
    "definitions with their fields and indexes, its relations and its query\n"
    "definitions with their SQL, under DAO's property names.\n"
    "\n"
    "jetstruct-dump --page FILE writes the bytes the CGI program writes for the\n"
    "request dbname=FILE, header lines included, in Shift-JIS; a failure gives\n"
    "the internal-error page there too.\n"
    "\n"
    "jetstruct-dump --sql=DIALECT FILE writes an SQL script (UTF-8) for SQLite or\n"
    "PostgreSQL that makes FILE's local tables, with their keys, indexes and\n"
    "relations, in one transaction: sqlite3 NEW.db < SCRIPT, or\n"
    "psql -v ON_ERROR_STOP=1 -f SCRIPT. Linked tables, relations Access does not\n"
    "enforce and queries (in Access SQL) are comments. The script ends with COMMIT\n"
    "only when the whole file was read: a failure leaves it without, so that a\n"
    "loaded part rolls back.\n"
    "\n"
    "A file that cannot be opened or read gives no JSON: the failure is written on\n"
    "standard error as \"jetstruct-dump: DESCRIPTION (error NUMBER)\", with the\n"
    "description and number of the page, and the status is 1. Wrong usage gives\n"
    "status 2.\n"sv;

// Hands all of `bytes` to `fd`; false when a write fails.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

int Fail(const Failure& failure) {
  const std::string line = "jetstruct-dump: " + dbmodel::Utf8Path(failure.description()) + " (error " +
                           std::to_string(failure.number()) + ")\n";
  WriteAll(STDERR_FILENO, line);
  return kFailed;
}

int WriteJson(const char* file) {
  std::optional<JsonText> json;
  try {
    json = StructureJson(*dbmodel::DBEngine().Workspaces()->Item(0)->OpenDatabase(NameFromArgument(file)));
  } catch (...) {
    return Fail(CurrentFailure());
  }
  if (WriteAll(STDOUT_FILENO, json->Finish())) return 0;
  const std::string line = "jetstruct-dump: standard output: the JSON could not be written (error " +
                           std::to_string(errno) + ")\n";
  WriteAll(STDERR_FILENO, line);
  return kFailed;
}

// The script goes out in pieces of whole statements as it is made; on a
// failure what went out holds no COMMIT.
int WriteSql(SqlDialect dialect, const char* file) {
  constexpr size_t kFlushAt = size_t{1} << 16;
  std::string pending;
  bool written = true;
  const auto flush = [&] {
    written = written && WriteAll(STDOUT_FILENO, pending);
    pending.clear();
  };
  try {
    const auto database = dbmodel::DBEngine().Workspaces()->Item(0)->OpenDatabase(NameFromArgument(file));
    WriteSqlScript(*database, dialect, [&](std::string_view piece) {
      pending += piece;
      if (pending.size() >= kFlushAt) flush();
    });
  } catch (...) {
    flush();
    return Fail(CurrentFailure());
  }
  flush();
  if (written) return 0;
  const std::string line = "jetstruct-dump: standard output: the script could not be written (error " +
                           std::to_string(errno) + ")\n";
  WriteAll(STDERR_FILENO, line);
  return kFailed;
}

// The request dbname=FILE as the CGI program reads it, with no other CGI
// variable set: the form field table holds the one field, and the page goes
// to standard output line by line as the CGI program's does.
int WritePage(const char* file) {
  std::u16string name;
  try {
    name = NameFromArgument(file);
  } catch (...) {
    return Fail(CurrentFailure());
  }
  const std::optional<Failure> failure = gateway::RunTrapped([&name] {
    gateway::UseStandardHandles();
    gateway::FormFieldTable.assign(1, gateway::FormField{});
    gateway::FormFieldTable.push_back({u"dbname", std::move(name)});
    report::ReportDatabaseStructure(dbmodel::DBEngine());
  });
  return failure ? Fail(*failure) : 0;
}

int Run(int argc, char** argv) {
  const std::string_view first = argc > 1 ? argv[1] : ""sv;
  if (argc == 2 && first == "--help") return WriteAll(STDOUT_FILENO, kHelp) ? 0 : kFailed;
  if (argc == 2 && !first.starts_with("-")) return WriteJson(argv[1]);
  if (argc == 3 && first == "--page") return WritePage(argv[2]);
  if (argc == 3 && first.starts_with("--sql=")) {
    if (const std::optional<SqlDialect> dialect = SqlDialectNamed(first.substr(6))) {
      return WriteSql(*dialect, argv[2]);
    }
  }
  WriteAll(STDERR_FILENO, kUsage);
  return kWrongUsage;
}

}  // namespace
}  // namespace jetstruct::dump

int main(int argc, char** argv) { return jetstruct::dump::Run(argc, argv); }
