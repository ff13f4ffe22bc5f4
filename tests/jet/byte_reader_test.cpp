// A read that does not fit its view fails as the corrupt-database failure
// and records the line of the read, not of the reader's own check.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "expect_failure.h"
#include "jet/internal/byte_reader.h"

namespace jetstruct::jet {
namespace {

const std::u16string kName = u"x.mdb";

struct ReadCase {
  const char* name;
  void (*read)(const ByteReader& reader);  // past the end of a 4-byte view
  uint_least32_t line;                     // of the read
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ByteReaderFailureTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ByteReaderFailureTest, RecordsTheLineOfTheRead) {
  const uint8_t bytes[4] = {};
  const ByteReader reader(bytes, kName);
  const auto failure =
      ExpectFailure([&] { GetParam().read(reader); }, base::FailureKind::kCorruptDatabase, kName);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->where().line(), GetParam().line) << failure->origin();
  EXPECT_STREQ(failure->where().file_name(), __FILE__);
}

// Kept out of the macro below: a place taken inside a macro's arguments is
// the first line of the macro.
const ReadCase kReads[] = {
    ReadCase{"U8", [](const ByteReader& r) { r.U8(4); }, __LINE__},
    ReadCase{"U16", [](const ByteReader& r) { r.U16(3); }, __LINE__},
    ReadCase{"U24", [](const ByteReader& r) { r.U24(2); }, __LINE__},
    ReadCase{"U32", [](const ByteReader& r) { r.U32(1); }, __LINE__},
    ReadCase{"U64", [](const ByteReader& r) { r.U64(0); }, __LINE__},
    ReadCase{"I16", [](const ByteReader& r) { r.I16(3); }, __LINE__},
    ReadCase{"I32", [](const ByteReader& r) { r.I32(1); }, __LINE__},
    ReadCase{"I64", [](const ByteReader& r) { r.I64(0); }, __LINE__},
    ReadCase{"F32", [](const ByteReader& r) { r.F32(1); }, __LINE__},
    ReadCase{"F64", [](const ByteReader& r) { r.F64(0); }, __LINE__},
    ReadCase{"Bytes", [](const ByteReader& r) { r.Bytes(2, 3); }, __LINE__},
    ReadCase{"Chars", [](const ByteReader& r) { r.Chars(0, 5); }, __LINE__},
    ReadCase{"Sub", [](const ByteReader& r) { r.Sub(1, 4); }, __LINE__},
    ReadCase{"From", [](const ByteReader& r) { r.From(5); }, __LINE__},
    ReadCase{"Require", [](const ByteReader& r) { r.Require(4, 1); }, __LINE__},
    ReadCase{"Check", [](const ByteReader& r) { r.Check(r.U8(0) == 1); }, __LINE__},
    ReadCase{"Fail", [](const ByteReader& r) { r.Fail(); }, __LINE__},
};

INSTANTIATE_TEST_SUITE_P(Reads, ByteReaderFailureTest, testing::ValuesIn(kReads),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jetstruct::jet
