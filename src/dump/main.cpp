// jetstruct-dump: a database from the command line: its structure as JSON,
// as the page the CGI program writes for it or as an SQL script, and its
// rows as CSV.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure_catalogue.h"
#include "dao/engine.h"
#include "dao/table_rows.h"
#include "dbmodel/model.h"
#include "dump/csv_text.h"
#include "dump/file_name.h"
#include "dump/sql_script.h"
#include "dump/structure_json.h"
#include "gateway/form_input.h"
#include "gateway/request.h"
#include "gateway/request_environment.h"
#include "report/report.h"
#include "text/utf8.h"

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
    "PostgreSQL that makes FILE's local tables with their rows (PostgreSQL: COPY,\n"
    "SQLite: INSERT), keys, indexes and relations, in one transaction:\n"
    "sqlite3 NEW.db < SCRIPT, or psql -v ON_ERROR_STOP=1 -f SCRIPT. Linked tables,\n"
    "relations Access does not enforce or the rows break, and queries (in Access\n"
    "SQL) are comments. Standard error notes each rule the rows break and each\n"
    "value the target cannot hold as it is. The values of complex fields are not\n"
    "written yet. The script ends with COMMIT only when the whole file was read: a\n"
    "failure leaves it without, so that a loaded part rolls back.\n"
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
int Fail(const base::Failure& failure) {
  std::string lines = "jetstruct-dump: " + text::Utf8Text(failure.description()) + " (error " +
                      std::to_string(failure.number()) + ")\n";
  if (failure.number() == base::FailureNumber(base::FailureKind::kCorruptDatabase)) {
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

// Where standard output is a regular file the JSON goes out as it is made,
// and a failure cuts the file back to where it stood, so that it still
// holds none of it; anywhere else (a pipe, a terminal) the whole text is
// held until the database has been read to its end. A large database's
// JSON runs to a hundred megabytes: held, it is touched twice.
int WriteJson(const char* file) {
  // Opened to append (>>), the file is written at its end, whatever its offset says.
  struct stat out {};
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  const off_t start = fstat(STDOUT_FILENO, &out) != 0 || !S_ISREG(out.st_mode) || flags < 0
                          ? off_t{-1}
                          : (flags & O_APPEND) != 0 ? out.st_size
                                                    : lseek(STDOUT_FILENO, 0, SEEK_CUR);
  bool written = true;
  const std::function<void(std::string_view)> spill = [&](std::string_view piece) {
    written = written && WriteAll(STDOUT_FILENO, piece);
  };
  std::optional<JsonText> json;
  try {
    const auto database =
        dao::DBEngine().Workspaces()->Item(0)->OpenDatabase(NameFromArgument(file));
    json = start >= 0 ? StructureJson(*database, spill) : StructureJson(*database);
  } catch (...) {
    if (start >= 0 && (ftruncate(STDOUT_FILENO, start) != 0 ||
                       lseek(STDOUT_FILENO, start, SEEK_SET) != start)) {
      WriteAll(STDERR_FILENO, "jetstruct-dump: standard output: the JSON written could not be taken back\n"sv);
    }
    return Fail(base::CurrentFailure());
  }
  if (written && WriteAll(STDOUT_FILENO, json->Finish())) return 0;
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
    const std::u16string name = NameFromArgument(file);
    const auto database = dao::DBEngine().Workspaces()->Item(0)->OpenDatabase(name);
    const dao::TableRows rows(name);
    WriteSqlScript(
        *database, rows, dialect,
        [&](std::string_view piece) {
          pending += piece;
          if (pending.size() >= kFlushAt) flush();
        },
        [](std::string_view note) { WriteAll(STDERR_FILENO, note); });
  } catch (...) {
    flush();
    return Fail(base::CurrentFailure());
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
    return Fail(base::CurrentFailure());
  }
  const std::optional<base::Failure> failure = gateway::RunTrapped([&name] {
    gateway::UseStandardHandles();
    gateway::FormFieldTable.assign(1, gateway::FormField{});
    gateway::FormFieldTable.push_back({u"dbname", std::move(name)});
    report::ReportDatabaseStructure(dao::DBEngine());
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
    if (!WriteAll(fd_, text_)) base::Raise(base::FailureKind::kCannotOpen, u"standard output");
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
  Progress(const dao::TableRows& rows, size_t table, std::string_view pass)
      : shown_(isatty(STDERR_FILENO) == 1) {
    if (!shown_) return;
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) about the
    // same made with operator+.
    label_ = '\r';
    label_ += text::Utf8Text(rows.Name(table));
    label_ += " (";
    label_ += pass;
    label_ += "): ";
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
void CheckTable(const dao::TableRows& rows, size_t table) {
  Progress progress(rows, table, "checking");
  rows.Visit(table, [&](std::span<const dao::Cell>) { progress.Row(); });
}

void WriteTable(const dao::TableRows& rows, size_t table, int fd) {
  const std::vector<dao::RowField> fields = rows.Fields(table);
  CsvOutput output(fd);
  AppendCsvHeader(fields, output.text());
  Progress progress(rows, table, "writing");
  rows.Visit(table, [&](std::span<const dao::Cell> cells) {
    AppendCsvRow(fields, cells, output.text());
    output.Flush();
    progress.Row();
  });
  output.Flush(/*all=*/true);
}

int WriteCsv(const char* file, const char* table_name) {
  try {
    const dao::TableRows rows(NameFromArgument(file));
    const size_t table = rows.Find(NameFromArgument(table_name));
    CheckTable(rows, table);
    WriteTable(rows, table, STDOUT_FILENO);
  } catch (...) {
    return Fail(base::CurrentFailure());
  }
  return 0;
}

// Every local table into DIR, all checked before the first file is made.
int WriteCsvFolder(const char* folder, const char* file) {
  try {
    const dao::TableRows rows(NameFromArgument(file));
    const std::vector<size_t> tables = rows.LocalTables();
    for (const size_t table : tables) CheckTable(rows, table);
    for (const size_t table : tables) {
      const std::string path = std::string(folder) + "/" + CsvFileName(rows.Name(table));
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd < 0) base::Raise(base::FailureKind::kCannotOpen, NameFromArgument(path));
      try {
        WriteTable(rows, table, fd);
      } catch (...) {
        close(fd);
        throw;
      }
      if (close(fd) != 0) base::Raise(base::FailureKind::kCannotOpen, NameFromArgument(path));
    }
  } catch (...) {
    return Fail(base::CurrentFailure());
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
