#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "expect_failure.h"
#include "gateway/form_input.h"
#include "gateway/request_environment.h"
#include "gtest/gtest.h"

namespace jetstruct::gateway {
namespace {

using Slots = std::vector<std::pair<std::u16string, std::u16string>>;

// The table as CaptureEnvironment leaves it: slot 0 alone, empty.
void ResetTable() { FormFieldTable.assign(1, FormField{}); }

Slots FilledSlots() {
  Slots slots;
  for (size_t i = 1; i < FormFieldTable.size(); ++i) {
    slots.emplace_back(FormFieldTable[i].Name, FormFieldTable[i].Value);
  }
  return slots;
}

struct SplitCase {
  const char* name;
  std::u16string text;
  Slots slots;  // slots 1 and up, the empty ones included
};

class AddFormFieldsTest : public testing::TestWithParam<SplitCase> {};

TEST_P(AddFormFieldsTest, Splits) {
  ResetTable();
  AddFormFields(GetParam().text);
  EXPECT_EQ(FilledSlots(), GetParam().slots);
  EXPECT_TRUE(FormFieldTable[0].Name.empty() && FormFieldTable[0].Value.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AddFormFieldsTest,
    testing::Values(
        SplitCase{"TwoFields", u"a=1&b=2", {{u"a", u"1"}, {u"b", u"2"}}},
        SplitCase{"EqualsInValueLeavesEmptySlot", u"a=b=c&d=e", {{u"a", u"b=c"}, {u"d", u"e"}, {u"", u""}}},
        SplitCase{"PieceWithoutEqualsJoinsName", u"a&b=c", {{u"a&b", u"c"}}},
        SplitCase{"SameNameTwice", u"x=1&x=2", {{u"x", u"1"}, {u"x", u"2"}}},
        SplitCase{"Empty", u"", {}},
        SplitCase{"TrailingPieceDropped", u"a=1&b", {{u"a", u"1"}}},
        SplitCase{"EmptyName", u"=1", {{u"", u"1"}}},
        SplitCase{"EmptyValue", u"a=", {{u"a", u""}}},
        SplitCase{"EscapedSeparatorsDoNotSplit", u"a%3Db=c%26d", {{u"a=b", u"c&d"}}},
        SplitCase{"PlusInValue", u"a=1+2", {{u"a", u"1 2"}}},
        SplitCase{"NoEquals", u"abc&def", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AddFormFields, AppendsAfterEarlierFields) {
  ResetTable();
  AddFormFields(u"a=b=c");
  AddFormFields(u"d=e");
  EXPECT_EQ(FilledSlots(), (Slots{{u"a", u"b=c"}, {u"", u""}, {u"d", u"e"}}));
}

TEST(AddFormFields, DecodingFailureEndsTheCall) {
  ResetTable();
  ExpectFailure([] { AddFormFields(u"a=1&b=100%&c=3"); }, base::FailureKind::kTypeMismatch);
}

// More "=" than the lookup can count: the table stops at its limit, later
// texts add nothing, and a malformed field past the limit still fails.
TEST(AddFormFields, StopsAtTheSlotLimit) {
  std::u16string text;
  for (size_t i = 0; i < kFormFieldSlotLimit + 1000; ++i) text += u"a=1&";
  ResetTable();
  AddFormFields(text);
  AddFormFields(u"b=2");
  ASSERT_EQ(FormFieldTable.size(), kFormFieldSlotLimit);
  EXPECT_EQ(FormFieldTable[kFormFieldSlotLimit - 1].Name, u"a");
  ExpectFailure([] { LookupFormValue(u"a"); }, base::FailureKind::kOverflow);
  ResetTable();
  ExpectFailure([&text] { AddFormFields(text + u"c=%"); }, base::FailureKind::kTypeMismatch);
}

struct LookupCase {
  const char* name;
  std::vector<std::u16string> texts;  // given to AddFormFields in order
  std::u16string sought;
  std::u16string value;
};

class LookupFormValueTest : public testing::TestWithParam<LookupCase> {};

TEST_P(LookupFormValueTest, Finds) {
  ResetTable();
  for (const auto& text : GetParam().texts) AddFormFields(text);
  EXPECT_EQ(LookupFormValue(GetParam().sought), GetParam().value);
  EXPECT_EQ(FormValueLength(GetParam().sought), GetParam().value.size());
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, LookupFormValueTest,
    testing::Values(
        LookupCase{"JoinedInSlotOrder", {u"x=1&x=2"}, u"X", u"1;2"},
        LookupCase{"EmptyThenValue", {u"x=&x=2"}, u"x", u"2"},
        LookupCase{"ValueThenEmpty", {u"x=1&x="}, u"x", u"1;"},
        LookupCase{"ValueEmptyValue", {u"x=1&x=&x=3"}, u"x", u"1;;3"},
        LookupCase{"NoMatch", {u"a=1"}, u"dbname", u""},
        LookupCase{"EmptyTable", {}, u"dbname", u""},
        LookupCase{"CaseIgnored", {u"DBNAME=x"}, u"dbname", u"x"},
        LookupCase{"FullWidthLettersCaseIgnored", {u"ｄｂ=x"}, u"ＤＢ", u"x"},
        LookupCase{"BodyThenQuery", {u"dbname=a", u"dbname=b"}, u"dbname", u"a;b"},
        LookupCase{"PrefixIsNoMatch", {u"dbnames=a&dbnam=b"}, u"dbname", u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LookupFormValue, SixteenBitSlotCounter) {
  ResetTable();
  FormFieldTable.resize(32767);  // upper bound 32766
  FormFieldTable.back() = FormField{u"dbname", u"x"};
  EXPECT_EQ(LookupFormValue(u"dbname"), u"x");
  FormFieldTable.resize(32768);  // upper bound 32767
  ExpectFailure([] { LookupFormValue(u"dbname"); }, base::FailureKind::kOverflow);
  ExpectFailure([] { FormValueLength(u"dbname"); }, base::FailureKind::kOverflow);
}

struct BodyCase {
  const char* name;
  int32_t content_length;
  std::string input;  // all of standard input, a regular file
  std::string body;   // FormInputText afterwards
};

class ReadFormInputFromFile : public testing::TestWithParam<BodyCase> {};

// Standard input a regular file: every read delivers all that it asks for,
// so the body is exactly as long as CONTENT_LENGTH says, up to the file's end.
TEST_P(ReadFormInputFromFile, ReadsUpToTheLength) {
  const int input = memfd_create("stdin", 0);
  ASSERT_GE(input, 0);
  ASSERT_EQ(write(input, GetParam().input.data(), GetParam().input.size()),
            static_cast<ssize_t>(GetParam().input.size()));
  lseek(input, 0, SEEK_SET);
  const int saved = StdInHandle;
  StdInHandle = input;
  RequestEnvironment = RequestEnvironmentRecord{};
  RequestEnvironment.REQUEST_METHOD = u"POST";
  RequestEnvironment.ContentLength = GetParam().content_length;
  ResetTable();
  FormInputText.clear();
  ReadFormInput({.idle = std::chrono::seconds(30), .whole = std::chrono::seconds(30)});
  StdInHandle = saved;
  close(input);
  EXPECT_EQ(FormInputText, std::u16string(GetParam().body.begin(), GetParam().body.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, ReadFormInputFromFile,
    testing::Values(
        BodyCase{"LongerInputStopsAtLength", 6, "dbname=a", "dbname"},
        BodyCase{"LengthOfOneAndAHalfPieces", 100000, std::string(150000, 'a'), std::string(100000, 'a')},
        BodyCase{"LengthOfMoreThanTwoPieces", 140000, std::string(150000, 'a'), std::string(140000, 'a')},
        BodyCase{"InputEndsBeforeAHugeLength", 2147483647, "dbname=a", "dbname=a"}),
    [](const auto& info) { return std::string(info.param.name); });

// Standard input a pipe whose writer sends part of the body and then holds
// its end open: the read gives up at the idle limit.
TEST(ReadFormInputFromPipe, BodyThatStopsArrivingFails) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const std::string part = "dbname=a";
  ASSERT_EQ(write(pipe_ends[1], part.data(), part.size()), static_cast<ssize_t>(part.size()));
  const int saved = StdInHandle;
  StdInHandle = pipe_ends[0];
  RequestEnvironment = RequestEnvironmentRecord{};
  RequestEnvironment.REQUEST_METHOD = u"POST";
  RequestEnvironment.ContentLength = 100;
  ResetTable();
  ExpectFailure(
      [] {
        ReadFormInput({.idle = std::chrono::milliseconds(100), .whole = std::chrono::seconds(30)});
      },
      base::FailureKind::kDeviceIoError);
  StdInHandle = saved;
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

// A writer that sends one byte well within the idle limit, again and again:
// the read gives up when the whole body has taken its limit.
TEST(ReadFormInputFromPipe, BodyThatTricklesPastTheDeadlineFails) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  std::atomic<bool> reading{true};
  std::thread trickle([&] {
    while (reading) {
      [[maybe_unused]] const ssize_t sent = write(pipe_ends[1], "a", 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const int saved = StdInHandle;
  StdInHandle = pipe_ends[0];
  RequestEnvironment = RequestEnvironmentRecord{};
  RequestEnvironment.REQUEST_METHOD = u"POST";
  RequestEnvironment.ContentLength = 1000000;
  ResetTable();
  const auto start = std::chrono::steady_clock::now();
  ExpectFailure(
      [] {
        ReadFormInput({.idle = std::chrono::seconds(5), .whole = std::chrono::milliseconds(300)});
      },
      base::FailureKind::kDeviceIoError);
  const auto took = std::chrono::steady_clock::now() - start;
  reading = false;
  trickle.join();
  StdInHandle = saved;
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  EXPECT_GE(took, std::chrono::milliseconds(300));
  EXPECT_LT(took, std::chrono::seconds(5));
}

}  // namespace
}  // namespace jetstruct::gateway
