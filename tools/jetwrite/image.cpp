// The image as a whole: the per-format layout, the header page, usage maps
// and the file's bytes.
#include "jetwrite/image.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "base/failure_catalogue.h"
#include "jet/rc4.h"
#include "jetwrite/internal/bytes.h"

namespace jetstruct::jetwrite {

[[noreturn]] void Reject(std::u16string_view what, base::SourceLocation where) {
  base::Raise(base::FailureKind::kUnwritableDescription, what, where);
}

const Layout& LayoutOf(Format format) {
  static const Layout kJet3{Format::kJet3,        jet::Jet3Format(), 128, 900, 0xF8,
                            u"07.53",             std::string_view("KKD\0", 4)};
  static const Layout kJet4{Format::kJet4,        jet::Jet4Format(), 64, 1800, 0x1E0,
                            u"08.50",             std::string_view("MR2\0", 4)};
  static const Layout kAce12{Format::kAce12,       jet::AceFormat(), 64, 1800, 0x1E0,
                             u"09.50",             std::string_view("MR2\0", 4)};
  if (IsJet2(format)) Reject(u"Jet 1/2 files have a layout of their own");
  if (format == Format::kAce12) return kAce12;
  return format == Format::kJet3 ? kJet3 : kJet4;
}

namespace {

// The kinds of a usage map row.
constexpr uint8_t kInlineMap = 0x00;    // a bitmap of pages from a first page on
constexpr uint8_t kIndirectMap = 0x01;  // pointers to map pages

std::span<uint8_t> WritableBytes(std::string& bytes, size_t offset, size_t length) {
  return std::span(reinterpret_cast<uint8_t*>(bytes.data()) + offset, length);
}

// Sets the bit of `page` in the bitmap at `at` whose bit 0 is `first_page`:
// bit b of byte i is page first_page + 8 i + b.
void MarkPage(std::string& bytes, size_t at, uint32_t first_page, uint32_t page) {
  const size_t bit = page - first_page;
  if (page < first_page || at + bit / 8 >= bytes.size()) Reject(u"a page lies past its usage map");
  bytes[at + bit / 8] |= static_cast<char>(1 << (bit % 8));
}

// Usage map page (type 0x05): 0x05, 0x01, 2 bytes 0, then the bitmap.
constexpr size_t kMapPageBitmap = 4;
void StartMapPage(std::string& page) {
  page[0] = static_cast<char>(jet::kUsageMapPage);
  page[1] = 0x01;
}

}  // namespace

std::string UsageMap(const std::vector<uint32_t>& pages, size_t min_bitmap) {
  std::string row;
  Put8(row, kInlineMap);
  const uint32_t first = pages.empty() ? 0 : *std::min_element(pages.begin(), pages.end());
  Put32(row, first);
  size_t bits = 0;
  for (uint32_t page : pages) bits = std::max<size_t>(bits, page - first + 1);
  row.append(std::max(min_bitmap, (bits + 7) / 8), '\0');
  for (uint32_t page : pages) MarkPage(row, 5, first, page);
  return row;
}

// Header page (page 0), as the reader reads it (its decoder has the table):
//   0x00  4   00 01 00 00
//   0x04  16  engine signature
//   0x14  1   version
//   0x18  the masked region (FormatTable::header_mask_length bytes)
//   0x3A  2   Jet 3: sort order
//   0x3C  2   code page
//   0x3E  4   page key
//   0x42  20 / 40  password; Jet 4 masks it with the creation date's days
//   0x6E  2   Jet 4: sort order; 0x71: sort order version
//   0x72  8   Jet 4: creation date
std::string HeaderPage(const jet::FormatTable& format, const HeaderFields& header) {
  std::string page(format.page_size, '\0');
  Set32(page, 0, jet::kHeaderStart);
  std::memcpy(page.data() + jet::kSignatureOffset, header.signature.data(),
              std::min<size_t>(16, header.signature.size()));
  page[jet::kVersionOffset] = static_cast<char>(header.version);
  Set16(page, format.header_code_page, header.code_page);
  Set32(page, format.header_page_key, header.page_key);
  std::string password = header.password;
  if (password.size() > format.password_length) Reject(u"the database password is too long");
  password.resize(format.password_length, '\0');
  Set16(page, format.header_sort_order, header.sort_order);
  if (format.header_sort_order_version != 0) {
    page[format.header_sort_order_version] = static_cast<char>(header.sort_order_version);
  }
  if (format.header_creation_date != 0) {
    std::string date;
    PutDouble(date, header.creation_date);
    page.replace(format.header_creation_date, date.size(), date);
    std::string mask;
    Put32(mask, static_cast<uint32_t>(static_cast<int32_t>(header.creation_date)));
    for (size_t i = 0; i < password.size(); ++i) password[i] ^= mask[i % 4];
  }
  page.replace(format.header_password, password.size(), password);
  jet::ApplyRc4(jet::kHeaderMaskKey,
                WritableBytes(page, jet::kHeaderMaskStart, format.header_mask_length));
  return page;
}

Image::Image(HeaderFields header)
    : header_(std::move(header)),
      layout_(LayoutOf(header_.format)),
      name_codec_(header_.format, header_.code_page != 0 ? header_.code_page : 1252),
      pages_(layout_.table.page_size),
      usage_maps_(pages_, layout_.table, 0),
      long_values_(pages_, layout_.table, kLongValueOwner) {
  pages_.Allocate();  // the header, made when the bytes are taken
  usage_maps_.Open(pages_.Allocate());
  usage_maps_.Add(std::string(5 + layout_.usage_bitmap, '\0'));  // the global map, marked last
}

// The global usage map marks the free pages: here only those past the end
// of the file. It is inline (from page 0) while the file fits its bitmap;
// beyond that it points to map pages that each cover the next (page size -
// 4) * 8 pages.
void Image::WriteGlobalMap() {
  const size_t row_size = 5 + layout_.usage_bitmap;
  std::string row(row_size, '\0');
  auto mark_free = [&](std::string& bytes, size_t at, uint32_t first_page) {
    for (size_t bit = 0; at + bit / 8 < bytes.size(); ++bit) {
      const uint32_t page = static_cast<uint32_t>(first_page + bit);
      if (page >= pages_.count()) MarkPage(bytes, at, first_page, page);
    }
  };
  if (pages_.count() <= layout_.usage_bitmap * 8) {
    mark_free(row, 5, 0);
  } else {
    const size_t per_map_page = (pages_.page_size() - kMapPageBitmap) * 8;
    size_t map_count = 1;
    while ((pages_.count() + map_count + per_map_page - 1) / per_map_page > map_count) ++map_count;
    if (map_count > (row_size - 1) / 4) Reject(u"the file is too large for its usage map");
    std::vector<uint32_t> map_pages;
    for (size_t i = 0; i < map_count; ++i) map_pages.push_back(pages_.Allocate());
    row[0] = kIndirectMap;
    for (size_t i = 0; i < map_count; ++i) {
      std::string& page = pages_[map_pages[i]];
      StartMapPage(page);
      mark_free(page, kMapPageBitmap, static_cast<uint32_t>(i * per_map_page));
      Set32(row, 1 + 4 * i, map_pages[i]);
    }
  }
  OverwriteRow(pages_, format(), RowPointer(1, 0), row);
}

std::string Image::Bytes() const {
  std::string file;
  file.reserve(static_cast<size_t>(pages_.count()) * pages_.page_size());
  file += HeaderPage(format(), header_);
  for (uint32_t number = 1; number < pages_.count(); ++number) {
    const size_t at = file.size();
    file += pages_[number];
    if (header_.page_key != 0) {
      jet::ApplyRc4(header_.page_key ^ number, WritableBytes(file, at, pages_.page_size()));
    }
  }
  return file;
}

void Image::UseIndirectMap(uint32_t tdef_page) {
  AddedTable& table = Table(tdef_page);
  const uint32_t map_page = pages_.Allocate();
  std::string& page = pages_[map_page];
  StartMapPage(page);
  for (uint32_t data_page : table.rows.pages()) MarkPage(page, kMapPageBitmap, 0, data_page);
  std::string row(5 + layout_.usage_bitmap, '\0');
  row[0] = kIndirectMap;
  Set32(row, 1, map_page);
  OverwriteRow(pages_, format(), table.usage_map, row);
}

Image::AddedTable& Image::Table(uint32_t tdef_page) {
  for (AddedTable& table : tables_) {
    if (table.tdef_page == tdef_page) return table;
  }
  Reject(u"no table was added at that page");
}

}  // namespace jetstruct::jetwrite
