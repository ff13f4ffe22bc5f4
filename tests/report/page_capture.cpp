#include "page_capture.h"

#include <iconv.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "gateway/form_input.h"
#include "gateway/request_environment.h"
#include "report/report.h"

namespace jetstruct::report::testing {
namespace {

std::string ReadWhole(int fd) {
  std::string bytes;
  char buffer[4096];
  lseek(fd, 0, SEEK_SET);
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
  return bytes;
}

std::string ToShiftJis(const std::string& utf8) {
  const std::unique_ptr<void, int (*)(iconv_t)> converter(iconv_open("CP932", "UTF-8"), iconv_close);
  if (converter.get() == reinterpret_cast<void*>(-1)) throw std::runtime_error("no CP932 converter");
  std::string in = utf8;
  std::string out(in.size() * 2 + 4, '\0');
  char* in_at = in.data();
  size_t in_left = in.size();
  char* out_at = out.data();
  size_t out_left = out.size();
  if (iconv(converter.get(), &in_at, &in_left, &out_at, &out_left) == static_cast<size_t>(-1)) {
    throw std::runtime_error("expected line has no Shift-JIS form: " + utf8);
  }
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

CapturedReport CaptureReport(dbmodel::Engine& engine,
                             const std::vector<std::pair<std::u16string, std::u16string>>& fields) {
  gateway::FormFieldTable.assign(1, gateway::FormField{});
  for (const auto& [name, value] : fields) gateway::FormFieldTable.push_back({name, value});
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::tmpfile(), std::fclose);
  if (!file) throw std::runtime_error("no temporary file");
  const int saved = gateway::StdOutHandle;
  gateway::StdOutHandle = fileno(file.get());
  CapturedReport captured;
  try {
    ReportDatabaseStructure(engine);
  } catch (const Failure& failure) {
    captured.failure = failure;
  }
  gateway::StdOutHandle = saved;
  captured.output = ReadWhole(fileno(file.get()));
  return captured;
}

std::string Response(const std::vector<std::string>& utf8_lines) {
  std::string bytes;
  for (const std::string& line : utf8_lines) bytes += ToShiftJis(line) + "\r\n";
  return bytes;
}

std::vector<std::string> PageHead(const std::string& title_html) {
  return {
      "Status: 200 OK",
      "Content-type: text/html\r\n",
      "<HTML><HEAD><TITLE>" + title_html + "</TITLE>",
      "<META HTTP-EQuiv=Content-Type Content=text/html; x-sjis>",
      "<META NAME=GENERATOR Content=" JETSTRUCT_TEST_GENERATOR_LABEL ">",
      "</HEAD>",
      "<BODY bgcolor=#DDFFDD>",
  };
}

}  // namespace jetstruct::report::testing
