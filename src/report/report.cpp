#include "report/report.h"

#include <cstdint>
#include <memory>
#include <string>

#include "base/failure_catalogue.h"
#include "gateway/form_input.h"
#include "gateway/response_writer.h"
#include "report/internal/listings.h"
#include "report/value_forms.h"

namespace jetstruct::report {

using namespace std::string_view_literals;
namespace {

constexpr std::u16string_view kPrompt = u"データーベース名を入力して下さい。"sv;

// The engine's collections and the workspace are temporaries of the one
// expression: they are released as soon as the open returns.
std::unique_ptr<dbmodel::Database> OpenDatabase(dbmodel::Engine& engine, const std::u16string& name) {
  return engine.Workspaces()->Item(0)->OpenDatabase(name);
}

void WriteDatabaseSection(const dbmodel::Database& database) {
  gateway::WriteLine("<br>"sv);
  gateway::WriteLine("<br>--- DATABASE ---"sv);
  gateway::WriteLine("<br>"sv);
  gateway::WriteEscapedLine("<br>Name:"sv, database.Name());
  gateway::WriteEscapedLine("<br>Connect string:"sv, ConnectText(database.Connect()));
  gateway::WriteAsciiLine("<br>Transactons supported?:"sv, TruthWord(database.Transactions()));
  gateway::WriteAsciiLine("<br>Updatable?:"sv, TruthWord(database.Updatable()));
  gateway::WriteAsciiLine("<br>Sort order:"sv, DecimalText(database.CollatingOrder()));
  gateway::WriteAsciiLine("<br>Query time-out:"sv, DecimalText(database.QueryTimeout()));
  gateway::WriteAsciiLine("<br>Records Affected:"sv, DecimalText(database.RecordsAffected()));
  gateway::WriteEscapedLine("<br>Version:"sv, database.Version());
}

}  // namespace

void WriteUpdatableLine(dbmodel::Truth updatable) {
  gateway::WriteLine(updatable == dbmodel::kTrue ? "<br>Updatable"sv : "<br>Not Updatable"sv);
}

void ReportDatabaseStructure(dbmodel::Engine& engine) {
  // A 16-bit unit is at least one byte of UTF-8: a name of more units than
  // the longest file name has is refused before it is copied at all.
  if (gateway::FormValueLength(u"dbname"sv) > dbmodel::kLongestFileName) {
    base::Raise(base::FailureKind::kInvalidFileName);
  }
  const std::u16string name = gateway::LookupFormValue(u"dbname"sv);
  // Held until the page foot is written, released on the way out.
  std::unique_ptr<dbmodel::Database> database;
  if (name.empty()) {
    gateway::WritePageHead(kPrompt);
    gateway::WriteEscapedLine("<br>"sv, kPrompt);
  } else {
    database = OpenDatabase(engine, name);
    const std::u16string title = name + u"の構造";
    gateway::WritePageHead(title);
    gateway::WriteEscapedLine(""sv, title);
    WriteDatabaseSection(*database);
    WriteTableDefsListing(*database);
    WriteRelationsListing(*database);
    WriteQueryDefsListing(*database);
  }
  gateway::WritePageFoot();
}

}  // namespace jetstruct::report
