// Written databases through the whole program: the demo's sample gives a
// complete report page naming every object the description holds, and a
// field's block shows its DefaultValue in the value's own form.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "jetwrite/sample_database.h"
#include "jetwrite/writer.h"
#include "scratch_folder.h"
#include "text/cp932.h"

namespace jetstruct::jetwrite {
namespace {

std::string Respond(const std::string& database) {
  const std::string command =
      "REQUEST_METHOD=GET QUERY_STRING='dbname=" + database + "' '" + JETWRITE_PROGRAM + "'";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

size_t Count(const std::u16string& text, const std::u16string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string FormatName(Format format) { return format == Format::kJet3 ? "Jet3" : "Jet4"; }

class SampleReportTest : public testing::TestWithParam<Format> {};

TEST_P(SampleReportTest, IsACompletePageOfEveryObject) {
  const Database db = SampleDatabase(GetParam());
  const ::jetstruct::testing_support::ScratchFolder scratch("jetstruct-sample");
  const std::string path = scratch.File("sample_" + FormatName(GetParam()) + ".mdb");
  WriteDatabaseFile(db, path);
  const std::u16string page = text::DecodeCp932(Respond(path));
  const std::u16string head = u"Status: 200 OK\r\nContent-type: text/html\r\n\r\n<HTML>";
  ASSERT_EQ(page.substr(0, head.size()), head);
  const std::u16string foot = u"</BODY></HTML>\r\n";
  ASSERT_GE(page.size(), foot.size());
  EXPECT_EQ(page.substr(page.size() - foot.size()), foot);
  EXPECT_EQ(Count(page, u"<TITLE>" + std::u16string(path.begin(), path.end()) + u"の構造</TITLE>"),
            1u);
  auto named = [&](const std::u16string& name) {
    return Count(page, u"<br>Name:" + name + u"\r\n");
  };
  for (const Table& t : db.tables) {
    EXPECT_GE(named(t.name), 1u);
    for (const Column& c : t.columns) EXPECT_GE(named(c.name), 1u);
  }
  for (const LinkedTable& l : db.linked_tables) {
    EXPECT_EQ(named(l.name), 1u);
    EXPECT_EQ(Count(page, u"<br>Connect:;DATABASE=" + l.database + u"\r\n"), 1u);
  }
  for (const Relationship& r : db.relationships) EXPECT_GE(named(r.name), 1u);
  for (const Query& q : db.queries) EXPECT_EQ(named(q.name), 1u);
  // Four user tables, four system tables and the link; one entry per query.
  EXPECT_EQ(Count(page, u"--- TABLEDEFS ---"), 9u);
  EXPECT_EQ(Count(page, u"--- QUERYDEFS ---"), db.queries.size());
  EXPECT_EQ(Count(page, u"--- RELATIONS ---"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Formats, SampleReportTest, testing::Values(Format::kJet3, Format::kJet4),
                         [](const auto& info) { return FormatName(info.param); });

class SingleDefaultReportTest : public testing::TestWithParam<Format> {};

// A Single 0.1 is stored as 0.100000001490116...; shown as a Single it is
// "0.1".
TEST_P(SingleDefaultReportTest, FieldBlockShowsTheSinglesForm) {
  Database db;
  db.format = GetParam();
  Table table;
  table.name = u"Measures";
  Column ratio = MakeColumn(u"Ratio", ColumnType::kSingle);
  ratio.properties = {{u"DefaultValue", ColumnType::kSingle, 0.1}};
  table.columns = {ratio};
  db.tables = {table};
  const ::jetstruct::testing_support::ScratchFolder scratch("jetstruct-sample");
  const std::string path = scratch.File("single_default_" + FormatName(GetParam()) + ".mdb");
  WriteDatabaseFile(db, path);
  const std::string page = Respond(path);
  const std::string block = text::EncodeCp932(
      u"<br>Name:Ratio\r\n"
      u"<br>Type:6\r\n"
      u"<br>dbSingle     単精度浮動小数点数型 (Single)\r\n"
      u"<br>Size:4\r\n"
      u"<br>Attribute Bits:21\r\n"
      u"<br>Collating Order:1033\r\n"
      u"<br>Ordinal Position:0\r\n"
      u"<br>Source Field:Ratio\r\n"
      u"<br>Source Table:Measures\r\n"
      u"<br>AllowZeroLength:False\r\n"
      u"<br>DataUpdatable:False\r\n"
      u"<br>DefaultValue:0.1\r\n"
      u"<br>Required:False\r\n"
      u"<br>ValidationRule:\r\n"
      u"<br>ValidationText:\r\n"
      u"<br>\r\n");
  const size_t at = page.find("<br>Name:Ratio\r\n");
  ASSERT_NE(at, std::string::npos) << page;
  EXPECT_EQ(page.substr(at, block.size()), block);
}

INSTANTIATE_TEST_SUITE_P(Formats, SingleDefaultReportTest,
                         testing::Values(Format::kJet3, Format::kJet4),
                         [](const auto& info) { return FormatName(info.param); });

}  // namespace
}  // namespace jetstruct::jetwrite
