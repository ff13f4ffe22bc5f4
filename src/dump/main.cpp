// jetstruct-dump: a database from the command line: its structure as JSON,
// as the page the CGI program writes for it or as an SQL script, and its
// rows as CSV.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure_catalogue.h"
#include "dao/file_path.h"
#include "dao/table_rows.h"
#include "dump/csv_text.h"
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
    "usage: jetstruct-dump [--page | --sql=sqlite | --sql=postgresql] FILE | --csv FILE TABLE |\n"
    "       --csv-dir DIR FILE | --help\n"sv;
constexpr std::string_view kHelp =
    "usage: jetstruct-dump FILE\n"
    "       jetstruct-dump --page FILE\n"
    "       jetstruct-dump --sql=sqlite FILE\n"
    "       jetstruct-dump --sql=postgresql FILE\n"
    "       jetstruct-dump --csv FILE TABLE\n"
    "       jetstruct-dump --csv-dir DIR FILE\n"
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
    "jetstruct-dump --csv FILE TABLE writes every row of the table TABLE as CSV\n"
    "(RFC 4180, UTF-8, LF line ends) on standard output, a header line of its\n"
    "field names first; TABLE.FIELD names the values of a complex field (an\n"
    "attachment's files, a multi-valued field's values), a table of their own.\n"
    "--csv-dir DIR FILE writes every local table that is not a system table, and\n"
    "each complex field's values, into DIR, as NAME.csv. The rows are read\n"
    "through once to find any damage before a byte is written: a damaged table\n"
    "writes nothing.\n"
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

// Gathers the CSV text and hands it to a file in large writes.
class CsvOutput {
 public:
  explicit CsvOutput(int fd) : fd_(fd) { text_.reserve(kFlushAt + 4096); }
  std::string& text() { return text_; }
  // Writes what is gathered once it is large, or always with `all`.
  void Flush(bool all = false) {
    if (text_.size() < kFlushAt && !all) return;
    if (!WriteAll(fd_, text_)) Raise(FailureKind::kCannotOpen, u"standard output");
    text_.clear();
  }

 private:
  static constexpr size_t kFlushAt = size_t{256} << 10;
  int fd_;
  std::string text_;
};

// Rows done of the table's RecordCount on a terminal's standard error,
// at most a few times a second; nothing when standard error is no terminal.
class Progress {
 public:
  Progress(const dbmodel::TableRows& rows, size_t table, std::string_view pass)
      : shown_(isatty(STDERR_FILENO) == 1) {
    if (!shown_) return;
    label_ = "\r" + dbmodel::Utf8Path(rows.Name(table)) + " (" + std::string(pass) + "): ";
    total_ = " of " + std::to_string(rows.RecordCount(table));
    last_ = std::chrono::steady_clock::now();
  }
  ~Progress() {
    if (shown_ && written_) WriteAll(STDERR_FILENO, "\n");
  }
  void Row() {
    ++rows_;
    if (!shown_ || (rows_ & 0xFFF) != 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    written_ = true;
    WriteAll(STDERR_FILENO, label_ + std::to_string(rows_) + total_);
  }

 private:
  bool shown_;
  bool written_ = false;
  uint64_t rows_ = 0;
  std::string label_;
  std::string total_;
  std::chrono::steady_clock::time_point last_;
};

// Reads every row of the table as the writing pass will, writing nothing:
// damage anywhere in it raises before any output is made.
void CheckTable(const dbmodel::TableRows& rows, size_t table) {
  Progress progress(rows, table, "checking");
  rows.Visit(table, [&](std::span<const dbmodel::Cell>) { progress.Row(); });
}

void WriteTable(const dbmodel::TableRows& rows, size_t table, int fd) {
  const std::vector<dbmodel::RowField> fields = rows.Fields(table);
  CsvOutput output(fd);
  AppendCsvHeader(fields, output.text());
  Progress progress(rows, table, "writing");
  rows.Visit(table, [&](std::span<const dbmodel::Cell> cells) {
    AppendCsvRow(fields, cells, output.text());
    output.Flush();
    progress.Row();
  });
  output.Flush(/*all=*/true);
}

int WriteCsv(const char* file, const char* table_name) {
  try {
    const dbmodel::TableRows rows(NameFromArgument(file));
    const size_t table = rows.Find(NameFromArgument(table_name));
    CheckTable(rows, table);
    WriteTable(rows, table, STDOUT_FILENO);
  } catch (...) {
    return Fail(CurrentFailure());
  }
  return 0;
}

// Every local table into DIR, all checked before the first file is made.
int WriteCsvFolder(const char* folder, const char* file) {
  try {
    const dbmodel::TableRows rows(NameFromArgument(file));
    const std::vector<size_t> tables = rows.LocalTables();
    for (const size_t table : tables) CheckTable(rows, table);
    for (const size_t table : tables) {
      const std::string path = std::string(folder) + "/" + CsvFileName(rows.Name(table));
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd < 0) Raise(FailureKind::kCannotOpen, NameFromArgument(path));
      try {
        WriteTable(rows, table, fd);
      } catch (...) {
        close(fd);
        throw;
      }
      if (close(fd) != 0) Raise(FailureKind::kCannotOpen, NameFromArgument(path));
    }
  } catch (...) {
    return Fail(CurrentFailure());
  }
  return 0;
}

int Run(int argc, char** argv) {
  const std::string_view first = argc > 1 ? argv[1] : ""sv;
  if (argc == 2 && first == "--help") return WriteAll(STDOUT_FILENO, kHelp) ? 0 : kFailed;
  if (argc == 2 && !first.starts_with("-")) return WriteJson(argv[1]);
  if (argc == 3 && first == "--page") return WritePage(argv[2]);
  if (argc == 4 && first == "--csv") return WriteCsv(argv[2], argv[3]);
  if (argc == 4 && first == "--csv-dir") return WriteCsvFolder(argv[2], argv[3]);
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
