#include "report/report.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "gateway/form_input.h"
#include "gateway/response_writer.h"
#include "report/listings.h"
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

// Looks at every character without stopping early: the loop then runs
// several characters a step, and almost no value holds markup.
bool HoldsMarkup(std::u16string_view text) {
  uint16_t found = 0;
  for (const char16_t c : text) {
    found |= static_cast<uint16_t>((c == u'&') | (c == u'<') | (c == u'>') | (c == u'"'));
  }
  return found != 0;
}

void WriteDatabaseSection(const dbmodel::Database& database) {
  gateway::WriteLine(u"<br>"sv);
  gateway::WriteLine(u"<br>--- DATABASE ---"sv);
  gateway::WriteLine(u"<br>"sv);
  WriteValueLine(u"<br>Name:"sv, database.Name());
  WriteValueLine(u"<br>Connect string:"sv, ConnectText(database.Connect()));
  WriteValueLine(u"<br>Transactons supported?:"sv, TruthWord(database.Transactions()));
  WriteValueLine(u"<br>Updatable?:"sv, TruthWord(database.Updatable()));
  WriteValueLine(u"<br>Sort order:"sv, DecimalText(database.CollatingOrder()));
  WriteValueLine(u"<br>Query time-out:"sv, DecimalText(database.QueryTimeout()));
  WriteValueLine(u"<br>Records Affected:"sv, DecimalText(database.RecordsAffected()));
  WriteValueLine(u"<br>Version:"sv, database.Version());
}

}  // namespace

void WriteValueLine(std::u16string_view label, std::u16string_view value) {
  // One buffer serves every line of the page: a report writes thousands of
  // lines, and most values hold no markup character to escape.
  // Its size only grows; the line is its first label + value characters.
  static std::u16string line;
  const std::u16string escaped = HoldsMarkup(value) ? gateway::EscapeHtml(value) : std::u16string();
  const std::u16string_view shown = escaped.empty() ? value : escaped;
  const size_t length = label.size() + shown.size();
  if (line.size() < length) line.resize(std::max(length, 2 * line.size()));
  std::copy(shown.begin(), shown.end(), std::copy(label.begin(), label.end(), line.begin()));
  gateway::WriteLine(std::u16string_view(line).substr(0, length));
}

void WriteUpdatableLine(dbmodel::Truth updatable) {
  gateway::WriteLine(updatable == dbmodel::kTrue ? u"<br>Updatable"sv : u"<br>Not Updatable"sv);
}

void ReportDatabaseStructure(dbmodel::Engine& engine) {
  const std::u16string name = gateway::LookupFormValue(u"dbname"sv);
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
