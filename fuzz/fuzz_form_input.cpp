// The form path with arbitrary bytes: the part before the first NUL byte is
// the query string, the rest the POST body. Both are split into fields and
// decoded, then looked up, as a request would. Only the system's own
// failures for malformed input may come out; anything else is a fault.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/failure.h"
#include "base/failure_catalogue.h"
#include "failure_note.h"
#include "gateway/form_input.h"
#include "text/cp932.h"

namespace {

using namespace jetstruct;
using namespace jetstruct::gateway;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsMalformedInputFailure(const base::Failure& failure) {
  const int32_t n = failure.number();
  return n == base::FailureNumber(base::FailureKind::kInvalidArgument) ||
         n == base::FailureNumber(base::FailureKind::kOverflow) ||
         n == base::FailureNumber(base::FailureKind::kTypeMismatch);
}

// Adds the fields of `text`; when it succeeds, one slot per "=" was added,
// up to the table's limit.
void AddChecked(std::u16string_view text) {
  const size_t before = FormFieldTable.size();
  try {
    AddFormFields(text);
  } catch (const base::Failure& failure) {
    fuzz::NoteFailure(failure);
    Check(IsMalformedInputFailure(failure));
    return;
  }
  size_t equals = 0;
  for (const char16_t c : text) equals += c == u'=';
  Check(FormFieldTable.size() == std::max(before, std::min(before + equals, kFormFieldSlotLimit)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string_view query = input.substr(0, split);
  const std::string_view body = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  FormFieldTable.assign(1, FormField{});
  FormInputText = text::DecodeCp932(body);
  AddChecked(FormInputText);
  AddChecked(text::DecodeCp932(query));
  Check(FormFieldTable[0].Name.empty() && FormFieldTable[0].Value.empty());

  try {
    const size_t length = FormValueLength(u"dbname");
    const std::u16string value = LookupFormValue(u"dbname");
    Check(length == value.size());
    const std::string bytes = text::EncodeCp932(value);
    Check(bytes.size() >= value.size() && bytes.size() <= 2 * value.size());
  } catch (const base::Failure& failure) {
    fuzz::NoteFailure(failure);
    Check(failure.number() == base::FailureNumber(base::FailureKind::kOverflow));
  }
  try {
    DecodeFormText(text::DecodeCp932(input));
  } catch (const base::Failure& failure) {
    fuzz::NoteFailure(failure);
    Check(IsMalformedInputFailure(failure));
  }
  return 0;
}
