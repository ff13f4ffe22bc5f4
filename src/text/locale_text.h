// The standard text forms of values, as the server's locale (a Japanese
// Windows) writes them: dates, truth values and floating-point numbers.
#ifndef JETSTRUCT_TEXT_LOCALE_TEXT_H_
#define JETSTRUCT_TEXT_LOCALE_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace jetstruct::text {

// A short text of ASCII characters kept in place: the forms of numbers and
// dates need no allocation, and ASCII stands for itself in Shift-JIS.
class AsciiText {
 public:
  // The longest form, a double's ("-1.23456789012345E-308"), and the NUL
  // that snprintf writes after it.
  static constexpr size_t kCapacity = 24;

  constexpr AsciiText() = default;
  // A constant form (a truth word); at most kCapacity - 1 characters.
  constexpr explicit AsciiText(std::string_view text) : size_(static_cast<uint8_t>(text.size())) {
    for (size_t i = 0; i < text.size(); ++i) chars_[i] = text[i];
  }

  // The writers of the forms know their lengths stay within kCapacity.
  void push_back(char c) { chars_[size_++] = c; }
  char* data() { return chars_; }
  const char* data() const { return chars_; }
  void resize(size_t size) { size_ = static_cast<uint8_t>(size); }

  size_t size() const { return size_; }
  std::string_view view() const { return {chars_, size_}; }
  operator std::string_view() const { return view(); }

 private:
  char chars_[kCapacity] = {};
  uint8_t size_ = 0;
};

// An OLE Automation date (days since 1899-12-30; the fraction's absolute
// value is the time of day, also for negative dates) as the short date
// yyyy/MM/dd, a blank and the time H:mm:ss, rounded to the second:
// "1997/03/05 9:07:00". Exactly midnight gives the date alone; a value on
// 1899/12/30 itself (whole part 0) gives the time alone, "0:00:00" for 0.
// Raises the invalid-argument failure (5) outside 0100/01/01 to 9999/12/31
// and for a value that is not a number.
AsciiText DateTimeText(double ole_date);

// The same instant as an ISO 8601 local date-time, date and time always
// written out: "1997-03-05T09:07:00", "1899-12-30T00:00:00" for 0. The same
// rounding and the same range as DateTimeText.
AsciiText IsoDateTimeText(double ole_date);

// "True" or "False".
constexpr std::string_view TruthText(bool value) { return value ? "True" : "False"; }

// A double in at most 15 significant digits without trailing zeros; the
// exponent form ("1E+15", "1E-05") when the decimal exponent is below -4
// or 15 and above. Zero, negative zero too, is "0".
AsciiText DoubleText(double value);

// A Single by the same rules in at most 7 significant digits: 0.1f is
// "0.1", 16777216 is "1.677722E+07".
AsciiText SingleText(float value);

}  // namespace jetstruct::text

#endif  // JETSTRUCT_TEXT_LOCALE_TEXT_H_
