// jetstruct-dump: a database's structure from the command line, as JSON or
// as the page the CGI program writes for it.
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure_catalogue.h"
#include "dao/file_path.h"
#include "dump/file_name.h"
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

constexpr std::string_view kUsage = "usage: jetstruct-dump [--page] FILE | --help\n"sv;
constexpr std::string_view kHelp =
    "usage: jetstruct-dump FILE\n"
    "       jetstruct-dump --page FILE\n"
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
    "A file that cannot be opened or read gives no JSON: the failure is written on\n"
    "standard error as \"jetstruct-dump: DESCRIPTION (error NUMBER)\", with the\n"
    "description and number of the page, and the status is 1. For damage (error\n"
    "3049) a second line says where it was found: the page of the file, when the\n"
    "check that failed knew it, and that check's function and source file.\n"
    "Wrong usage gives status 2.\n"sv;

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

// The name of the function of a raise site: what comes before its
// parameters, without its scope or return type.
std::string_view FunctionOf(std::string_view signature) {
  signature = signature.substr(0, signature.find('('));
  const size_t scope = signature.rfind("::");
  if (scope != std::string_view::npos) signature.remove_prefix(scope + 2);
  const size_t space = signature.rfind(' ');
  if (space != std::string_view::npos) signature.remove_prefix(space + 1);
  return signature;
}

// The source file of a raise site, from the source tree's src/ on.
std::string_view SourceFileOf(std::string_view path) {
  const size_t tree = path.rfind("src/");
  return tree == std::string_view::npos ? path : path.substr(tree + 4);
}

// The failure's line; for damage, a second line with where it was found:
// the page of the file, when the check knew it, and the check that failed.
int Fail(const Failure& failure) {
  std::string lines = "jetstruct-dump: " + dbmodel::Utf8Path(failure.description()) + " (error " +
                      std::to_string(failure.number()) + ")\n";
  if (failure.number() == FailureNumber(FailureKind::kCorruptDatabase)) {
    lines += "jetstruct-dump: damage found";
    if (failure.file_page()) lines += " on page " + std::to_string(*failure.file_page());
    lines += " by the check in ";
    lines += FunctionOf(failure.where().function_name());
    lines += " (";
    lines += SourceFileOf(failure.where().file_name());
    lines += ")\n";
  }
  WriteAll(STDERR_FILENO, lines);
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
  WriteAll(STDERR_FILENO, kUsage);
  return kWrongUsage;
}

}  // namespace
}  // namespace jetstruct::dump

int main(int argc, char** argv) { return jetstruct::dump::Run(argc, argv); }
