// Access's wrapping of an attached file, inflated where flagged into exactly
// the length the wrapping declares.
#include "dao/internal/attachment_data.h"

#include "base/failure_catalogue.h"
#include "dao/internal/inflate.h"

namespace jetstruct::dao {
namespace {

// The stored value (FileData):
//
//   offset  size  field
//   0       4     1: a zlib stream (RFC 1950) of the wrapped file follows;
//                 0: the wrapped file itself follows
//   4       4     the length of the wrapped file
//   8       ...   the stream, or the wrapped file
//
// The wrapped file:
//
//   0       4     header length: where the file's bytes begin
//   4       4     1 in every file seen (not checked)
//   8       4     the length of the file's extension in UTF-16 units, its
//                 terminating 0 counted
//   12      ...   the extension, UTF-16
//   header  ...   the file's bytes
constexpr size_t kFlagOffset = 0;
constexpr size_t kLengthOffset = 4;
constexpr size_t kStoredHeader = 8;
constexpr size_t kHeaderLengthOffset = 0;
constexpr size_t kWrappedHeaderMinimum = 12;
constexpr uint32_t kPlain = 0;
constexpr uint32_t kDeflated = 1;
// Deflate never makes data smaller than 1/1032 of itself (a 258-byte match
// in at most 2 bits): a longer declared length is no stream Access wrote, and
// the output buffer is never larger than that.
constexpr uint64_t kMaxInflateRatio = 1032;

uint32_t Word(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

std::span<const uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

void UnwrapAttachment(std::span<const uint8_t> stored, std::u16string_view database,
                      std::string& scratch, std::string& file) {
  if (stored.size() < kStoredHeader) base::Raise(base::FailureKind::kCorruptDatabase, database);
  const uint32_t flag = Word(stored, kFlagOffset);
  const uint32_t length = Word(stored, kLengthOffset);
  const std::span<const uint8_t> rest = stored.subspan(kStoredHeader);
  std::span<const uint8_t> wrapped;
  if (flag == kPlain) {
    if (length != rest.size()) base::Raise(base::FailureKind::kCorruptDatabase, database);
    wrapped = rest;
  } else if (flag == kDeflated) {
    if (length > kMaxInflateRatio * rest.size()) base::Raise(base::FailureKind::kCorruptDatabase, database);
    scratch.resize(length);
    Inflate(rest, {reinterpret_cast<uint8_t*>(scratch.data()), scratch.size()}, database);
    wrapped = AsBytes(scratch);
  } else {
    base::Raise(base::FailureKind::kCorruptDatabase, database);
  }
  if (wrapped.size() < kWrappedHeaderMinimum) base::Raise(base::FailureKind::kCorruptDatabase, database);
  const uint32_t header = Word(wrapped, kHeaderLengthOffset);
  if (header < kWrappedHeaderMinimum || header > wrapped.size()) {
    base::Raise(base::FailureKind::kCorruptDatabase, database);
  }
  const std::span<const uint8_t> bytes = wrapped.subspan(header);
  file.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace jetstruct::dao
