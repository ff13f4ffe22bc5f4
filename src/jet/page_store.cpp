#include <algorithm>
#include <cstdint>
#include <cstring>

#include "jet/internal/engine_internal.h"
#include "jet/rc4.h"

namespace jetstruct::jet {
namespace {

class MemoryByteSource : public ByteSource {
 public:
  explicit MemoryByteSource(std::string_view bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  bool Read(uint64_t offset, std::span<uint8_t> out) const override {
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
    std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return true;
  }

 private:
  std::string bytes_;
};

// Pages kept before the store starts afresh; readers still holding a page
// keep it alive.
constexpr size_t kCachedPages = 512;

// Most pages read in one call. A miss on the page after the last ones read
// from the source reads its page alone the first time, then twice as many
// pages as the time before, up to this; any other miss reads its page alone.
// The table definitions of a large database lie one after another (the dump
// of a Jet 4 file of 10,000 tables read them in 11,450 reads of a page),
// while a small database's pages are read here and there, two in a row at
// most, where runs from the first page that follows on filled fresh memory
// with pages never used. The dump of that file now makes 384 reads and takes
// 8% less wall time (paired runs, bench/scale/README.md).
constexpr size_t kRunPages = 32;
static_assert(kRunPages <= kCachedPages);

}  // namespace

std::unique_ptr<ByteSource> MemorySource(std::string_view bytes) {
  return std::make_unique<MemoryByteSource>(bytes);
}

PageStore::PageStore(std::unique_ptr<ByteSource> source, size_t page_size,
                     std::optional<uint32_t> page_key,
                     const std::u16string& database_name)
    : source_(std::move(source)),
      page_size_(page_size),
      page_key_(page_key),
      page_count_(static_cast<uint32_t>(
          std::min<uint64_t>(source_->size() / page_size, UINT32_MAX))),
      database_name_(&database_name) {
  cache_.reserve(kCachedPages);
}

Page PageStore::Read(uint32_t number) const {
  if (number >= page_count_) base::Raise(base::FailureKind::kCorruptDatabase, *database_name_);
  if (auto it = cache_.find(number); it != cache_.end()) {
    return Page(it->second, page_size_, number, *database_name_);
  }
  // A run stops at the end of the file as it was opened; should the file have
  // shrunk since, the page asked for is read alone, and fails alone.
  const bool follows_on = number == next_in_run_;
  if (!follows_on) next_run_ = 1;
  size_t run = std::min<size_t>(next_run_, page_count_ - number);
  auto bytes = std::make_shared_for_overwrite<uint8_t[]>(run * page_size_);
  const uint64_t offset = static_cast<uint64_t>(number) * page_size_;
  if (!source_->Read(offset, std::span<uint8_t>(bytes.get(), run * page_size_))) {
    if (run == 1 || !source_->Read(offset, std::span<uint8_t>(bytes.get(), page_size_))) {
      base::Raise(base::FailureKind::kCannotOpen, *database_name_);
    }
    run = 1;
  }
  if (cache_.size() + run > kCachedPages) cache_.clear();
  // Each page of the run is decrypted with its own key and kept on its own,
  // sharing the run's bytes.
  for (uint32_t i = 0; i < run; ++i) {
    const std::span<uint8_t> page(bytes.get() + i * page_size_, page_size_);
    if (page_key_ && number + i != 0) ApplyRc4(*page_key_ ^ (number + i), page);
    cache_.emplace(number + i, std::shared_ptr<const uint8_t[]>(bytes, page.data()));
  }
  next_in_run_ = number + static_cast<uint32_t>(run);
  if (follows_on) next_run_ = std::min(2 * next_run_, kRunPages);
  return Page(std::shared_ptr<const uint8_t[]>(bytes, bytes.get()), page_size_, number,
              *database_name_);
}

}  // namespace jetstruct::jet
