// The object model over Access 1.x and 2.0 files of the shared fixtures, and
// over copies of them with bytes changed where no sample has what is
// tested.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "model_test_support.h"
#include "scratch_folder.h"

namespace jetstruct::dao {
namespace {

using ::jetstruct::testing_support::ScratchFolder;

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A copy of a fixture with some bytes changed, removed with the object.
class PatchedCopy {
 public:
  explicit PatchedCopy(std::string bytes)
      : path_(scratch_.path() / "patched.mdb") {
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  ScratchFolder scratch_;
  std::filesystem::path path_;
};

// v2-s03.mdb's MSysIndexes row of Table1's PrimaryKey (page 12, row 10,
// 53 bytes from byte 25925 of the file), made a foreign key of Table1 to
// its own index 0 with cascading deletes: FPrimary (fixed column 4, bit 4
// of the mask's last byte) cleared; DeleteAction (column 10, at +13),
// ObjectIdReference (column 11, at +14) and IdxidReference (column 12, at
// +18) given values and their mask bits (byte n-2, bits 2-4) set.
constexpr size_t kIndexRow = 25925;
constexpr size_t kIndexRowLength = 53;

TEST(Jet2ModelTest, ForeignKeyRowIsARelation) {
  const auto fixture = testing_support::SharedFixtures() / "pronom-jet12/v2-s03.mdb";
  if (testing_support::SharedFixtures().empty() || !std::filesystem::exists(fixture)) {
    GTEST_SKIP() << "no ../shared fixture pronom-jet12/v2-s03.mdb";
  }
  std::string bytes = ReadBytes(fixture);
  const size_t mask = kIndexRow + kIndexRowLength - 2;
  ASSERT_EQ(bytes.substr(kIndexRow, 8), std::string("\x35\x00\x0E\x03\x1D\x00\x00\x00", 8));
  ASSERT_EQ(bytes.substr(mask, 2), std::string("\x00\x3F", 2)) << "the row is not the one read by hand";
  bytes[kIndexRow + 13] = 1;
  bytes.replace(kIndexRow + 14, 6, std::string("\x1D\x00\x00\x00\x00\x00", 6));
  bytes[mask] = 0x1C;
  bytes[mask + 1] = 0x2F;
  const PatchedCopy copy(bytes);
  auto database = testing_support::Open(copy.path());

  auto relations = database->Relations();
  ASSERT_EQ(relations->Count(), 1);
  auto relation = relations->Item(0);
  EXPECT_EQ(relation->Name(), u"PrimaryKey");
  EXPECT_EQ(relation->Table(), u"Table1");
  EXPECT_EQ(relation->ForeignTable(), u"Table1");
  EXPECT_EQ(relation->Attributes(), 0x1000);  // dbRelationDeleteCascade
  auto fields = relation->Fields();
  ASSERT_EQ(fields->Count(), 1);
  EXPECT_EQ(fields->Item(0)->Name(), u"ID");
  EXPECT_EQ(fields->Item(0)->ForeignName(), u"ID");

  auto tables = database->TableDefs();
  for (int32_t i = 0; i < tables->Count(); ++i) {
    auto table = tables->Item(i);
    if (table->Name() != u"Table1") continue;
    auto indexes = table->Indexes();
    ASSERT_EQ(indexes->Count(), 1);
    EXPECT_EQ(indexes->Item(0)->Foreign(), dbmodel::kTrue);
    EXPECT_EQ(indexes->Item(0)->Primary(), dbmodel::kFalse);
    EXPECT_EQ(indexes->Item(0)->Unique(), dbmodel::kTrue);
  }
}

TEST(Jet2ModelTest, SamplesWithoutForeignKeysHaveNoRelations) {
  for (const char* relative : {"pronom-jet12/v2-s03.mdb", "pronom-jet12/s02-10.mdb", "vfedit/FILTYP.MDB"}) {
    const auto path = testing_support::SharedFixtures() / relative;
    if (testing_support::SharedFixtures().empty() || !std::filesystem::exists(path)) {
      GTEST_SKIP() << "no ../shared fixture " << relative;
    }
    EXPECT_EQ(testing_support::Open(path)->Relations()->Count(), 0) << relative;
  }
}

}  // namespace
}  // namespace jetstruct::dao
