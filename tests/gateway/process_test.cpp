// Whole responses of the built programs, run as a web server runs them.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "expected_page.h"
#include "gtest/gtest.h"
#include "process_runner.h"

namespace jetstruct::testing_support {
namespace {

const std::string kProgram = JETSTRUCT_TEST_PROGRAM;
const std::string kProbe = JETSTRUCT_TEST_PROBE;

// The expected pages (tests/support) as bytes. Response is called by its
// namespace: in this file the name is also the test's below.
std::string PromptPage() {
  return testing_support::Response(PageHead("データーベース名を入力して下さい。")) +
         testing_support::Response({"<br>データーベース名を入力して下さい。", kPageFoot});
}

std::string ErrorResponse(const std::string& script_html, const std::string& error_text_html) {
  return testing_support::Response(ErrorPage(script_html, error_text_html));
}

std::string Repeated(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// The probe's page of what the gateway read: slot lines, body, lookup.
std::string FieldsPage(const std::vector<std::string>& slot_lines, const std::string& body,
                       const std::string& dbname) {
  std::vector<std::string> lines = PageHead("fields");
  lines.insert(lines.end(), slot_lines.begin(), slot_lines.end());
  lines.push_back("<br>body:" + body);
  lines.push_back("<br>dbname:" + dbname);
  lines.push_back(kPageFoot);
  return testing_support::Response(lines);
}

struct ResponseCase {
  const char* name;
  const std::string* program;
  std::vector<std::string> environment;
  std::vector<std::string> body;
  std::string response;  // the same for a regular file and a pipe
};

class Response : public testing::TestWithParam<std::tuple<ResponseCase, Output>> {};

TEST_P(Response, IsExactly) {
  const auto& [c, output] = GetParam();
  const ProcessRun run = RunCgi(*c.program, c.environment, c.body, output);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, c.response);
}

const std::string kFieldsStage = "PROBE_STAGE=fields";
const std::string kPost = "REQUEST_METHOD=POST";
const std::string kUrlEncoded = "CONTENT_TYPE=application/x-www-form-urlencoded";

const ResponseCase kResponses[] = {
    {"PromptWithoutDbname", &kProgram, {}, {}, PromptPage()},
    {"PromptForEmptyDbname", &kProgram, {"QUERY_STRING=dbname=&other=1"}, {}, PromptPage()},
    {"MissingDatabaseGivesErrorPageAlone",
     &kProgram,
     {"QUERY_STRING=dbname=C%3A%5Cdata%5Csales.mdb", "SCRIPT_NAME=/cgi-bin/jetstruct"},
     {},
     ErrorResponse("/cgi-bin/jetstruct", "Couldn't find file 'C:\\data\\sales.mdb'. Error Number =  3024")},
    {"ElevenNinesOverflowsEvenForGet",
     &kProgram,
     {"REQUEST_METHOD=GET", "CONTENT_LENGTH=99999999999", "SCRIPT_NAME=/a<b>&c"},
     {},
     ErrorResponse("/a&lt;b&gt;&amp;c", "オーバーフローしました。 Error Number =  6")},
    {"NegativeLengthPost",
     &kProgram,
     {kPost, "CONTENT_LENGTH=-5", "SCRIPT_NAME=/j"},
     {"dbname=x"},
     ErrorResponse("/j", "プロシージャの呼び出し、または引数が不正です。 Error Number =  5")},
    {"PercentAtEndOfValue",
     &kProgram,
     {"QUERY_STRING=dbname=100%", "SCRIPT_NAME=/j"},
     {},
     ErrorResponse("/j", "型が一致しません。 Error Number =  13")},
    {"LeadByteWithNothingAfter",
     &kProgram,
     {"QUERY_STRING=dbname=%82"},
     {},
     ErrorResponse("", "プロシージャの呼び出し、または引数が不正です。 Error Number =  5")},
    {"EmptyScriptNameIsLikeUnset",
     &kProgram,
     {"QUERY_STRING=dbname=%82", "SCRIPT_NAME="},
     {},
     ErrorResponse("", "プロシージャの呼び出し、または引数が不正です。 Error Number =  5")},
    {"FirstOfTwoEntriesCounts", &kProgram, {"QUERY_STRING=dbname=", "QUERY_STRING=dbname=x"}, {}, PromptPage()},
    {"NamesNearCapturedOnesAreNotRead",
     &kProgram,
     {"QUERY_STRING", "QUERY_STRINGS=dbname=a", "QUERY_STRIN=dbname=b", "QUERY_STRINX=dbname=c",
      "query_string=dbname=d", "QUERY_ST=dbname=e", "Q=dbname=f", "SCRIPT_NAME_=/k", "=/l",
      "SCRIPT_NAME=/j", "QUERY_STRING=dbname=x"},
     {},
     ErrorResponse("/j", "Couldn't find file 'x'. Error Number =  3024")},
    {"WebServerEnvironment",
     &kProgram,
     {"SERVER_SOFTWARE=lighttpd/1.4.69", "SERVER_NAME=127.0.0.1", "GATEWAY_INTERFACE=CGI/1.1",
      "SERVER_PROTOCOL=HTTP/1.1", "SERVER_PORT=8080", "SERVER_ADDR=127.0.0.1", "REDIRECT_STATUS=200",
      "REQUEST_METHOD=GET", "REQUEST_URI=/cgi-bin/jetstruct?dbname=x", "SCRIPT_NAME=/cgi-bin/jetstruct",
      "SCRIPT_FILENAME=/var/www/cgi-bin/jetstruct", "DOCUMENT_ROOT=/var/www", "QUERY_STRING=dbname=x",
      "REMOTE_ADDR=127.0.0.1", "REMOTE_PORT=51234", "HTTP_HOST=127.0.0.1:8080",
      "HTTP_USER_AGENT=Mozilla/5.0 (X11; Linux x86_64)", "HTTP_ACCEPT=text/html,*/*;q=0.8",
      "HTTP_ACCEPT_LANGUAGE=ja,en;q=0.8", "HTTP_ACCEPT_ENCODING=gzip, deflate", "HTTP_CONNECTION=keep-alive",
      "HTTP_REFERER=http://127.0.0.1:8080/", "HTTP_COOKIE=lang=ja", "HTTP_CACHE_CONTROL=max-age=0",
      "PATH=/usr/bin:/bin"},
     {},
     ErrorResponse("/cgi-bin/jetstruct", "Couldn't find file 'x'. Error Number =  3024")},
    {"AdminAddressIsNotTakenFromEnvironment",
     &kProgram,
     {"QUERY_STRING=dbname=x", "SERVER_ADMIN=other@example.com", "SCRIPT_NAME=/j"},
     {},
     ErrorResponse("/j", "Couldn't find file 'x'. Error Number =  3024")},
    {"ShiftJisScriptName",
     &kProgram,
     {"QUERY_STRING=dbname=x", "SCRIPT_NAME=" + ShiftJis("/表示.cgi")},
     {},
     ErrorResponse("/表示.cgi", "Couldn't find file 'x'. Error Number =  3024")},
    {"GetLeavesStandardInputAlone",
     &kProbe,
     {kFieldsStage, "REQUEST_METHOD=GET", kUrlEncoded, "CONTENT_LENGTH=8", "QUERY_STRING=dbname=x"},
     {"dbname=y"},
     FieldsPage({"<br>1:dbname=x"}, "", "x")},
    {"PostBodyThenQueryString",
     &kProbe,
     {kFieldsStage, kPost, kUrlEncoded, "CONTENT_LENGTH=8", "QUERY_STRING=dbname=b"},
     {"dbname=a"},
     FieldsPage({"<br>1:dbname=a", "<br>2:dbname=b"}, "dbname=a", "a;b")},
    {"PostMultipartNotParsed",
     &kProbe,
     {kFieldsStage, kPost, "CONTENT_TYPE=multipart/form-data; boundary=x", "CONTENT_LENGTH=8",
      "QUERY_STRING=q=1"},
     {"dbname=a"},
     FieldsPage({"<br>1:q=1"}, "dbname=a", "")},
    {"PostContentTypeInCapitals",
     &kProbe,
     {kFieldsStage, kPost, "CONTENT_TYPE=APPLICATION/X-WWW-FORM-URLENCODED", "CONTENT_LENGTH=8"},
     {"dbname=a"},
     FieldsPage({"<br>1:dbname=a"}, "dbname=a", "a")},
    {"LowerCasePostIsNotPost",
     &kProbe,
     {kFieldsStage, "REQUEST_METHOD=post", kUrlEncoded, "CONTENT_LENGTH=8", "QUERY_STRING=dbname=b"},
     {"dbname=a"},
     FieldsPage({"<br>1:dbname=b"}, "", "b")},
    {"PostZeroLengthReadsNothing",
     &kProbe,
     {kFieldsStage, kPost, kUrlEncoded, "CONTENT_LENGTH=0", "QUERY_STRING=dbname=b"},
     {"dbname=a"},
     FieldsPage({"<br>1:dbname=b"}, "", "b")},
    {"PostBodyInPiecesJoined",
     &kProbe,
     {kFieldsStage, kPost, kUrlEncoded, "CONTENT_LENGTH=18"},
     {"dbna", "me=a%2", "0b&x=", "1+2"},
     FieldsPage({"<br>1:dbname=a b", "<br>2:x=1 2"}, "dbname=a%20b&amp;x=1+2", "a b")},
    {"PostBodyEndingEarlyGoesOnWithWhatArrived",
     &kProbe,
     {kFieldsStage, kPost, kUrlEncoded, "CONTENT_LENGTH=100000"},
     {"dbname=abc"},
     FieldsPage({"<br>1:dbname=abc"}, "dbname=abc", "abc")},
    {"PostRawShiftJisBody",
     &kProbe,
     {kFieldsStage, kPost, kUrlEncoded, "CONTENT_LENGTH=9"},
     {"dbname=" + ShiftJis("漢")},
     FieldsPage({"<br>1:dbname=漢"}, "dbname=漢", "漢")},
    {"QueryStringSplitting",
     &kProbe,
     {kFieldsStage, "QUERY_STRING=a=b=c&d=e&DBNAME=%82%a0&%B6%DE=%b6%de&f"},
     {},
     FieldsPage({"<br>1:a=b=c", "<br>2:d=e", "<br>3:DBNAME=あ", "<br>4:ガ=カ゛", "<br>5:="}, "", "あ")},
    // A name longer than any path fails before it is copied, with a page
    // that does not repeat it; the limit counts bytes of UTF-8.
    {"LongNameOfOneByteCharacters",
     &kProgram,
     {kPost, kUrlEncoded, "CONTENT_LENGTH=1000007", "SCRIPT_NAME=/j"},
     {"dbname=" + std::string(1000000, 'y')},
     ErrorResponse("/j", "Not a valid file name. Error Number =  3055")},
    {"LongNameOfQuotes",
     &kProgram,
     {kPost, kUrlEncoded, "CONTENT_LENGTH=1000007", "SCRIPT_NAME=/j"},
     {"dbname=" + std::string(1000000, '"')},
     ErrorResponse("/j", "Not a valid file name. Error Number =  3055")},
    {"NameOfLongestPathIsAFileName",
     &kProgram,
     {"QUERY_STRING=dbname=/" + Repeated("%82%A0", 1365), "SCRIPT_NAME=/j"},
     {},
     ErrorResponse("/j", "'/" + Repeated("あ", 1365) + "' isn't a valid path. Error Number =  3044")},
    {"NameOneByteLongerThanLongestPath",
     &kProgram,
     {"QUERY_STRING=dbname=/" + Repeated("%82%A0", 1365) + "y", "SCRIPT_NAME=/j"},
     {},
     ErrorResponse("/j", "Not a valid file name. Error Number =  3055")},
    {"EmptyDescriptionAndNumberZero",
     &kProbe,
     {"PROBE_STAGE=empty-failure", "SCRIPT_NAME=/j"},
     {},
     ErrorResponse("/j", " Error Number =  0")},
    {"ExceptionThatIsNoFailure",
     &kProbe,
     {"PROBE_STAGE=exception", "SCRIPT_NAME=/j"},
     {},
     ErrorResponse("/j", "内部エラーです。 Error Number =  51")},
    {"ExhaustedMemory",
     &kProbe,
     {"PROBE_STAGE=bad-alloc", "SCRIPT_NAME=/j"},
     {},
     ErrorResponse("/j", "メモリが不足しています。 Error Number =  7")},
};

INSTANTIATE_TEST_SUITE_P(
    Requests, Response,
    testing::Combine(testing::ValuesIn(kResponses), testing::Values(Output::kRegularFile, Output::kPipe)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == Output::kPipe ? "_Pipe" : "_File");
    });

const std::vector<std::string> kPartialEnvironment = {"PROBE_STAGE=partial", "SCRIPT_NAME=/j"};
const char kEngineErrorText[] = "&lt;engine&gt; &amp; &quot;quoted&quot; Error Number = -2147217900";

std::string PartialReport() {
  std::string bytes = testing_support::Response(PageHead("partial"));
  for (int i = 0; i < 40; ++i) bytes += "<br>a line of the report that is not finished\r\n";
  return bytes;
}

TEST(ErrorPageOverEarlierOutput, RegularFileHoldsThePageAlone) {
  ASSERT_GT(PartialReport().size(), ErrorResponse("/j", kEngineErrorText).size())
      << "the earlier output must be longer than the page for this test to mean anything";
  const ProcessRun run = RunCgi(kProbe, kPartialEnvironment, {}, Output::kRegularFile);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, ErrorResponse("/j", kEngineErrorText));
}

TEST(ErrorPageOverEarlierOutput, PipeGetsPartialReportThenWholePage) {
  const ProcessRun run = RunCgi(kProbe, kPartialEnvironment, {}, Output::kPipe);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, PartialReport() + ErrorResponse("/j", kEngineErrorText));
}

struct ScriptByteCase {
  const char* name;
  char byte;
};

class UnassignedScriptNameByte : public testing::TestWithParam<ScriptByteCase> {};

// An encrypted Access 1.x or 2.0 file (of the shared fixtures): decrypted,
// it gives the whole report, not an error page.
class EncryptedJet2File : public testing::TestWithParam<const char*> {};

TEST_P(EncryptedJet2File, GivesTheWholeReport) {
  const std::string path = std::string(JETSTRUCT_SHARED_FIXTURES) + "/" + GetParam();
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no ../shared fixture " << GetParam();
  const std::string head = testing_support::Response(PageHead(path + "の構造"));
  const std::string foot = testing_support::Response({kPageFoot});
  for (const Output output : {Output::kRegularFile, Output::kPipe}) {
    const ProcessRun run = RunCgi(kProgram, {"QUERY_STRING=dbname=" + path, "SCRIPT_NAME=/j"}, {}, output);
    EXPECT_EQ(run.status, 0);
    ASSERT_GT(run.output.size(), head.size() + foot.size());
    EXPECT_EQ(run.output.substr(0, head.size()), head);
    EXPECT_EQ(run.output.substr(run.output.size() - foot.size()), foot);
    EXPECT_EQ(run.output.find("Error Number"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EncryptedJet2File,
                         testing::Values("pronom-jet12/test2-10.mdb", "pronom-jet12/v2-s05.mdb"),
                         [](const auto& info) {
                           return std::string(info.param).find("v2") != std::string::npos
                                      ? "Access20"
                                      : "Access10";
                         });

// A byte that cp932 leaves unassigned comes back on the page as itself:
// through capture, the page's encoder and out.
TEST_P(UnassignedScriptNameByte, ComesBackOnThePage) {
  const std::string script = std::string("/a") + GetParam().byte + "b.cgi";
  const ProcessRun run = RunCgi(kProgram, {"QUERY_STRING=dbname=x", "SCRIPT_NAME=" + script}, {}, Output::kRegularFile);
  std::string expected = ErrorResponse("/aXb.cgi", "Couldn't find file 'x'. Error Number =  3024");
  const size_t mark = expected.find("/aXb.cgi");
  ASSERT_NE(mark, std::string::npos);
  expected.replace(mark, 8, script);
  EXPECT_EQ(run.output, expected);
}

INSTANTIATE_TEST_SUITE_P(Bytes, UnassignedScriptNameByte,
                         testing::Values(ScriptByteCase{"Byte80", '\x80'}, ScriptByteCase{"ByteA0", '\xA0'},
                                         ScriptByteCase{"ByteFD", '\xFD'}, ScriptByteCase{"ByteFE", '\xFE'},
                                         ScriptByteCase{"ByteFF", '\xFF'}),
                         [](const auto& info) { return std::string(info.param.name); });

class StalledBody : public testing::TestWithParam<Output> {};

// The sender holds standard input open after part of the body: the probe,
// built with an idle limit of one second, ends with the error page. (The
// test's own time-out is the bound on "ends".)
TEST_P(StalledBody, EndsWithTheErrorPage) {
  const ProcessRun run = RunCgi(kProbe, {kFieldsStage, kPost, kUrlEncoded, "CONTENT_LENGTH=100", "SCRIPT_NAME=/j"},
                                {"dbname=a", "bc"}, GetParam(), Input::kPipeHeldOpen);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, ErrorResponse("/j", "デバイス I/O エラーです。 Error Number =  57"));
}

INSTANTIATE_TEST_SUITE_P(Outputs, StalledBody, testing::Values(Output::kRegularFile, Output::kPipe),
                         [](const auto& info) {
                           return std::string(info.param == Output::kPipe ? "Pipe" : "File");
                         });

// A body that keeps coming, a byte well within the idle limit of the probe
// (one second) each time, until its deadline (three seconds) has passed.
TEST(TrickledBody, EndsAtTheDeadlineWithTheErrorPage) {
  const std::vector<std::string> pieces(20, "a");
  const auto start = std::chrono::steady_clock::now();
  const ProcessRun run = RunCgi(kProbe, {kFieldsStage, kPost, kUrlEncoded, "CONTENT_LENGTH=100", "SCRIPT_NAME=/j"},
                                pieces, Output::kPipe, Input::kPipeHeldOpen, std::chrono::milliseconds(300));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.output, ErrorResponse("/j", "デバイス I/O エラーです。 Error Number =  57"));
  EXPECT_GE(took, std::chrono::seconds(3));
  EXPECT_LT(took, std::chrono::seconds(6));
}

class LostClient : public testing::TestWithParam<Output> {};

// The client is gone (or there never was an output): the process still runs
// to its end and exits normally, not killed by a signal.
TEST_P(LostClient, ProcessEndsNormally) {
  for (const auto& environment : {kPartialEnvironment, std::vector<std::string>{}}) {
    const ProcessRun run = RunCgi(kProbe, environment, {}, GetParam());
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, LostClient, testing::Values(Output::kClosedPipe, Output::kClosedHandle),
                         [](const auto& info) {
                           return std::string(info.param == Output::kClosedPipe ? "ClosedPipe" : "ClosedHandle");
                         });

}  // namespace
}  // namespace jetstruct::testing_support
