#include "report/report.h"

#include <memory>
#include <string>

#include "gateway/form_input.h"
#include "gateway/response_writer.h"
#include "report/listings.h"
#include "report/value_forms.h"

namespace jetstruct::report {
namespace {

constexpr std::u16string_view kPrompt = u"データーベース名を入力して下さい。";

// The engine's collections and the workspace are temporaries of the one
// expression: they are released as soon as the open returns.
std::unique_ptr<dbmodel::Database> OpenDatabase(dbmodel::Engine& engine, const std::u16string& name) {
  return engine.Workspaces()->Item(0)->OpenDatabase(name);
}

bool HoldsMarkup(std::u16string_view text) {
  for (const char16_t c : text) {
    if (c == u'&' || c == u'<' || c == u'>' || c == u'"') return true;
  }
  return false;
}

void WriteDatabaseSection(const dbmodel::Database& database) {
  gateway::WriteLine(u"<br>");
  gateway::WriteLine(u"<br>--- DATABASE ---");
  gateway::WriteLine(u"<br>");
  WriteValueLine(u"<br>Name:", database.Name());
  WriteValueLine(u"<br>Connect string:", ConnectText(database.Connect()));
  WriteValueLine(u"<br>Transactons supported?:", TruthWord(database.Transactions()));
  WriteValueLine(u"<br>Updatable?:", TruthWord(database.Updatable()));
  WriteValueLine(u"<br>Sort order:", DecimalText(database.CollatingOrder()));
  WriteValueLine(u"<br>Query time-out:", DecimalText(database.QueryTimeout()));
  WriteValueLine(u"<br>Records Affected:", DecimalText(database.RecordsAffected()));
  WriteValueLine(u"<br>Version:", database.Version());
}

}  // namespace

void WriteValueLine(std::u16string_view label, std::u16string_view value) {
  // One buffer serves every line of the page: a report writes thousands of
  // lines, and most values hold no markup character to escape.
  static std::u16string line;
  line.assign(label);
  if (HoldsMarkup(value)) {
    line.append(gateway::EscapeHtml(value));
  } else {
    line.append(value);
  }
  gateway::WriteLine(line);
}

void WriteUpdatableLine(dbmodel::Truth updatable) {
  gateway::WriteLine(updatable == dbmodel::kTrue ? u"<br>Updatable" : u"<br>Not Updatable");
}

void ReportDatabaseStructure(dbmodel::Engine& engine) {
  const std::u16string name = gateway::LookupFormValue(u"dbname");
  // Held until the page foot is written, released on the way out.
  std::unique_ptr<dbmodel::Database> database;
  if (name.empty()) {
    gateway::WritePageHead(kPrompt);
    gateway::WriteLine(u"<br>" + std::u16string(kPrompt));
  } else {
    database = OpenDatabase(engine, name);
    const std::u16string title = name + u"の構造";
    gateway::WritePageHead(title);
    gateway::WriteLine(gateway::EscapeHtml(title));
    WriteDatabaseSection(*database);
    WriteTableDefsListing(*database);
    WriteRelationsListing(*database);
    WriteQueryDefsListing(*database);
  }
  gateway::WritePageFoot();
}

}  // namespace jetstruct::report
