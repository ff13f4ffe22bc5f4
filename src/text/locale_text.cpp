#include "text/locale_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "base/failure_catalogue.h"

namespace jetstruct::text {
namespace {

// Whole days of the OLE range: 0100/01/01 and 9999/12/31.
constexpr int64_t kFirstOleDay = -657434;
constexpr int64_t kLastOleDay = 2958465;
// 1899/12/30 counted from 0000/03/01 of the proleptic Gregorian calendar.
constexpr int64_t kOleEpochFromMarchYear0 = 693899;
constexpr int64_t kSecondsPerDay = 86400;

struct CivilDate {
  int64_t year;
  int month;
  int day;
};

// Day number counted from 0000/03/01 to a Gregorian date. Counting years
// from March puts the leap day last, so a 400-year era has a fixed shape.
CivilDate CivilFromDays(int64_t days) {
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t month_from_march = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  const int month = static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

// Two decimal digits of `value` (0 to 99), the first a zero below 10.
void AppendTwoDigits(AsciiText& text, int value) {
  text.push_back(static_cast<char>('0' + value / 10));
  text.push_back(static_cast<char>('0' + value % 10));
}

// The significant digits of the text forms of a Double and a Single.
constexpr int kDoubleDigits = 15;
constexpr int kSingleDigits = 7;

// `value` in at most `digits` significant digits, as %G writes it: trailing
// zeros dropped, the exponent form below 1E-04 and from 1E+digits on.
AsciiText FloatingText(double value, int digits) {
  AsciiText text;
  if (value == 0) {  // negative zero too
    text.push_back('0');
    return text;
  }
  const int length = std::snprintf(text.data(), AsciiText::kCapacity, "%.*G", digits, value);
  // At most 22 characters; the clamp only keeps a C library fault in bounds.
  text.resize(static_cast<size_t>(std::clamp(length, 0, static_cast<int>(AsciiText::kCapacity) - 1)));
  return text;
}


// An OLE date as a calendar day and the second of that day, rounded to the
// second. The whole part names the calendar day (-1 is 1899/12/29, and -0.5
// still falls on 1899/12/30); the time runs forward from that day's
// midnight, so a time that rounds up to 24:00:00 is midnight of the next day.
struct DayAndSecond {
  int64_t day;  // days from 1899/12/30
  int second;   // 0 to 86399
};

DayAndSecond SplitOleDate(double ole_date) {
  if (!(ole_date > static_cast<double>(kFirstOleDay - 1) &&
        ole_date < static_cast<double>(kLastOleDay + 1))) {
    base::Raise(base::FailureKind::kInvalidArgument);
  }
  const double whole = std::trunc(ole_date);
  int64_t day = static_cast<int64_t>(whole);
  int64_t seconds = static_cast<int64_t>(std::floor(std::fabs(ole_date - whole) * kSecondsPerDay + 0.5));
  if (seconds == kSecondsPerDay) {
    seconds = 0;
    day += 1;
  }
  if (day > kLastOleDay) base::Raise(base::FailureKind::kInvalidArgument);
  return {day, static_cast<int>(seconds)};
}

// yyyy, `separator`, MM, `separator`, dd of a day counted from 1899/12/30.
void AppendDate(AsciiText& text, int64_t day, char separator) {
  const CivilDate date = CivilFromDays(day + kOleEpochFromMarchYear0);
  // The range keeps the year within 100 to 9999: four digits.
  const int year = static_cast<int>(date.year);
  AppendTwoDigits(text, year / 100);
  AppendTwoDigits(text, year % 100);
  text.push_back(separator);
  AppendTwoDigits(text, date.month);
  text.push_back(separator);
  AppendTwoDigits(text, date.day);
}

}  // namespace

AsciiText DateTimeText(double ole_date) {
  const DayAndSecond split = SplitOleDate(ole_date);
  const bool on_epoch_day = split.day == 0;
  AsciiText text;  // "yyyy/MM/dd HH:mm:ss" at most
  if (!on_epoch_day) AppendDate(text, split.day, '/');
  if (on_epoch_day || split.second != 0) {
    if (!on_epoch_day) text.push_back(' ');
    const int hour = split.second / 3600;
    if (hour >= 10) text.push_back(static_cast<char>('0' + hour / 10));
    text.push_back(static_cast<char>('0' + hour % 10));
    text.push_back(':');
    AppendTwoDigits(text, split.second / 60 % 60);
    text.push_back(':');
    AppendTwoDigits(text, split.second % 60);
  }
  return text;
}

AsciiText IsoDateTimeText(double ole_date) {
  const DayAndSecond split = SplitOleDate(ole_date);
  AsciiText text;
  AppendDate(text, split.day, '-');
  text.push_back('T');
  AppendTwoDigits(text, split.second / 3600);
  text.push_back(':');
  AppendTwoDigits(text, split.second / 60 % 60);
  text.push_back(':');
  AppendTwoDigits(text, split.second % 60);
  return text;
}

AsciiText DoubleText(double value) { return FloatingText(value, kDoubleDigits); }

AsciiText SingleText(float value) { return FloatingText(value, kSingleDigits); }

}  // namespace jetstruct::text
