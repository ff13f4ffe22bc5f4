/*
 * Appends one cell of a row to the script text, as a field of a PostgreSQL COPY line or as an
 * SQLite literal. Both value functions settle Null first, then branch on the field's kind. Text is
 * appended plain at the end of `out`, and the part from a remembered start is then escaped or
 * quoted in place, so what the row already holds stays untouched. The returned ValueLoss tells the
 * caller what the target could not take.
 */
#include "dump/sql_values.h"

#include <charconv>
#include <cmath>

#include "dump/csv_text.h"

namespace jetstruct::dump {
namespace {

using dao::CellKind;

// PostgreSQL reads a float's shortest text back to the same value, and
// names the values that are no numbers.
void AppendCopyReal(double value, bool single, std::string& out) {
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value > 0 ? "Infinity" : "-Infinity";
  } else {
    char text[64];
    // Narrowing back to float gives the shortest digits of the Single itself: 0.1f comes out as
    // 0.1, where its widened double would need 0.10000000149011612.
    const auto [end, error] = single ? std::to_chars(text, text + sizeof text, static_cast<float>(value))
                                     : std::to_chars(text, text + sizeof text, value);
    out.append(text, end);
  }
}

void AppendSignificant17(double value, std::string& out) {
  char text[64];
  // The longest result, a sign, 17 digits, a point and an exponent such as e-308, is 24
  // characters, so the buffer suffices and `error` is not looked at.
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
  out.append(text, end);
}

// SQLite reads 17 significant digits back to the same double except far
// below the normal range: there the value scaled by 2^600 is written and
// divided back, by 2^60 ten times, each division exact.
ValueLoss AppendSqliteReal(double value, std::string& out) {
  if (std::isnan(value)) {
    out += "NULL";
    return ValueLoss::kNotANumber;
  }
  if (std::isinf(value)) {
    // SQL has no word for infinity in SQLite; a literal beyond the range of a double is read as
    // one.
    out += value > 0 ? "9e999" : "-9e999";
  } else if (value != 0 && std::fabs(value) < 0x1p-900) {
    // The smallest double, 2^-1074, is written as 2^-474 and ten divisions by 2^60 bring it back.
    // The scaled number lies below 2^-300, so its text has an exponent and SQLite divides reals,
    // not integers.
    out += '(';
    AppendSignificant17(std::ldexp(value, 600), out);
    for (int i = 0; i < 10; ++i) out += " / 1152921504606846976";
    out += ')';
  } else {
    AppendSignificant17(value, out);
  }
  return ValueLoss::kNone;
}

// Escapes the text `out` holds from `start` on for COPY's text format.
ValueLoss EscapeForCopy(size_t start, std::string& out) {
  size_t special = start;
  while (special < out.size()) {
    const char c = out[special];
    if (c == '\\' || c == '\t' || c == '\n' || c == '\r' || c == '\0') break;
    ++special;
  }
  if (special == out.size()) return ValueLoss::kNone;
  ValueLoss loss = ValueLoss::kNone;
  // The tail is copied because `out` is rewritten while it is read. Text with nothing to escape
  // has returned above without a copy.
  const std::string rest = out.substr(special);
  out.resize(special);
  for (const char c : rest) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      // The NUL is left out and the loop goes on, so the rest of the text is kept.
      case '\0': loss = ValueLoss::kNulDropped; break;
      default: out += c;
    }
  }
  return loss;
}

// Makes the UTF-8 text `out` holds from `start` on an SQLite literal.
void QuoteForSqlite(size_t start, std::string& out) {
  size_t quotes = 0;
  for (size_t i = start; i < out.size(); ++i) {
    const char c = out[i];
    // One such byte puts the whole text in hex, whatever quotes were counted before it: a, NUL, b
    // becomes CAST(X'610062' AS TEXT).
    if (c == '\r' || c == '\0') {
      const std::string text = out.substr(start);
      out.resize(start);
      out += "CAST(X'";
      AppendHex(text, out);
      out += "' AS TEXT)";
      return;
    }
    if (c == '\'') ++quotes;
  }
  if (quotes == 0) {
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(start), '\'');
    out += '\'';
    return;
  }
  // Each quote inside is doubled, so it's becomes 'it''s'.
  const std::string text = out.substr(start);
  out.resize(start);
  out += '\'';
  for (const char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
}

}  // namespace

ValueLoss AppendCopyValue(const dao::RowField& field, const dao::Cell& cell, std::string& out) {
  if (cell.null) {
    // A text that reads \N cannot be taken for this mark, as its backslash is doubled.
    out += "\\N";
    return ValueLoss::kNone;
  }
  switch (field.kind) {
    case CellKind::kBoolean: out += cell.integer != 0 ? 't' : 'f'; return ValueLoss::kNone;
    case CellKind::kSingle: AppendCopyReal(cell.single, true, out); return ValueLoss::kNone;
    case CellKind::kDouble: AppendCopyReal(cell.real, false, out); return ValueLoss::kNone;
    case CellKind::kBytes:
      // This writes two backslashes and an x. COPY undoes one escape, which leaves the \x that
      // opens bytea's hex form.
      out += "\\\\x";
      AppendHex(cell.bytes, out);
      return ValueLoss::kNone;
    case CellKind::kText:
    case CellKind::kExtendedDate: {
      const size_t start = out.size();
      AppendValueText(field, cell, out);
      return EscapeForCopy(start, out);
    }
    // These kinds go out unescaped; a kind whose text can hold a tab, a line end or a backslash
    // belongs with the cases above.
    default: AppendValueText(field, cell, out); return ValueLoss::kNone;
  }
}

ValueLoss AppendSqliteValue(const dao::RowField& field, const dao::Cell& cell, std::string& out) {
  if (cell.null) {
    out += "NULL";
    return ValueLoss::kNone;
  }
  switch (field.kind) {
    case CellKind::kBoolean: out += cell.integer != 0 ? '1' : '0'; return ValueLoss::kNone;
    case CellKind::kInteger:
    case CellKind::kComplex: AppendValueText(field, cell, out); return ValueLoss::kNone;
    case CellKind::kSingle: return AppendSqliteReal(cell.single, out);
    case CellKind::kDouble: return AppendSqliteReal(cell.real, out);
    case CellKind::kBytes:
      out += "X'";
      AppendHex(cell.bytes, out);
      out += '\'';
      return ValueLoss::kNone;
    default: {
      // Currency, Decimal, dates, GUIDs and texts are texts in SQLite.
      const size_t start = out.size();
      AppendValueText(field, cell, out);
      QuoteForSqlite(start, out);
      // A NUL is no loss here, since the cast form carries it.
      return ValueLoss::kNone;
    }
  }
}

// An empty text gives '', an empty string and not NULL.
void AppendSqliteText(std::string_view utf8, std::string& out) {
  const size_t start = out.size();
  out += utf8;
  QuoteForSqlite(start, out);
}

}  // namespace jetstruct::dump
