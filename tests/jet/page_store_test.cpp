// The page store: pages read one after another come in runs, yet each page
// reads back as it is stored (decrypted with its own key); a file that shrank
// since it was opened still gives the pages it holds, and fails on the others.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "expect_failure.h"
#include "jet/internal/engine_internal.h"
#include "jet/rc4.h"

namespace jetstruct::jet {
namespace {

const std::u16string kName = u"x.mdb";
constexpr size_t kPageSize = 64;
constexpr uint32_t kPages = 200;

// Each page's bytes: its number and its place in the page.
std::string Image() {
  std::string bytes(kPageSize * kPages, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((i / kPageSize) * 7 + i % kPageSize);
  }
  return bytes;
}

std::vector<uint8_t> Stored(const std::string& image, uint32_t number) {
  const auto* start = reinterpret_cast<const uint8_t*>(image.data()) + number * kPageSize;
  return {start, start + kPageSize};
}

std::vector<uint8_t> Bytes(const Page& page) {
  const auto bytes = page.reader().Bytes(0, kPageSize);
  return {bytes.begin(), bytes.end()};
}

TEST(PageStoreTest, PagesReadInOrderAndOutOfOrderReadBackAsStored) {
  const std::string image = Image();
  const PageStore store(MemorySource(image), kPageSize, std::nullopt, kName);
  for (uint32_t n = 0; n < kPages; ++n) EXPECT_EQ(Bytes(store.Read(n)), Stored(image, n)) << n;
  for (uint32_t n = 0; n < kPages; n += 37) EXPECT_EQ(Bytes(store.Read(n)), Stored(image, n)) << n;
  EXPECT_EQ(Bytes(store.Read(kPages - 1)), Stored(image, kPages - 1));
}

TEST(PageStoreTest, EachPageOfARunIsDecryptedWithItsOwnKey) {
  const std::string image = Image();
  constexpr uint32_t kKey = 0x5A17C0DE;
  const PageStore store(MemorySource(image), kPageSize, kKey, kName);
  for (uint32_t n = 0; n < kPages; ++n) {
    std::vector<uint8_t> expected = Stored(image, n);
    if (n != 0) ApplyRc4(kKey ^ n, expected);
    EXPECT_EQ(Bytes(store.Read(n)), expected) << n;
  }
}

// Bytes whose size is given at the start, of which only the first `readable`
// can be read: a file cut short after it was opened.
class ShrunkSource : public ByteSource {
 public:
  ShrunkSource(std::string bytes, uint64_t readable) : bytes_(std::move(bytes)), readable_(readable) {}
  uint64_t size() const override { return bytes_.size(); }
  bool Read(uint64_t offset, std::span<uint8_t> out) const override {
    if (offset > readable_ || out.size() > readable_ - offset) return false;
    std::copy_n(bytes_.data() + offset, out.size(), out.data());
    return true;
  }

 private:
  std::string bytes_;
  uint64_t readable_;
};

TEST(PageStoreTest, AFileCutShortGivesThePagesItHoldsAndFailsOnTheOthers) {
  const std::string image = Image();
  constexpr uint32_t kHeld = 45;  // within a run that reaches past it
  const PageStore store(std::make_unique<ShrunkSource>(image, kHeld * kPageSize), kPageSize,
                        std::nullopt, kName);
  for (uint32_t n = 0; n < kHeld; ++n) EXPECT_EQ(Bytes(store.Read(n)), Stored(image, n)) << n;
  ExpectFailure([&] { store.Read(kHeld); }, base::FailureKind::kCannotOpen, kName);
  ExpectFailure([&] { store.Read(kPages); }, base::FailureKind::kCorruptDatabase, kName);
}

}  // namespace
}  // namespace jetstruct::jet
