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
  auto bytes = std::make_shared_for_overwrite<uint8_t[]>(page_size_);
  std::span<uint8_t> page(bytes.get(), page_size_);
  if (!source_->Read(static_cast<uint64_t>(number) * page_size_, page)) {
    base::Raise(base::FailureKind::kCannotOpen, *database_name_);
  }
  if (page_key_ && number != 0) {
    ApplyRc4(*page_key_ ^ number, page);
  }
  if (cache_.size() >= kCachedPages) cache_.clear();
  cache_.emplace(number, bytes);
  return Page(std::move(bytes), page_size_, number, *database_name_);
}

}  // namespace jetstruct::jet
