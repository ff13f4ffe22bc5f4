// A zlib stream (RFC 1950) of deflated data (RFC 1951) inflated into a buffer
// of the length it is declared to fill.
#ifndef JETSTRUCT_DAO_INTERNAL_INFLATE_H_
#define JETSTRUCT_DAO_INTERNAL_INFLATE_H_

#include <cstdint>
#include <span>
#include <string_view>

#include "base/source_location.h"

namespace jetstruct::dao {

// Fills `out` exactly with what `stream` inflates to, reading nothing past
// `stream`'s end and writing nothing past `out`'s. Raises 3049, naming
// `database`, for any stream that is not well formed, ends early, needs a
// preset dictionary, fails its Adler-32 check, or gives more or fewer bytes
// than `out` holds. Bytes after the stream's check value are not read. The
// failure records `where` (by default the caller), the check that asked for
// the stream to be whole.
void Inflate(std::span<const uint8_t> stream, std::span<uint8_t> out, std::u16string_view database,
             base::SourceLocation where = base::SourceLocation::current());

}  // namespace jetstruct::dao

#endif  // JETSTRUCT_DAO_INTERNAL_INFLATE_H_
