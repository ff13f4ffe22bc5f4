// The pages of a file being written, the rows placed on them, and usage
// maps of pages.
#ifndef JETSTRUCT_TOOLS_JETWRITE_PAGES_H_
#define JETSTRUCT_TOOLS_JETWRITE_PAGES_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "jetwrite/bytes.h"
#include "jetwrite/layout.h"

namespace jetstruct::jetwrite {

// A row pointer: page number in the upper three bytes, row in the low byte.
inline uint32_t RowPointer(uint32_t page, uint32_t row) { return (page << 8) | row; }

class PageStore {
 public:
  explicit PageStore(size_t page_size) : page_size_(page_size) {}
  uint32_t Allocate() {
    pages_.emplace_back(page_size_, '\0');
    return static_cast<uint32_t>(pages_.size() - 1);
  }
  std::string& operator[](uint32_t page) { return pages_[page]; }
  uint32_t count() const { return static_cast<uint32_t>(pages_.size()); }
  size_t page_size() const { return page_size_; }

 private:
  size_t page_size_;
  std::vector<std::string> pages_;
};

// Data page (type 0x01):
//   0  1  page type 0x01
//   1  1  0x01
//   2  2  free space
//   4  4  owner: the table's first definition page ('LVAL' on long-value pages)
//   8  4  Jet 4 only: write stamp, 0
//   8/12 2  row count
//   10/14 2 per row: offset of the row in the page; rows fill the page from its end
class RowPages {
 public:
  RowPages(PageStore& store, const Layout& layout, uint32_t owner)
      : store_(store), layout_(layout), owner_(owner) {}

  static size_t Capacity(const Layout& layout) {
    return layout.page_size - layout.data_row_count - 4;
  }

  // Places `row` and returns its row pointer.
  // Places `row` with the kRow* flags of its offset and returns its row
  // pointer.
  uint32_t Add(std::string_view row, uint16_t flags = 0) {
    if (row.size() > Capacity(layout_)) Reject(u"a row is longer than a page holds");
    if (page_ == 0 || rows_ == 255 || row.size() + 2 > Free()) Open(0);
    std::string& p = store_[page_];
    top_ -= row.size();
    std::memcpy(p.data() + top_, row.data(), row.size());
    Set16(p, layout_.data_row_count + 2 + 2 * rows_, static_cast<uint32_t>(top_) | flags);
    ++rows_;
    Set16(p, layout_.data_row_count, rows_);
    Set16(p, 2, static_cast<uint32_t>(Free()));
    return RowPointer(page_, rows_ - 1);
  }

  // Opens a fresh page for the next rows (the given page, or a new one).
  void Open(uint32_t page) {
    page_ = page ? page : store_.Allocate();
    pages_.push_back(page_);
    std::string& p = store_[page_];
    p[0] = 0x01;
    p[1] = 0x01;
    Set32(p, 4, owner_ == 0 ? page_ : owner_);
    rows_ = 0;
    top_ = layout_.page_size;
    Set16(p, 2, static_cast<uint32_t>(Free()));
  }

  const std::vector<uint32_t>& pages() const { return pages_; }

 private:
  size_t Free() const { return top_ - (layout_.data_row_count + 2 + 2 * rows_); }

  PageStore& store_;
  const Layout& layout_;
  uint32_t owner_;  // 0: the page itself
  uint32_t page_ = 0;
  uint32_t rows_ = 0;
  size_t top_ = 0;
  std::vector<uint32_t> pages_;
};

inline constexpr uint32_t kLvalTag = 0x4C41564C;  // "LVAL"

// Flags of a row's offset. A deleted row carries both bits, as rows Access
// deleted are found; a row moved to another page leaves there the 4-byte
// row pointer to its new place, which a scan passes as deleted.
inline constexpr uint16_t kRowDeleted = 0xC000;
inline constexpr uint16_t kRowMovedAway = 0x4000;
inline constexpr uint16_t kRowMovedHere = 0x8000;

// Usage map (type 0): 0x00, 4-byte first page, then one bit per page from
// that page on, low bit first.
inline std::string UsageMap(const std::vector<uint32_t>& pages, size_t min_bitmap) {
  std::string out;
  Put8(out, 0);
  uint32_t first = pages.empty() ? 0 : *std::min_element(pages.begin(), pages.end());
  Put32(out, first);
  size_t bits = 0;
  for (uint32_t p : pages) bits = std::max<size_t>(bits, p - first + 1);
  std::string bitmap(std::max(min_bitmap, (bits + 7) / 8), '\0');
  for (uint32_t p : pages) bitmap[(p - first) / 8] |= static_cast<char>(1 << ((p - first) % 8));
  return out + bitmap;
}

}  // namespace jetstruct::jetwrite

#endif  // JETSTRUCT_TOOLS_JETWRITE_PAGES_H_
