// The one way this engine reads bytes that came from a database file.
//
// A ByteReader is a view of a range of bytes, the name of the database
// they belong to and, for bytes of one page, that page's number. Every read
// names its offset within the view and is checked against the view's end; a
// read that does not fit raises the engine's corrupt-database failure (3049)
// for that database, recording the line of the read (each read takes the
// caller's place by default) and the page, so that a failure tells which
// decoder found the damage, and where. Integers are little-endian
// and assembled byte by byte, so no alignment or host byte order is assumed.
#ifndef JETSTRUCT_JET_INTERNAL_BYTE_READER_H_
#define JETSTRUCT_JET_INTERNAL_BYTE_READER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "base/failure_catalogue.h"
#include "base/source_location.h"

namespace jetstruct::jet {

using Where = base::SourceLocation;

class ByteReader {
 public:
  // For bytes assembled from several pages, or from no page.
  static constexpr uint32_t kNoPage = UINT32_MAX;

  ByteReader(std::span<const uint8_t> bytes, const std::u16string& database_name,
             uint32_t page = kNoPage)
      : bytes_(bytes), database_name_(&database_name), page_(page) {}

  size_t size() const { return bytes_.size(); }
  const std::u16string& database_name() const { return *database_name_; }
  uint32_t page() const { return page_; }

  // True when `length` bytes starting at `offset` lie inside the view.
  bool Fits(size_t offset, size_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  void Require(size_t offset, size_t length, Where where = Where::current()) const {
    if (!Fits(offset, length)) Fail(where);
  }
  // Raises 3049 unless `condition` holds; for facts read from the file.
  void Check(bool condition, Where where = Where::current()) const {
    if (!condition) Fail(where);
  }
  [[noreturn]] void Fail(Where where = Where::current()) const {
    if (page_ == kNoPage) base::Raise(base::FailureKind::kCorruptDatabase, *database_name_, where);
    base::RaiseOnPage(base::FailureKind::kCorruptDatabase, *database_name_, page_, where);
  }

  uint8_t U8(size_t offset, Where where = Where::current()) const {
    Require(offset, 1, where);
    return bytes_[offset];
  }
  uint16_t U16(size_t offset, Where where = Where::current()) const {
    Require(offset, 2, where);
    return static_cast<uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
  }
  uint32_t U24(size_t offset, Where where = Where::current()) const {
    Require(offset, 3, where);
    return static_cast<uint32_t>(bytes_[offset]) | (static_cast<uint32_t>(bytes_[offset + 1]) << 8) |
           (static_cast<uint32_t>(bytes_[offset + 2]) << 16);
  }
  uint32_t U32(size_t offset, Where where = Where::current()) const {
    Require(offset, 4, where);
    return static_cast<uint32_t>(bytes_[offset]) | (static_cast<uint32_t>(bytes_[offset + 1]) << 8) |
           (static_cast<uint32_t>(bytes_[offset + 2]) << 16) |
           (static_cast<uint32_t>(bytes_[offset + 3]) << 24);
  }
  uint64_t U64(size_t offset, Where where = Where::current()) const {
    Require(offset, 8, where);
    return static_cast<uint64_t>(U32(offset)) | (static_cast<uint64_t>(U32(offset + 4)) << 32);
  }
  // An unsigned integer of 1 or 2 bytes, as the format gives the width: a
  // count or an offset that is wider in later versions.
  uint16_t Unsigned(size_t offset, size_t width, Where where = Where::current()) const {
    return width == 1 ? U8(offset, where) : U16(offset, where);
  }
  int16_t I16(size_t offset, Where where = Where::current()) const {
    return static_cast<int16_t>(U16(offset, where));
  }
  int32_t I32(size_t offset, Where where = Where::current()) const {
    return static_cast<int32_t>(U32(offset, where));
  }
  int64_t I64(size_t offset, Where where = Where::current()) const {
    return static_cast<int64_t>(U64(offset, where));
  }
  float F32(size_t offset, Where where = Where::current()) const {
    uint32_t bits = U32(offset, where);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  double F64(size_t offset, Where where = Where::current()) const {
    uint64_t bits = U64(offset, where);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  std::span<const uint8_t> Bytes(size_t offset, size_t length, Where where = Where::current()) const {
    Require(offset, length, where);
    return bytes_.subspan(offset, length);
  }
  std::string_view Chars(size_t offset, size_t length, Where where = Where::current()) const {
    auto span = Bytes(offset, length, where);
    return {reinterpret_cast<const char*>(span.data()), span.size()};
  }
  ByteReader Sub(size_t offset, size_t length, Where where = Where::current()) const {
    return ByteReader(Bytes(offset, length, where), *database_name_, page_);
  }
  // From `offset` to the end of the view.
  ByteReader From(size_t offset, Where where = Where::current()) const {
    Require(offset, 0, where);
    return Sub(offset, bytes_.size() - offset);
  }

 private:
  std::span<const uint8_t> bytes_;
  const std::u16string* database_name_;
  uint32_t page_;
};

}  // namespace jetstruct::jet

#endif  // JETSTRUCT_JET_INTERNAL_BYTE_READER_H_
