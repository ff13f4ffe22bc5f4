#include "gateway/response_writer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "gateway/request_environment.h"
#include "gtest/gtest.h"

namespace jetstruct::gateway {
namespace {

// Standard output redirected into an in-memory file for the test.
class CapturedOutput : public testing::Test {
 protected:
  void SetUp() override {
    fd_ = memfd_create("out", 0);
    ASSERT_GE(fd_, 0);
    saved_ = StdOutHandle;
    StdOutHandle = fd_;
  }
  void TearDown() override {
    StdOutHandle = saved_;
    close(fd_);
  }
  std::string Written() {
    std::string bytes(static_cast<size_t>(lseek(fd_, 0, SEEK_END)), '\0');
    EXPECT_EQ(pread(fd_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    return bytes;
  }

 private:
  int fd_ = -1;
  int saved_ = -1;
};

struct LineCase {
  const char* name;
  std::u16string line;
  std::string bytes;
};

class WriteLineTest : public CapturedOutput, public testing::WithParamInterface<LineCase> {};

TEST_P(WriteLineTest, WritesBytes) {
  WriteLine(GetParam().line);
  EXPECT_EQ(Written(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WriteLineTest,
    testing::Values(
        LineCase{"Empty", u"", "\r\n"},
        LineCase{"Status", u"Status: 200 OK", "Status: 200 OK\r\n"},
        LineCase{"ContentTypeEndsHeader", u"Content-type: text/html\r\n", "Content-type: text/html\r\n\r\n"},
        LineCase{"AsciiThenKanji", u"abc漢字", "abc\x8A\xBF\x8E\x9A\r\n"},
        LineCase{"HalfWidthKatakanaOneByte", u"ｱｲ", "\xB1\xB2\r\n"},
        LineCase{"HiraganaAndFullWidthKatakana", u"あア", "\x82\xA0\x83\x41\r\n"},
        LineCase{"NoShiftJisForm", u"a\u00E9", "a?\r\n"},
        LineCase{"InnerLineBreaks", u"a\nb\r", "a\nb\r\r\n"},
        LineCase{"NecRow", u"\u2460\uFF5E", "\x87\x40\x81\x60\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct EscapedLineCase {
  const char* name;
  std::string_view label;
  std::u16string text;
  std::string bytes;
};

class WriteEscapedLineTest : public CapturedOutput, public testing::WithParamInterface<EscapedLineCase> {};

TEST_P(WriteEscapedLineTest, WritesLabelThenEscapedText) {
  WriteEscapedLine(GetParam().label, GetParam().text);
  EXPECT_EQ(Written(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WriteEscapedLineTest,
    testing::Values(
        EscapedLineCase{"LabelAlone", "<br>Name:", u"", "<br>Name:\r\n"},
        EscapedLineCase{"LabelKeepsItsMarkup", "<br>SQL:", u"SELECT a<b & \"c\" > d;",
                        "<br>SQL:SELECT a&lt;b &amp; &quot;c&quot; &gt; d;\r\n"},
        EscapedLineCase{"NoLabel", "", u"Nwind.mdbの構造", "Nwind.mdb\x82\xCC\x8D\x5C\x91\xA2\r\n"},
        EscapedLineCase{"InnerLineBreaks", "<br>SQL:", u"a\r\nb", "<br>SQL:a\r\nb\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CapturedOutput, EscapedTextBetweenLabelAndTail) {
  // The tail is written as it stands, markup and all; only the text between
  // is escaped.
  WriteEscapedLine("<H1>", u"/cgi-bin/a&b", u"のエラー</H1><hr>");
  WriteEscapedLine("<PRE>", u"", u"</PRE>");
  EXPECT_EQ(Written(),
            "<H1>/cgi-bin/a&amp;b\x82\xCC\x83\x47\x83\x89\x81\x5B</H1><hr>\r\n"
            "<PRE></PRE>\r\n");
}

TEST_F(CapturedOutput, AsciiLinesAsTheyStand) {
  WriteAsciiLine("<br>Size:", text::AsciiText("255"));
  WriteAsciiLine("<br>DateCreated:", text::AsciiText(""));
  WriteLine("<br>--- FIELDS ---");
  WriteLine("");
  EXPECT_EQ(Written(), "<br>Size:255\r\n<br>DateCreated:\r\n<br>--- FIELDS ---\r\n\r\n");
}

TEST_F(CapturedOutput, LongLinesGrowTheBufferAndKeepEveryByte) {
  // Longer than the buffer's first size, with and without escaping, then a
  // short line that must not carry any of the long one's bytes.
  const std::u16string long_text(3000, u'&');
  WriteEscapedLine("<br>", long_text);
  WriteLine(std::u16string(5000, u'漢'));
  WriteEscapedLine("<br>", u"x");
  std::string expected = "<br>";
  for (int i = 0; i < 3000; ++i) expected += "&amp;";
  expected += "\r\n";
  for (int i = 0; i < 5000; ++i) expected += "\x8A\xBF";
  expected += "\r\n<br>x\r\n";
  EXPECT_EQ(Written(), expected);
}

struct PageCase {
  const char* name;
  std::u16string title;
  std::string title_bytes;  // the title as it stands on the third line
};

class PageFrameTest : public CapturedOutput, public testing::WithParamInterface<PageCase> {};

TEST_P(PageFrameTest, HeadAndFoot) {
  WritePageHead(GetParam().title);
  WritePageFoot();
  EXPECT_EQ(Written(),
            "Status: 200 OK\r\n"
            "Content-type: text/html\r\n\r\n"
            "<HTML><HEAD><TITLE>" + GetParam().title_bytes + "</TITLE>\r\n"
            "<META HTTP-EQuiv=Content-Type Content=text/html; x-sjis>\r\n"
            "<META NAME=GENERATOR Content=" JETSTRUCT_TEST_GENERATOR_LABEL ">\r\n"
            "</HEAD>\r\n"
            "<BODY bgcolor=#DDFFDD>\r\n"
            "</BODY></HTML>\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Titles, PageFrameTest,
    testing::Values(
        PageCase{"Japanese", u"内部エラー", "\x93\xE0\x95\x94\x83\x47\x83\x89\x81\x5B"},
        PageCase{"Escaped", u"a<b&\"c\">", "a&lt;b&amp;&quot;c&quot;&gt;"},
        PageCase{"Empty", u"", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteLineInvalidHandle, ReportsNothing) {
  const int saved = StdOutHandle;
  StdOutHandle = -1;
  EXPECT_NO_THROW(WriteLine(u"lost"));
  StdOutHandle = saved;
}

// Every line reaches the sink in use whole, CR LF included, one call a
// line; the standard sink takes over again afterwards.
TEST_F(CapturedOutput, EachLineReachesTheSinkInOneCall) {
  class RecordedLines final : public LineSink {
   public:
    void TakeLine(std::string_view bytes) override { lines.emplace_back(bytes); }
    std::vector<std::string> lines;
  } recorded;
  UseLineSink(recorded);
  WriteLine(u"<br>一");
  WriteEscapedLine("<br>Name:", u"a&b", u"!");
  WriteLine(std::string(5000, 'x'));
  UseLineSink(StandardOutputSink());
  WriteLine("after");
  const std::vector<std::string> expected = {"<br>\x88\xea\r\n", "<br>Name:a&amp;b!\r\n",
                                             std::string(5000, 'x') + "\r\n"};
  EXPECT_EQ(recorded.lines, expected);
  EXPECT_EQ(Written(), "after\r\n");
}

struct EscapeCase {
  const char* name;
  std::u16string text;
  std::u16string escaped;
};

class EscapeHtmlTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeHtmlTest, Escapes) { EXPECT_EQ(EscapeHtml(GetParam().text), GetParam().escaped); }

INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeHtmlTest,
    testing::Values(
        EscapeCase{"Unchanged", u"C:\\data\\sales.mdb 漢字", u"C:\\data\\sales.mdb 漢字"},
        EscapeCase{"FourCharacters", u"<a href=\"x\">&", u"&lt;a href=&quot;x&quot;&gt;&amp;"},
        EscapeCase{"NotEscapedTwice", u"&amp;", u"&amp;amp;"},
        EscapeCase{"LineBreaksPass", u"a\r\nb'", u"a\r\nb'"},
        EscapeCase{"Empty", u"", u""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jetstruct::gateway
