#include "gateway/request.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "base/failure_catalogue.h"
#include "gateway/form_input.h"
#include "gateway/request_environment.h"
#include "gateway/response_writer.h"

namespace jetstruct::gateway {

using namespace std::string_view_literals;

std::u16string ErrorText;

namespace {

// Runs one step of the error page; a step that fails stops where it failed.
template <typename Step>
void Attempt(Step step) noexcept {
  try {
    step();
  } catch (...) {
  }
}

[[noreturn]] void EndProcess() { std::_Exit(0); }

}  // namespace

std::u16string ComposeErrorText(const base::Failure& failure) {
  const int32_t number = failure.number();
  // Digits of the magnitude, built from the last; the magnitude of INT32_MIN
  // fits an unsigned 32-bit number.
  uint32_t magnitude = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  return JoinText({failure.description(), u" Error Number = "sv, number < 0 ? u"-"sv : u" "sv, digits});
}

void WriteErrorPage() noexcept {
  lseek(StdOutHandle, 0, SEEK_SET);
  Attempt([] { WritePageHead(u"内部エラー"sv); });
  Attempt([] {
    WriteEscapedLine("<H1>"sv, RequestEnvironment.SCRIPT_NAME, u"のエラー</H1><hr>"sv);
  });
  Attempt([] { WriteLine(u"次に示したような内部エラーが発生しました。"sv); });
  Attempt([] { WriteEscapedLine("<PRE>"sv, ErrorText, u"</PRE><hr>"sv); });
  Attempt([] { WriteLine(u"上記エラーメッセージとエラーコードを記録して下さい。<br>"sv); });
  Attempt([] { WriteLine(u"エラー発生時にどのような操作を行ったのか記録して下さい。<br>"sv); });
  Attempt([] { WriteLine(u"フォームや検索ボックスにどのようなデーターを入力したのか記録して下さい。<br>"sv); });
  Attempt([] { WriteLine(u"以上の記録はエラー発生の解析と修正に役立ちます。<br>"sv); });
  Attempt([] { WriteLine(u"それからこのサーバーの管理者に連絡して下さい。<hr>"sv); });
  Attempt([] { WriteEscapedLine("<A HREF=\"mailto:"sv, AdminMailAddress, u"\">"sv); });
  Attempt([] { WriteEscapedLine("<ADDRESS>&lt;"sv, AdminMailAddress, u"&gt;</ADDRESS></A>"sv); });
  Attempt([] { WritePageFoot(); });
  const off_t end = lseek(StdOutHandle, 0, SEEK_CUR);
  if (end >= 0) {
    [[maybe_unused]] const int ignored = ftruncate(StdOutHandle, end);
  }
}

base::Failure RecordFailure() noexcept {
  try {
    base::Failure failure = base::CurrentFailure();
    ErrorText = ComposeErrorText(failure);
    WriteErrorPage();
    return failure;
  } catch (...) {
    // Memory is exhausted: an empty description needs none.
    return base::Failure(base::FailureNumber(base::FailureKind::kOutOfMemory), {});
  }
}

void RunRequest(ReportStage report, BodyLimits body_limits) {
  // A client that goes away must not end the process: the rest of the page
  // is still attempted, and the writes fail quietly.
  std::signal(SIGPIPE, SIG_IGN);
  RunTrapped([report, body_limits] {
    CaptureEnvironment();
    ReadFormInput(body_limits);
    report();
  });
  EndProcess();
}

}  // namespace jetstruct::gateway
