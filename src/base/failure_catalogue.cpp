#include "base/failure_catalogue.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "base/failure.h"

namespace jetstruct::base {
namespace {

struct CatalogueEntry {
  FailureKind kind;
  int32_t number;
  std::u16string_view text;
};

// In the order of FailureKind, so that a kind indexes its entry.
constexpr CatalogueEntry kCatalogue[] = {
    {FailureKind::kInvalidArgument, 5, u"プロシージャの呼び出し、または引数が不正です。"},
    {FailureKind::kOverflow, 6, u"オーバーフローしました。"},
    {FailureKind::kOutOfMemory, 7, u"メモリが不足しています。"},
    {FailureKind::kTypeMismatch, 13, u"型が一致しません。"},
    {FailureKind::kInternalError, 51, u"内部エラーです。"},
    {FailureKind::kDeviceIoError, 57, u"デバイス I/O エラーです。"},
    {FailureKind::kFileNotFound, 3024, u"Couldn't find file '|'."},
    {FailureKind::kInvalidPath, 3044, u"'|' isn't a valid path."},
    {FailureKind::kCannotOpen, 3051, u"Couldn't open file '|'."},
    {FailureKind::kUnrecognizedFormat, 3343, u"Unrecognized database format '|'."},
    {FailureKind::kCorruptDatabase, 3049,
     u"Can't open database '|'.  It may not be a database that your application recognizes, "
     u"or the file may be corrupt."},
    {FailureKind::kInvalidPassword, 3031, u"Not a valid password."},
    {FailureKind::kCannotDecrypt, 3161, u"Couldn't decrypt file."},
    {FailureKind::kQueryCorrupt, 3340, u"Query '|' is corrupt."},
    {FailureKind::kQueryTooComplex, 3360, u"Query is too complex."},
    {FailureKind::kInvalidFileName, 3055, u"Not a valid file name."},
    {FailureKind::kNotSupported, 3251, u"Operation is not supported for this type of object."},
    {FailureKind::kItemNotFound, 3265, u"Item not found in this collection."},
    {FailureKind::kTableNotFound, 3078,
     u"The Microsoft Jet database engine cannot find the input table or query '|'.  Make sure "
     u"it exists and that its name is spelled correctly."},
    {FailureKind::kUnwritableDescription, 5, u"jetwrite: |"},
};

constexpr bool InKindOrder() {
  for (size_t i = 0; i < std::size(kCatalogue); ++i) {
    if (static_cast<size_t>(kCatalogue[i].kind) != i) return false;
  }
  return static_cast<size_t>(FailureKind::kUnwritableDescription) + 1 == std::size(kCatalogue);
}
static_assert(InKindOrder(), "one entry per FailureKind, in its order");

const CatalogueEntry& EntryOf(FailureKind kind) { return kCatalogue[static_cast<size_t>(kind)]; }

}  // namespace

int32_t FailureNumber(FailureKind kind) { return EntryOf(kind).number; }

std::u16string FailureDescription(FailureKind kind, std::u16string_view subject) {
  const std::u16string_view text = EntryOf(kind).text;
  // Room made once: a subject may be as long as a request's body.
  const size_t marks = static_cast<size_t>(std::count(text.begin(), text.end(), u'|'));
  std::u16string description;
  description.reserve(text.size() - marks + marks * subject.size());
  for (const char16_t c : text) {
    if (c == u'|') {
      description.append(subject);
    } else {
      description.push_back(c);
    }
  }
  return description;
}

void Raise(FailureKind kind, std::u16string_view subject, SourceLocation where) {
  throw Failure(FailureNumber(kind), FailureDescription(kind, subject), where);
}

void RaiseOnPage(FailureKind kind, std::u16string_view subject, uint32_t file_page,
                 SourceLocation where) {
  throw Failure(FailureNumber(kind), FailureDescription(kind, subject), where, file_page);
}

Failure CurrentFailure() {
  try {
    throw;
  } catch (Failure& failure) {
    // The exception ends with this handler: its description is moved, not
    // copied, as it may hold a name as long as the request's body.
    return std::move(failure);
  } catch (const std::bad_alloc&) {
    return Failure(FailureNumber(FailureKind::kOutOfMemory), FailureDescription(FailureKind::kOutOfMemory));
  } catch (...) {
    return Failure(FailureNumber(FailureKind::kInternalError), FailureDescription(FailureKind::kInternalError));
  }
}

}  // namespace jetstruct::base
