/*
 * Turns a table's field names and cells into lines of CSV text in UTF-8, appended to a string the
 * caller passes in. A row goes cell by cell through AppendCell, which leaves nulls empty, has
 * AppendValueText write the value by its field's kind, and then adds quotes where the kind can
 * need them. Text is written first and quoted afterwards in place, so a helper notes where its
 * output starts before it appends. Nothing is kept between calls. The name of the CSV file for a
 * table is made here too.
 */
#include "dump/csv_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "text/utf8.h"

namespace jetstruct::dump {
namespace {

using dao::Cell;
using dao::CellKind;

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

// Text as one CSV field: quoted when it holds a comma, a quote or a line
// end, and when it is empty (an empty text is no Null); quotes doubled.
void AppendQuoted(std::string_view utf8, std::string& out) {
  if (!utf8.empty() && utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += utf8;
    return;
  }
  out += '"';
  for (const char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Quotes what `out` holds from `start` on, where it needs quotes.
void QuoteFrom(size_t start, std::string& out) {
  // The view points into `out`, so the quoted form is built in a string of its own before the tail
  // is cut off and replaced.
  const std::string_view utf8(out.data() + start, out.size() - start);
  if (!utf8.empty() && utf8.find_first_of(",\"\r\n") == std::string_view::npos) return;
  std::string quoted;
  AppendQuoted(utf8, quoted);
  out.resize(start);
  out += quoted;
}

void AppendText(std::u16string_view text, std::string& out) {
  const size_t start = out.size();
  text::AppendUtf8Text(text, out);
  QuoteFrom(start, out);
}

void AppendUnsigned(unsigned __int128 value, std::string& out) {
  // The largest 128-bit value has 39 decimal digits, so 40 places are enough. Digits come out
  // lowest first and are copied back in reverse; the do-while lets zero give one digit.
  char digits[40];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  while (n > 0) out += digits[--n];
}

// A signed magnitude with `scale` of its digits after the point.
void AppendScaled(bool negative, unsigned __int128 magnitude, unsigned scale, std::string& out) {
  std::string digits;
  AppendUnsigned(magnitude, digits);
  // Zeros are put in front until at least one digit stands before the point: magnitude 5 with
  // scale 4 becomes 00005 and is written 0.0005. A zero magnitude gets no minus sign.
  if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
  if (negative && magnitude != 0) out += '-';
  out.append(digits, 0, digits.size() - scale);
  if (scale > 0) {
    out += '.';
    out.append(digits, digits.size() - scale, scale);
  }
}

template <typename Number>
void AppendShortest(Number value, std::string& out) {
  // to_chars gives the shortest text that reads back as the same value of that type, whatever the
  // locale. A float must therefore arrive as a float: 0.1f is written 0.1, but widened to double
  // it would show many more digits.
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  out.append(text, end);
}

void AppendDigits(unsigned value, int width, std::string& out) {
  // Filled from the right, so unused places become leading zeros; `width` may be at most 8.
  char text[8];
  for (int i = width; i-- > 0;) {
    text[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(text, static_cast<size_t>(width));
}

// The civil date of a count of days since 1970-01-01 (H. Hinnant's
// days_from_civil, inverted).
void AppendCivilDate(int64_t days, std::string& out) {
  // Moves day 0 to 0000-03-01. With years starting in March the leap day is the last day of its
  // year, and month lengths follow one formula. Day 0 becomes 719468: era 4, year of era 369, day
  // of year 306, shifted month 10, which is 1 January, and the year goes from 1969 to 1970.
  days += 719468;
  // Division rounds towards zero, so negative days are lowered first to get the floor. Day -1
  // gives era -1 and day of era 146096, not era 0 with a negative remainder.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto day_of_era = static_cast<unsigned>(days - era * 146097);
  const unsigned year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  int64_t year = static_cast<int64_t>(year_of_era) + era * 400;
  const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned shifted_month = (5 * day_of_year + 2) / 153;
  const unsigned day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  const unsigned month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  // January and February end the March-based year, so they belong to the next civil year.
  if (month <= 2) ++year;
  if (year < 0) {
    out += '-';
    year = -year;
  }
  AppendDigits(static_cast<unsigned>(year), 4, out);
  out += '-';
  AppendDigits(month, 2, out);
  out += '-';
  AppendDigits(day, 2, out);
}

constexpr int64_t kDaysFrom1899To1970 = 25569;  // 1899-12-30 to 1970-01-01
constexpr int64_t kMillisecondsPerDay = 86'400'000;

// ACE's Date/Time Extended: "DDDDDDDDDDDDDDDDDDD:TTTTTTTTTTTTTTTTTTT:7",
// days since 0001-01-01 and the time of day in 100 ns, each 19 digits; a
// text of another shape is written as it is.
void AppendExtendedDate(std::u16string_view stored, std::string& out) {
  // Reads exactly `length` decimal digits at `at`, failing on a short text or any other character.
  // Nineteen digits fit in 64 bits, so the sum cannot overflow.
  const auto number = [&](size_t at, size_t length, uint64_t& value) {
    if (stored.size() < at + length) return false;
    value = 0;
    for (size_t i = at; i < at + length; ++i) {
      if (stored[i] < u'0' || stored[i] > u'9') return false;
      value = value * 10 + (stored[i] - u'0');
    }
    return true;
  };
  uint64_t days = 0;
  uint64_t ticks = 0;
  constexpr uint64_t kTicksPerDay = 864'000'000'000;
  // The length is tested before the colon is read. The limits keep the date within 9999-12-31 and
  // the hour below 24.
  if (!number(0, 19, days) || stored.size() < 40 || stored[19] != u':' ||
      !number(20, 19, ticks) || ticks >= kTicksPerDay || days > 3'652'058) {
    text::AppendUtf8Text(stored, out);
    return;
  }
  // Days 719162 with ticks 450000000000 give 1970-01-01 12:30:00.0000000.
  constexpr int64_t kDaysFrom0001To1970 = 719162;
  AppendCivilDate(static_cast<int64_t>(days) - kDaysFrom0001To1970, out);
  const uint64_t seconds = ticks / 10'000'000;
  out += ' ';
  AppendDigits(static_cast<unsigned>(seconds / 3600), 2, out);
  out += ':';
  AppendDigits(static_cast<unsigned>(seconds / 60 % 60), 2, out);
  out += ':';
  AppendDigits(static_cast<unsigned>(seconds % 60), 2, out);
  out += '.';
  AppendDigits(static_cast<unsigned>(ticks % 10'000'000), 7, out);
}

// Stored GUID bytes: three little-endian groups, then eight bytes in order.
void AppendGuid(std::string_view bytes, std::string& out) {
  if (bytes.size() != 16) return;
  // For each printed byte, its place in the stored value: the first three groups are reversed, the
  // rest stay in order.
  static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  out += '{';
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    const auto byte = static_cast<unsigned char>(bytes[static_cast<size_t>(kOrder[i])]);
    out += kUpperHexDigits[byte >> 4];
    out += kUpperHexDigits[byte & 0xF];
  }
  out += '}';
}

}  // namespace

void AppendHex(std::string_view bytes, std::string& out) {
  const size_t start = out.size();
  // The string grows once, before `at` is used; growing it later could leave the pointer dangling.
  out.resize(start + 2 * bytes.size());
  char* at = out.data() + start;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    *at++ = kHexDigits[byte >> 4];
    *at++ = kHexDigits[byte & 0xF];
  }
}

// Does not look at `cell.null`: a null cell may still hold an earlier row's value, so the caller
// must test it first. The text comes out without CSV quotes.
void AppendValueText(const dao::RowField& field, const Cell& cell, std::string& out) {
  switch (field.kind) {
    case CellKind::kBoolean: out += cell.integer != 0 ? '1' : '0'; return;
    case CellKind::kInteger: case CellKind::kComplex: AppendShortest(cell.integer, out); return;
    case CellKind::kCurrency: {
      const bool negative = cell.integer < 0;
      // Negated as unsigned, because the lowest int64_t has no positive counterpart. An integer of
      // -12345 is written -1.2345.
      const uint64_t magnitude =
          negative ? 0 - static_cast<uint64_t>(cell.integer) : static_cast<uint64_t>(cell.integer);
      AppendScaled(negative, magnitude, 4, out);
      return;
    }
    case CellKind::kDecimal: {
      // The high half is widened before the shift; shifting a 64-bit value by 64 is undefined.
      const unsigned __int128 magnitude =
          static_cast<unsigned __int128>(cell.magnitude[0]) << 64 | cell.magnitude[1];
      AppendScaled(cell.negative, magnitude, cell.scale, out);
      return;
    }
    case CellKind::kSingle: AppendShortest(cell.single, out); return;
    case CellKind::kDouble: AppendShortest(cell.real, out); return;
    case CellKind::kDate: AppendDate(cell.real, out); return;
    case CellKind::kExtendedDate: AppendExtendedDate(cell.text, out); return;
    case CellKind::kGuid: AppendGuid(cell.bytes, out); return;
    case CellKind::kText: text::AppendUtf8Text(cell.text, out); return;
    case CellKind::kBytes: AppendHex(cell.bytes, out); return;
  }
}

namespace {

// A text (or a Date/Time Extended of another shape, which is its text) is
// quoted where needed; an empty value of bytes is "", as an empty text is:
// it is no Null.
void AppendCell(const dao::RowField& field, const Cell& cell, std::string& out) {
  if (cell.null) return;
  const size_t start = out.size();
  AppendValueText(field, cell, out);
  // Hex digits never need quotes, so only the empty value is handled here. Numbers, dates and
  // GUIDs hold no comma, quote or line end either.
  if (field.kind == CellKind::kBytes && out.size() == start) {
    out += "\"\"";
  } else if (field.kind == CellKind::kText || field.kind == CellKind::kExtendedDate) {
    QuoteFrom(start, out);
  }
}

}  // namespace

void AppendDate(double days, std::string& out) {
  // Tested first, since NaN and infinity cannot be turned into the whole numbers used below.
  if (!std::isfinite(days) || std::fabs(days) > 3'000'000) {
    AppendShortest(days, out);  // no date of any calendar year
    return;
  }
  // The whole days count from 1899-12-30 towards the value's sign; the
  // fraction is the time of day in either direction.
  double whole = std::trunc(days);
  // The absolute value makes the time run forward for negative days too: -1.25 is day -1 and a
  // quarter day, 1899-12-29 06:00:00.
  int64_t milliseconds = std::llround(std::fabs(days - whole) * kMillisecondsPerDay);
  if (milliseconds >= kMillisecondsPerDay) {
    milliseconds -= kMillisecondsPerDay;
    whole += days < 0 ? -1 : 1;
  }
  AppendCivilDate(static_cast<int64_t>(whole) - kDaysFrom1899To1970, out);
  out += ' ';
  const auto seconds = static_cast<unsigned>(milliseconds / 1000);
  AppendDigits(seconds / 3600, 2, out);
  out += ':';
  AppendDigits(seconds / 60 % 60, 2, out);
  out += ':';
  AppendDigits(seconds % 60, 2, out);
  // Milliseconds are written only when there are any: 0.5 ends in 12:00:00.
  if (const auto fraction = static_cast<unsigned>(milliseconds % 1000); fraction != 0) {
    out += '.';
    AppendDigits(fraction, 3, out);
  }
}

void AppendCsvHeader(std::span<const dao::RowField> fields, std::string& out) {
  for (size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) out += ',';
    AppendText(fields[k].name, out);
  }
  out += '\n';
}

// `cells` must hold at least as many entries as `fields`, in the same order, as TableRows::Visit
// hands them over.
void AppendCsvRow(std::span<const dao::RowField> fields, std::span<const Cell> cells,
                  std::string& out) {
  for (size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) out += ',';
    AppendCell(fields[k], cells[k], out);
  }
  out += '\n';
}

std::string CsvFileName(std::u16string_view table) {
  const std::string utf8 = text::Utf8Text(table);
  std::string name;
  for (const char c : utf8) {
    // Without the unsigned cast, bytes of non-ASCII letters could be negative where char is signed
    // and be taken for control characters. They are kept as they are.
    const auto byte = static_cast<unsigned char>(c);
    // A slash would be read as a directory separator. The percent sign is escaped as well, so that
    // different names stay different: A/B gives A%2FB.csv, while A%2FB gives A%252FB.csv.
    if (byte < 0x20 || byte == 0x7F || c == '/' || c == '%') {
      name += '%';
      name += kUpperHexDigits[byte >> 4];
      name += kUpperHexDigits[byte & 0xF];
    } else {
      name += c;
    }
  }
  return name + ".csv";
}

}  // namespace jetstruct::dump
