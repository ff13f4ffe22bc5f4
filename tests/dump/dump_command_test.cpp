// jetstruct-dump as a process: each form of its command line, with its whole
// output, error output and status; the page form against the CGI program's
// response to the same name, byte for byte.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "jetwrite/writer.h"

namespace jetstruct::dump {
namespace {

struct ProgramRun {
  std::string out;
  std::string err;
  int status = -1;
};

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
  close(fd);
  return bytes;
}

// Runs `program` with `arguments` and, when given, `environment` alone;
// standard output and standard error are pipes.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>* environment = nullptr) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]), close(out[1]), close(err[0]), close(err[1]);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (environment) {
      std::vector<char*> envp;
      for (const std::string& entry : *environment) envp.push_back(const_cast<char*>(entry.c_str()));
      envp.push_back(nullptr);
      execve(program.c_str(), argv.data(), envp.data());
    } else {
      execv(program.c_str(), argv.data());
    }
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  ProgramRun run;
  run.out = ReadAll(out[0]);  // the error output is a few lines: it cannot fill its pipe meanwhile
  run.err = ReadAll(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// A small database whose names hold a quote, a backslash and a Japanese
// name: two tables joined by a relation, a primary key and a query.
jetwrite::Database SmallDatabase() {
  using namespace jetwrite;
  Database db;
  db.format = Format::kJet4;
  db.sort_order = 1041;
  Table orders{.name = u"Order \"quoted\"",
               .columns = {{.name = u"ID", .type = ColumnType::kLong, .autoincrement = true},
                           {.name = u"Path\\Name", .type = ColumnType::kText, .size = 40},
                           {.name = u"顧客", .type = ColumnType::kLong}},
               .indexes = {{.name = u"PrimaryKey", .columns = {{u"ID"}}, .primary = true},
                           {.name = u"ByPath", .columns = {{u"Path\\Name", true}}}}};
  Table customers{.name = u"顧客",
                  .columns = {{.name = u"ID", .type = ColumnType::kLong}},
                  .indexes = {{.name = u"PrimaryKey", .columns = {{u"ID"}}, .primary = true}}};
  db.tables = {orders, customers};
  db.relationships = {{.name = u"顧客Order", .table = u"顧客", .foreign_table = u"Order \"quoted\"",
                       .columns = {{u"ID", u"顧客"}}}};
  db.queries = {{.name = u"Pick",
                 .tables = {{.name = u"Order \"quoted\""}},
                 .columns = {{.expression = u"[Path\\Name]"}},
                 .where = u"[ID]>1"}};
  return db;
}

class DumpCommandTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One folder per process: ctest runs the cases as processes side by side.
    folder_ = testing::TempDir() + "/jetstruct_dump_test_" + std::to_string(getpid());
    mkdir(folder_.c_str(), 0755);
    jetwrite::WriteDatabaseFile(SmallDatabase(), folder_ + "/small.mdb");
    // The same with its catalog's definition page (2) marked as a data page.
    std::string damaged = ReadFile(folder_ + "/small.mdb");
    damaged.at(2 * 4096) = '\x01';
    std::ofstream(folder_ + "/damaged.mdb", std::ios::binary) << damaged;
    std::ofstream(folder_ + "/zeros.mdb", std::ios::binary) << std::string(4096, '\0');
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }
  static std::string folder_;
};
std::string DumpCommandTest::folder_;

// A percent escape for every byte of the path but letters, digits and "/._-".
std::string QueryFor(const std::string& path) {
  std::string query = "dbname=";
  for (const unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-') {
      query += static_cast<char>(c);
    } else {
      query += '%';
      query += "0123456789ABCDEF"[c >> 4];
      query += "0123456789ABCDEF"[c & 15];
    }
  }
  return query;
}

struct CommandCase {
  const char* name;
  std::vector<std::string> arguments;  // "@" stands for the test's folder
  int status;
  std::string out;  // "@" as above; a file name under expected/ when it ends in ".json"
  std::string err;
  friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
};

class DumpCommandCases : public DumpCommandTest, public testing::WithParamInterface<CommandCase> {};

const std::string kUsage = "usage: jetstruct-dump [--page] FILE | --help\n";

TEST_P(DumpCommandCases, GivesItsOutputAndStatus) {
  const CommandCase& c = GetParam();
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) arguments.push_back(Replaced(argument, "@", folder_));
  const ProgramRun run = RunProgram(JETSTRUCT_DUMP_PROGRAM, arguments);
  EXPECT_EQ(run.status, c.status);
  if (c.out.ends_with(".json")) {
    EXPECT_EQ(Replaced(run.out, folder_, "@"), ReadFile(JETSTRUCT_DUMP_EXPECTED_DIR "/" + c.out));
  } else {
    EXPECT_EQ(run.out, c.out);
  }
  EXPECT_EQ(run.err, Replaced(c.err, "@", folder_));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DumpCommandCases,
    testing::Values(
        CommandCase{"NoArgument", {}, 2, "", kUsage},
        CommandCase{"TwoFiles", {"a.mdb", "b.mdb"}, 2, "", kUsage},
        CommandCase{"UnknownOption", {"-x"}, 2, "", kUsage},
        CommandCase{"PageWithoutFile", {"--page"}, 2, "", kUsage},
        CommandCase{"MissingFile", {"@/none.mdb"}, 1, "",
                    "jetstruct-dump: Couldn't find file '@/none.mdb'. (error 3024)\n"},
        CommandCase{"MissingFolder", {"@/no/none.mdb"}, 1, "",
                    "jetstruct-dump: '@/no/none.mdb' isn't a valid path. (error 3044)\n"},
        CommandCase{"NotJetFile", {"@/zeros.mdb"}, 1, "",
                    "jetstruct-dump: Unrecognized database format '@/zeros.mdb'. (error 3343)\n"},
        CommandCase{"NameNotUtf8", {"@/\xff.mdb"}, 1, "",
                    "jetstruct-dump: Not a valid file name. (error 3055)\n"},
        CommandCase{"DamagedDatabase", {"@/damaged.mdb"}, 1, "",
                    "jetstruct-dump: Can't open database '@/damaged.mdb'.  It may not be a database "
                    "that your application recognizes, or the file may be corrupt. (error 3049)\n"
                    "jetstruct-dump: damage found on page 2 by the check in JoinDefinitionPages "
                    "(jet/table_definition.cpp)\n"},
        CommandCase{"WrittenDatabase", {"@/small.mdb"}, 0, "small.json", ""}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST_F(DumpCommandTest, HelpDescribesBothForms) {
  const ProgramRun run = RunProgram(JETSTRUCT_DUMP_PROGRAM, {"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.starts_with("usage: jetstruct-dump FILE\n       jetstruct-dump --page FILE\n\n"))
      << run.out;
}

// The page form against the CGI program with only the query string set, both
// writing to a pipe: a report page, the prompt page, and an internal-error
// page (where the tool also fails with status 1).
struct PageCase {
  const char* name;
  const char* path;  // "@" stands for the test's folder
  friend void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }
};

class PageFormCases : public DumpCommandTest, public testing::WithParamInterface<PageCase> {};

TEST_P(PageFormCases, EqualsTheCgiResponse) {
  const std::string path = Replaced(GetParam().path, "@", folder_);
  const std::vector<std::string> environment{"QUERY_STRING=" + QueryFor(path), "REQUEST_METHOD=GET"};
  const ProgramRun cgi = RunProgram(JETSTRUCT_CGI_PROGRAM, {}, &environment);
  const ProgramRun dump = RunProgram(JETSTRUCT_DUMP_PROGRAM, {"--page", path});
  ASSERT_FALSE(cgi.out.empty());
  EXPECT_EQ(dump.out, cgi.out);
  const bool failed = cgi.out.find("Error Number =") != std::string::npos;
  EXPECT_EQ(dump.status, failed ? 1 : 0);
  EXPECT_EQ(dump.err.empty(), !failed) << dump.err;
}

INSTANTIATE_TEST_SUITE_P(Pages, PageFormCases,
                         testing::Values(PageCase{"Report", "@/small.mdb"}, PageCase{"Prompt", ""},
                                         PageCase{"MissingFile", "@/none.mdb"},
                                         PageCase{"NotJetFile", "@/zeros.mdb"},
                                         PageCase{"Damaged", "@/damaged.mdb"}),
                         [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jetstruct::dump
