// The checks that follow the reading of the header: a file that reads may
// still be one this engine must not open, under a database password or
// encrypted under one.
#include "jet/internal/engine_internal.h"

namespace jetstruct::jet {
namespace {

bool ZeroBytes(std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) {
    if (b != 0) return false;
  }
  return true;
}

}  // namespace

void CheckHeader(HeaderReading& header, const std::u16string& db) {
  HeaderFacts& facts = header.facts;
  facts.password_set = !ZeroBytes(header.password);
  if (facts.password_set) base::Raise(base::FailureKind::kInvalidPassword, db);
  if (header.office_encrypted || (facts.page_key != 0 && !header.format->page_key_is_rc4)) {
    // Encrypted under a password: without one nothing can decrypt it.
    base::Raise(base::FailureKind::kCannotDecrypt, db);
  }
}

}  // namespace jetstruct::jet
