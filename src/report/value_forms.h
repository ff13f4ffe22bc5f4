// The texts a report line shows after its label. Each form gives the plain
// text; the line writer escapes it for HTML as it joins it to the label.
// Numbers, truth words and dates come as ASCII, which holds nothing to
// escape and is written as it stands.
#ifndef JETSTRUCT_REPORT_VALUE_FORMS_H_
#define JETSTRUCT_REPORT_VALUE_FORMS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "dbmodel/model.h"
#include "text/locale_text.h"

namespace jetstruct::report {

// The connect string with the value of every PWD item (key in any case,
// blanks around the key allowed) replaced by "***"; other items unchanged.
// A braced password ("PWD={a;b}") is masked whole, to its closing brace,
// or to the end of the text when the brace is never closed.
std::u16string ConnectText(std::u16string_view connect);

// Decimal digits, led by "-" when negative.
text::AsciiText DecimalText(int32_t value);

// "False" for 0; "True" for -1 and, as a truth value's conversion to text
// does, for every other non-zero value.
const text::AsciiText& TruthWord(dbmodel::Truth value);

// Upper-case hexadecimal of the 32 bits, no leading zeros: a negative
// value shows all eight digits of its two's complement.
text::AsciiText HexText(int32_t value);

// The locale's date and time (see text/locale_text.h).
text::AsciiText DateTimeText(dbmodel::DateTime value);

// A value of varying type in its standard text form: Null gives the empty
// text, a text is shown unaltered, numbers, truth values and dates in
// their own forms.
std::u16string ValueText(const dbmodel::Variant& value);

}  // namespace jetstruct::report

#endif  // JETSTRUCT_REPORT_VALUE_FORMS_H_
