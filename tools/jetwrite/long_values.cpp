// Long values (Memo, OLE): in their row, on one long-value row, or chained
// over several; and which of a row's long values the row keeps.
#include <algorithm>

#include "jetwrite/internal/bytes.h"
#include "jetwrite/internal/writer_state.h"

namespace jetstruct::jetwrite {

// A long value field in its row:
//   +0  4  length | kind (jet::kLongValueInline, jet::kLongValueOneRow, or
//          neither for a chain)
//   +4  4  row pointer of the value's row, or of its chain's first piece
//   +8  4  0
//   +12    the value itself when inline
// Each piece of a chain is a row that starts with the row pointer of the
// next piece (0 on the last).
std::string LongValueField(const jet::FormatTable& format, const LongValueCell& value,
                           RowPages& long_values) {
  const std::string& bytes = value.bytes;
  if (bytes.size() > jet::kLongValueLengthMask) Reject(u"a long value is too long");
  const auto length = static_cast<uint32_t>(bytes.size());
  std::string field;
  switch (value.kind) {
    case LongValueKind::kInRow:
      Put32(field, jet::kLongValueInline | length);
      Put32(field, 0);
      Put32(field, 0);
      field += bytes;
      break;
    case LongValueKind::kOneRow:
      Put32(field, jet::kLongValueOneRow | length);
      Put32(field, long_values.Add(bytes));
      Put32(field, 0);
      break;
    case LongValueKind::kChain: {
      const size_t piece = value.chain_pieces != 0
                               ? (bytes.size() + value.chain_pieces - 1) / value.chain_pieces
                               : RowPages::Capacity(format) - 4;
      // Written last piece first, so that each piece knows where the next one is.
      uint32_t next = 0;
      for (size_t i = (bytes.size() + piece - 1) / piece; i-- > 0;) {
        std::string row;
        Put32(row, next);
        row += bytes.substr(i * piece, piece);
        next = long_values.Add(row);
      }
      Put32(field, length);
      Put32(field, next);
      Put32(field, 0);
      break;
    }
  }
  return field;
}

// Long values stay in the row while the row stays small; the longest move
// out first, each to a long-value row when it fits one, else to a chain.
// The row's size is reckoned as Access reckons it, with room to spare.
void Writer::PlaceLongValues(const TablePlan& plan, RowCells& cells) {
  const jet::FormatTable& format = layout_.table;
  std::vector<size_t> variable_positions(plan.columns.size());
  size_t variable_count = 0;
  for (size_t position = 0; position < plan.columns.size(); ++position) {
    const ColumnEntry& column = plan.columns[position];
    if (!column.fixed()) {
      variable_positions[column.variable_index] = position;
      ++variable_count;
    }
  }
  variable_positions.resize(variable_count);
  auto row_size = [&] {
    size_t size = format.row_column_count_size + FixedAreaSize(plan.columns, plan.columns.size()) +
                  (plan.columns.size() + 7) / 8 + 2 * format.row_column_count_size + 8;
    for (size_t position : variable_positions) {
      size += format.row_column_count_size;
      if (const std::string* stored = std::get_if<std::string>(&cells[position])) {
        size += stored->size();
      } else if (const LongValueCell* kept = std::get_if<LongValueCell>(&cells[position])) {
        size += 12 + kept->bytes.size();
      }
    }
    return size;
  };
  std::vector<size_t> longest_first;
  for (size_t position : variable_positions) {
    if (std::holds_alternative<LongValueCell>(cells[position])) longest_first.push_back(position);
  }
  auto long_size = [&](size_t position) {
    return std::get<LongValueCell>(cells[position]).bytes.size();
  };
  std::stable_sort(longest_first.begin(), longest_first.end(),
                   [&](size_t a, size_t b) { return long_size(a) > long_size(b); });
  for (size_t position : longest_first) {
    if (row_size() <= layout_.long_value_row_limit) break;
    LongValueCell value = std::get<LongValueCell>(std::move(cells[position]));
    value.kind = value.bytes.size() <= RowPages::Capacity(format) ? LongValueKind::kOneRow
                                                                  : LongValueKind::kChain;
    cells[position] = LongValueField(format, value, image_.long_values());
  }
}

}  // namespace jetstruct::jetwrite
