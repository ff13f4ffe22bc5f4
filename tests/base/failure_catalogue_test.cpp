// The catalogue's numbers and texts as the pages show them, and the place a
// raise records.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "base/failure_catalogue.h"
#include "base/source_location.h"
#include "expect_failure.h"

namespace jetstruct::base {
namespace {

struct EntryCase {
  const char* name;
  FailureKind kind;
  int32_t number;
  std::u16string description;  // with the subject u"a\\b.mdb"
};

class FailureCatalogueTest : public testing::TestWithParam<EntryCase> {};

TEST_P(FailureCatalogueTest, NumberAndDescription) {
  EXPECT_EQ(FailureNumber(GetParam().kind), GetParam().number);
  EXPECT_EQ(FailureDescription(GetParam().kind, u"a\\b.mdb"), GetParam().description);
}

TEST_P(FailureCatalogueTest, RaisedWithBoth) {
  const EntryCase& entry = GetParam();
  ExpectFailure([&] { Raise(entry.kind, u"a\\b.mdb"); }, entry.number, entry.description);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, FailureCatalogueTest,
    testing::Values(
        EntryCase{"InvalidArgument", FailureKind::kInvalidArgument, 5,
                  u"プロシージャの呼び出し、または引数が不正です。"},
        EntryCase{"Overflow", FailureKind::kOverflow, 6, u"オーバーフローしました。"},
        EntryCase{"OutOfMemory", FailureKind::kOutOfMemory, 7, u"メモリが不足しています。"},
        EntryCase{"TypeMismatch", FailureKind::kTypeMismatch, 13, u"型が一致しません。"},
        EntryCase{"InternalError", FailureKind::kInternalError, 51, u"内部エラーです。"},
        EntryCase{"DeviceIoError", FailureKind::kDeviceIoError, 57, u"デバイス I/O エラーです。"},
        EntryCase{"FileNotFound", FailureKind::kFileNotFound, 3024,
                  u"Couldn't find file 'a\\b.mdb'."},
        EntryCase{"InvalidPath", FailureKind::kInvalidPath, 3044, u"'a\\b.mdb' isn't a valid path."},
        EntryCase{"CannotOpen", FailureKind::kCannotOpen, 3051, u"Couldn't open file 'a\\b.mdb'."},
        EntryCase{"UnrecognizedFormat", FailureKind::kUnrecognizedFormat, 3343,
                  u"Unrecognized database format 'a\\b.mdb'."},
        EntryCase{"CorruptDatabase", FailureKind::kCorruptDatabase, 3049,
                  u"Can't open database 'a\\b.mdb'.  It may not be a database that your "
                  u"application recognizes, or the file may be corrupt."},
        EntryCase{"InvalidPassword", FailureKind::kInvalidPassword, 3031, u"Not a valid password."},
        EntryCase{"CannotDecrypt", FailureKind::kCannotDecrypt, 3161, u"Couldn't decrypt file."},
        EntryCase{"QueryCorrupt", FailureKind::kQueryCorrupt, 3340, u"Query 'a\\b.mdb' is corrupt."},
        EntryCase{"QueryTooComplex", FailureKind::kQueryTooComplex, 3360, u"Query is too complex."},
        EntryCase{"InvalidFileName", FailureKind::kInvalidFileName, 3055,
                  u"Not a valid file name."},
        EntryCase{"NotSupported", FailureKind::kNotSupported, 3251,
                  u"Operation is not supported for this type of object."},
        EntryCase{"ItemNotFound", FailureKind::kItemNotFound, 3265,
                  u"Item not found in this collection."},
        EntryCase{"UnwritableDescription", FailureKind::kUnwritableDescription, 5,
                  u"jetwrite: a\\b.mdb"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FailureCatalogueTest, SubjectIsTakenAsItIs) {
  EXPECT_EQ(FailureDescription(FailureKind::kQueryCorrupt, u"a|b"), u"Query 'a|b' is corrupt.");
  EXPECT_EQ(FailureDescription(FailureKind::kFileNotFound), u"Couldn't find file ''.");
}

TEST(RaiseTest, RecordsTheRaisingLine) {
  const SourceLocation here = SourceLocation::current();
  const auto failure = ExpectFailure([] { Raise(FailureKind::kOverflow); }, 6);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->where().line(), here.line() + 1);
  EXPECT_STREQ(failure->where().file_name(), here.file_name());
  EXPECT_EQ(failure->origin(), std::string(here.file_name()) + ":" +
                                   std::to_string(here.line() + 1) + " (" +
                                   failure->where().function_name() + ")");
}

// A failure of another number, or none, is a test failure; the message of a
// wrong one says where it was raised.
TEST(ExpectFailureTest, NamesWhereAWrongFailureCameFrom) {
  EXPECT_NONFATAL_FAILURE(ExpectFailure([] { Raise(FailureKind::kOverflow); }, 13),
                          "raised at " __FILE__ ":");
  EXPECT_NONFATAL_FAILURE(
      ExpectFailure([] { Raise(FailureKind::kOverflow); }, 6, u"型が一致しません。"),
      "raised at " __FILE__ ":");
  EXPECT_NONFATAL_FAILURE(ExpectFailure([] {}, 6), "no failure raised; expected number 6");
}

}  // namespace
}  // namespace jetstruct::base
