// Form input: the POST body and the query string, split into decoded
// name/value fields, and the lookup of a field by name.
#ifndef JETSTRUCT_GATEWAY_FORM_INPUT_H_
#define JETSTRUCT_GATEWAY_FORM_INPUT_H_

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace jetstruct::gateway {

struct FormField {
  std::u16string Name;
  std::u16string Value;
};

// Slot 0 is always empty; fields occupy slots 1 and up, one per "=" of the
// text, up to kFormFieldSlotLimit slots in all: the lookup, which counts
// slots with a signed 16-bit counter, refuses a table that full, and a text
// with more "=" adds no slot past it.
inline constexpr size_t kFormFieldSlotLimit = 32768;
extern std::vector<FormField> FormFieldTable;
extern std::u16string FormInputText;

// How long a POST body may take: `idle` between one byte and the next,
// `whole` from the first read to the last. A body that keeps either limit
// waiting fails with the device I/O failure, rather than keeping the process.
struct BodyLimits {
  std::chrono::milliseconds idle;
  std::chrono::milliseconds whole;
};

// Reads the POST body within `limits` and adds the fields of the body and
// the query string.
void ReadFormInput(BodyLimits limits);
void AddFormFields(std::u16string_view text);
// The values of every field of that name (case ignored), joined with ";".
std::u16string LookupFormValue(std::u16string_view name);
// The length of what LookupFormValue gives for `name`, counted without
// making it, so that a value too long for its use costs nothing.
size_t FormValueLength(std::u16string_view name);

// Plus signs to blanks, then the Shift-JIS percent escapes to characters.
std::u16string DecodeFormText(std::u16string_view raw);

}  // namespace jetstruct::gateway

#endif  // JETSTRUCT_GATEWAY_FORM_INPUT_H_
