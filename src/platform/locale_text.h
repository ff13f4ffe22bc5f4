// The standard text forms of values, as the server's locale (a Japanese
// Windows) writes them: dates, truth values and floating-point numbers.
#ifndef JETSTRUCT_PLATFORM_LOCALE_TEXT_H_
#define JETSTRUCT_PLATFORM_LOCALE_TEXT_H_

#include <string>

namespace jetstruct::platform {

// An OLE Automation date (days since 1899-12-30; the fraction's absolute
// value is the time of day, also for negative dates) as the short date
// yyyy/MM/dd, a blank and the time H:mm:ss, rounded to the second:
// "1997/03/05 9:07:00". Exactly midnight gives the date alone; a value on
// 1899/12/30 itself (whole part 0) gives the time alone, "0:00:00" for 0.
// Raises the invalid-argument failure (5) outside 0100/01/01 to 9999/12/31
// and for a value that is not a number.
std::u16string DateTimeText(double ole_date);

// "True" or "False".
std::u16string TruthText(bool value);

// A double in at most 15 significant digits without trailing zeros; the
// exponent form ("1E+15", "1E-05") when the decimal exponent is below -4
// or 15 and above.
std::u16string DoubleText(double value);

}  // namespace jetstruct::platform

#endif  // JETSTRUCT_PLATFORM_LOCALE_TEXT_H_
