// An attachment's stored FileData from arbitrary bytes: unwrapped (inflated
// where flagged) within the length it declares, or 3049. Any other failure,
// or a file longer than the wrapping allows, is a fault.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "base/failure.h"
#include "base/failure_catalogue.h"
#include "dao/internal/attachment_data.h"
#include "failure_note.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace jetstruct;
  std::string scratch;
  std::string file;
  try {
    dao::UnwrapAttachment({data, size}, u"fuzz.accdb", scratch, file);
  } catch (const base::Failure& failure) {
    fuzz::NoteFailure(failure);
    if (failure.number() != base::FailureNumber(base::FailureKind::kCorruptDatabase)) std::abort();
    return 0;
  }
  // The file is part of the wrapping: at most its declared length (which
  // is at most 1,032 times the stream), less the header.
  const uint64_t declared = size >= 8 ? (uint64_t{data[4]} | uint64_t{data[5]} << 8 |
                                         uint64_t{data[6]} << 16 | uint64_t{data[7]} << 24)
                                      : 0;
  if (file.size() + 12 > declared) std::abort();
  return 0;
}
