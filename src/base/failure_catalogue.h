// Every failure the system raises: the platform's own, the engine's, the
// rebuild of stored queries', the object model's and the writer's, each a
// kind with its number and its description in one table
// (failure_catalogue.cpp), and the one way to raise one. The descriptions
// are those of the system each number belongs to, as the error page shows
// them; a '|' in one stands for its subject (a database or query name).
#ifndef JETSTRUCT_BASE_FAILURE_CATALOGUE_H_
#define JETSTRUCT_BASE_FAILURE_CATALOGUE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "base/source_location.h"

namespace jetstruct::base {

enum class FailureKind : uint8_t {
  // The platform's standard numbers, with a Japanese system's texts.
  kInvalidArgument,  // 5: a malformed argument (an escape, a date out of range)
  kOverflow,         // 6: a number or a text past its bound
  kOutOfMemory,      // 7
  kTypeMismatch,     // 13: a form escape without two hex digits
  kInternalError,    // 51: anything not foreseen
  kDeviceIoError,    // 57: the request body stopped arriving
  // The engine's (Jet's numbers and the DAO engine's texts); subject: the
  // database name as given.
  kFileNotFound,        // 3024: no such file
  kInvalidPath,         // 3044: its folder part is missing
  kCannotOpen,          // 3051: permission, a folder, a failed read
  kUnrecognizedFormat,  // 3343: no Jet or ACE file
  kCorruptDatabase,     // 3049: damage found anywhere in the file
  kInvalidPassword,     // 3031: a database password is set
  kCannotDecrypt,       // 3161: pages encrypted under a password, an undecryptable Jet 1/2 header
  // The rebuild of a stored query's SQL; subject of 3340: the query name.
  kQueryCorrupt,     // 3340: rows that make no consistent query
  kQueryTooComplex,  // 3360: rows past the rebuild's bounds
  // The object model's; their texts name no database.
  kInvalidFileName,  // 3055: a name that can be no file name
  kNotSupported,     // 3251: a property the object does not have
  kItemNotFound,     // 3265: an index outside a collection
  kTableNotFound,    // 3078: no table of that name; subject: the name
  // The writer's (tools/jetwrite, never the program); subject: the reason.
  kUnwritableDescription,  // 5: a description the format cannot hold
};

int32_t FailureNumber(FailureKind kind);

// The description of `kind`, with `subject` in place of its '|'.
std::u16string FailureDescription(FailureKind kind, std::u16string_view subject = {});

// Raises jetstruct::base::Failure with the number and description of `kind`,
// recording `where` (by default the line that raises).
[[noreturn]] void Raise(FailureKind kind, std::u16string_view subject = {},
                        SourceLocation where = SourceLocation::current());
// The same for damage found on page `file_page` of the file.
[[noreturn]] void RaiseOnPage(FailureKind kind, std::u16string_view subject, uint32_t file_page,
                              SourceLocation where = SourceLocation::current());

// The failure that the exception being handled stands for: itself when it
// is a Failure, the out-of-memory failure for std::bad_alloc, the internal
// error for anything else. Only for use inside a handler, as it takes the
// description out of the exception being handled; it may itself throw
// std::bad_alloc while making one of the other two.
Failure CurrentFailure();

}  // namespace jetstruct::base

#endif  // JETSTRUCT_BASE_FAILURE_CATALOGUE_H_
