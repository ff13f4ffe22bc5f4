// Reads that fail part-way raise the reader's failure, keep nothing half
// read, and leave the rest of the database readable; a damaged catalog fails
// the open itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/failure.h"
#include "expect_failure.h"
#include "jet/database.h"
#include "model_test_support.h"
#include "model_walk.h"
#include "scratch_folder.h"

namespace jetstruct::dao {
namespace {

using ::jetstruct::testing_support::ScratchFolder;

namespace fs = std::filesystem;

constexpr size_t kJet3PageSize = 2048;
constexpr size_t kCatalogPage = 2;
constexpr size_t kOrdersPage = 449;  // Orders' TDEF in the Northwind sample (Id 449)

class DamagedModelTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto folder = testing_support::SharedFixtures();
    if (folder.empty())
      GTEST_SKIP() << "no ../shared fixtures";
    source_ = folder / "northwind-editor/Nwind.mdb";
    if (!fs::exists(source_)) GTEST_SKIP() << "no ../shared fixture northwind-editor/Nwind.mdb";
    copy_ = scratch_.path() / "damaged.mdb";
    fs::copy_file(source_, copy_);
  }

  // Overwrites the page-type byte of `page` so it is no table definition.
  void DamagePage(size_t page) const {
    std::fstream file(copy_, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(page * kJet3PageSize));
    file.put('\x7f');
  }

  // The name the copy is opened by, which the reader's failure names.
  std::u16string CopyName() const { return testing_support::FromUtf8(copy_.string()); }

  ScratchFolder scratch_;
  fs::path source_, copy_;
};

TEST_F(DamagedModelTest, DamagedTableFailsEachReadAndSparesTheOthers) {
  DamagePage(kOrdersPage);
  const int descriptors = testing_support::OpenDescriptorCount();
  {
    auto database = testing_support::Open(copy_);
    auto tables = database->TableDefs();
    std::unique_ptr<dbmodel::TableDef> orders, customers;
    for (int32_t i = 0; i < tables->Count(); ++i) {
      auto table = tables->Item(i);
      if (table->Name() == u"Orders")
        orders = std::move(table);
      else if (table->Name() == u"Customers")
        customers = std::move(table);
    }
    ASSERT_TRUE(orders && customers);
    EXPECT_EQ(orders->Attributes(), 0);  // from the catalog, still readable
    ExpectFailure([&] { orders->RecordCount(); }, base::FailureKind::kCorruptDatabase, CopyName());
    // nothing half-kept from the first try
    ExpectFailure([&] { orders->RecordCount(); }, base::FailureKind::kCorruptDatabase, CopyName());
    ExpectFailure([&] { orders->Fields(); }, base::FailureKind::kCorruptDatabase, CopyName());
    EXPECT_EQ(customers->RecordCount(), 91);
    EXPECT_GT(database->Relations()->Count(), 0);
  }
  EXPECT_EQ(testing_support::OpenDescriptorCount(), descriptors);
}

TEST_F(DamagedModelTest, DamagedCatalogFailsTheOpen) {
  DamagePage(kCatalogPage);
  const int descriptors = testing_support::OpenDescriptorCount();
  ExpectFailure([&] { testing_support::Open(copy_); }, base::FailureKind::kCorruptDatabase,
                CopyName());
  EXPECT_EQ(testing_support::OpenDescriptorCount(), descriptors);
}

// A file cut short anywhere opens and walks to the end or stops at the
// reader's failure; nothing else escapes and nothing stays open.
TEST_F(DamagedModelTest, CutShortFilesWalkOrFailCleanly) {
  const auto size = fs::file_size(source_);
  const int descriptors = testing_support::OpenDescriptorCount();
  int walked = 0, failed = 0;
  for (uintmax_t page = 0; page * kJet3PageSize < size; page += 23) {
    for (uintmax_t cut : {page * kJet3PageSize, page * kJet3PageSize + 700}) {
      fs::resize_file(copy_, cut);
      try {
        auto database = testing_support::Open(copy_);
        testing_support::WalkEverything(*database);
        ++walked;
      } catch (const base::Failure& failure) {
        EXPECT_GE(failure.number(), 3000) << "cut at " << cut << ", raised at " << failure.origin();
        ++failed;
      }
      fs::copy_file(source_, copy_, fs::copy_options::overwrite_existing);
    }
  }
  EXPECT_GT(failed, 0);
  EXPECT_EQ(testing_support::OpenDescriptorCount(), descriptors);
  std::printf("cut copies: %d walked, %d failed\n", walked, failed);
}

}  // namespace
}  // namespace jetstruct::dao
