// Rebuilding a stored query's SQL text from its MSysQueries rows.
//
// The form of the text is taken from what Access itself exports for a
// query's SQL property (its text export writes the property with CR and LF
// as \015\012), from the published texts of its sample databases, and from
// the rows that real files hold:
// - each clause on a line of its own, lines separated by CR LF: "SELECT ...",
//   "FROM ...", "WHERE ...", "GROUP BY ...", "HAVING ...", "ORDER BY ...",
//   "WITH OWNERACCESS OPTION"; a crosstab adds a "TRANSFORM ..." line before
//   and a "PIVOT ..." line after, and an append an "INSERT INTO ..." line
//   before its SELECT or VALUES line;
// - an update keeps "UPDATE tables SET assignments" on one line;
// - the statement ends with ";" and one CR LF after it (exported texts end
//   ";\015\012", and VBA that edits QueryDef.SQL strips 3 characters to drop
//   them);
// - data-definition and pass-through queries are the stored text alone, up
//   to its terminating NUL, with nothing added;
// - forms of single clauses: joins nested as stored, "A INNER JOIN (B INNER
//   JOIN C ON ...) ON ...", several conditions of one join "(c2) AND (c1)",
//   last row first, as every join of several conditions in Access's exported
//   texts has them;
//   "SELECT DISTINCTROW TOP 10"; "INSERT INTO t ( a, b )"; "VALUES (1, 2)";
//   "PARAMETERS [p] Text ( 255 ), q Long;" on a line of its own.
//
// Row kinds (the Attribute column) and what each row carries:
//
//   Attribute  kind             Name1          Name2          Expression     Flag
//   0          start marker
//   1          query type       target table / target db path target db type type code 1..10
//                               connect string                / stored text
//   2          parameter        name                                         data type
//   3          select options   TOP value                                    option bits
//   4          source database  path                          database type
//   5          FROM table       table name     alias /        derived table /
//                                              union part     union part text
//   6          output column    alias          target column  expression     crosstab role /
//                                                                            VALUES item
//   7          join             left table     right table    ON condition   1 inner, 2 left,
//                                                                            3 right
//   8          WHERE                                          condition
//   9          GROUP BY item                                  expression     crosstab role
//   10         HAVING                                         condition
//   11         ORDER BY item    "D" descending                expression
//   255        end marker
#include "dao/sqltext/query_text.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "base/failure_catalogue.h"
#include "base/source_location.h"
#include "jet/same_name.h"

namespace jetstruct::dao {
namespace {

using jet::SameName;
using std::literals::string_view_literals::operator""sv;

enum QueryRowKind : uint8_t {
  kStartRow = 0,
  kTypeRow = 1,
  kParameterRow = 2,
  kOptionsRow = 3,
  kSourceDatabaseRow = 4,
  kTableRow = 5,
  kColumnRow = 6,
  kJoinRow = 7,
  kWhereRow = 8,
  kGroupByRow = 9,
  kHavingRow = 10,
  kOrderByRow = 11,
  kEndRow = 255,
};

// Select option bits of the options row.
constexpr int16_t kOptionAllFields = 0x01;
constexpr int16_t kOptionDistinct = 0x02;  // for a union: UNION, not UNION ALL
constexpr int16_t kOptionOwnerAccess = 0x04;
constexpr int16_t kOptionDistinctRow = 0x08;
constexpr int16_t kOptionTop = 0x10;
constexpr int16_t kOptionPercent = 0x20;

// Output column roles in a crosstab, and the VALUES mark of an append.
constexpr int16_t kCrosstabPivot = 0x01;
constexpr int16_t kCrosstabRowHeading = 0x02;
constexpr int16_t kAppendValue = static_cast<int16_t>(0x8000);

constexpr std::u16string_view kUnionLeftPart = u"X7YZ_____1";
constexpr std::u16string_view kUnionRightPart = u"X7YZ_____2";

constexpr std::u16string_view kLineBreak = u"\r\n";

// The type code of the type row, as the DAO type it stands for: 10 is a
// pass-through query that returns no records (catalog type 144).
constexpr std::array<int16_t, 11> kTypeByCode = {
    -1,           kQuerySelect,   kQueryMakeTable, kQueryAppend,         kQueryUpdate,
    kQueryDelete, kQueryCrosstab, kQueryDDL,       kQuerySQLPassThrough, kQuerySetOperation,
    kQuerySPTBulk};

bool IsKnownType(int32_t type) {
  return std::find(kTypeByCode.begin() + 1, kTypeByCode.end(), type) != kTypeByCode.end();
}

// Jet's names for parameter data types, by the type code of the row.
struct ParameterType {
  int16_t code;
  std::u16string_view name;
};
constexpr ParameterType kParameterTypes[] = {
    {0, u"Value"},    {1, u"Bit"},         {2, u"Byte"},       {3, u"Short"},    {4, u"Long"},
    {5, u"Currency"}, {6, u"IEEESingle"},  {7, u"IEEEDouble"}, {8, u"DateTime"}, {9, u"Binary"},
    {10, u"Text"},    {11, u"LongBinary"}, {15, u"Guid"},
};
constexpr int16_t kParameterText = 10;

std::u16string_view ParameterTypeName(int16_t code) {
  for (const ParameterType& type : kParameterTypes) {
    if (type.code == code) return type.name;
  }
  return {};
}

// The join words, by the join row's type code 1 to 3.
constexpr std::u16string_view kJoinWords[] = {u" INNER JOIN ", u" LEFT JOIN ", u" RIGHT JOIN "};

std::u16string_view JoinWord(int16_t code) {
  return (code >= 1 && code <= 3) ? kJoinWords[code - 1] : std::u16string_view();
}
constexpr int16_t kInnerJoin = 1;

// A name needs brackets when it holds anything but letters, digits and
// "_", or is a word of the grammar; characters beyond ASCII count as
// letters, as Access writes Japanese names bare.
bool IsWordUnit(char16_t c) {
  return c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
         (c >= u'a' && c <= u'z') || c >= 0x80;
}

bool IsBracketed(std::u16string_view text) {
  return text.size() >= 2 && text.front() == u'[' && text.back() == u']';
}

char16_t FoldCase(char16_t c) { return (c >= u'a' && c <= u'z') ? c - u'a' + u'A' : c; }

// Words of Jet's SQL grammar: a name spelled like one would not read back
// as a name, so it is bracketed too ("AS [desc]", "AS [Group]" in Access's
// own texts). With them the words of the engine's list of reserved SQL
// words that Access's own texts show bracketed as names ("AS [Year]",
// "AS [Month]", "AS [Day]", "AS [Transaction]"). Sorted, upper case.
constexpr std::u16string_view kSqlKeywords[] = {
    u"ALL", u"ALTER", u"AND", u"ANY", u"AS", u"ASC", u"BETWEEN", u"BY", u"COLUMN", u"CONSTRAINT",
    u"CREATE", u"DATABASE", u"DAY", u"DELETE", u"DESC", u"DISALLOW", u"DISTINCT",
    u"DISTINCTROW", u"DROP", u"EQV", u"EXISTS", u"FOREIGN", u"FROM", u"GROUP", u"HAVING", u"IGNORE", u"IMP", u"IN", u"INDEX", u"INNER", u"INSERT", u"INTO", u"IS", u"JOIN", u"KEY",
    u"LEFT", u"LIKE", u"MOD", u"MONTH", u"NOT", u"NULL", u"ON", u"OPTION", u"OR", u"ORDER",
    u"OUTER", u"OWNERACCESS", u"PARAMETERS", u"PERCENT", u"PIVOT", u"PRIMARY", u"PROCEDURE",
    u"REFERENCES", u"RIGHT", u"SELECT", u"SET", u"SOME", u"TABLE", u"TOP", u"TRANSACTION",
    u"TRANSFORM", u"UNION", u"UNIQUE", u"UPDATE", u"VALUES", u"WHERE", u"WITH", u"XOR", u"YEAR",
};

constexpr size_t kLongestSqlKeyword = 11;  // "DISTINCTROW", "OWNERACCESS", "TRANSACTION"

bool IsSqlKeyword(std::u16string_view name) {
  if (name.size() > kLongestSqlKeyword) return false;
  std::array<char16_t, kLongestSqlKeyword> upper;
  std::transform(name.begin(), name.end(), upper.begin(), FoldCase);
  return std::binary_search(std::begin(kSqlKeywords), std::end(kSqlKeywords),
                            std::u16string_view(upper.data(), name.size()));
}

void AppendName(std::u16string& out, std::u16string_view name) {
  if (IsBracketed(name) ||
      (std::all_of(name.begin(), name.end(), IsWordUnit) && !IsSqlKeyword(name))) {
    out.append(name);
  } else {
    out.push_back(u'[');
    out.append(name).push_back(u']');
  }
}

// A qualified name: each part between `separators` outside brackets is
// bracketed on its own ("[Order Details].Qty", "[Forms]![Orders]![OrderID]").
void AppendQualifiedName(std::u16string& out, std::u16string_view name,
                         std::u16string_view separators = u"."sv, bool bracket_every_part = false) {
  size_t part_start = 0;
  bool in_brackets = false;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size()) {
      if (name[i] == u'[') in_brackets = true;
      if (name[i] == u']') in_brackets = false;
      if (separators.find(name[i]) == std::u16string_view::npos || in_brackets) continue;
    }
    const std::u16string_view part = name.substr(part_start, i - part_start);
    if (bracket_every_part && !IsBracketed(part)) {
      out.push_back(u'[');
      out.append(part).push_back(u']');
    } else {
      AppendName(out, part);
    }
    if (i < name.size()) out.push_back(name[i]);
    part_start = i + 1;
  }
}

bool HoldsOutsideBrackets(std::u16string_view name, char16_t c) {
  bool in_brackets = false;
  for (const char16_t unit : name) {
    if (unit == u'[') in_brackets = true;
    if (unit == u']') in_brackets = false;
    if (unit == c && !in_brackets) return true;
  }
  return false;
}

// A parameter named after a control ("Forms!Orders!OrderID") is written as
// the reference it stands for, every part bracketed, as Access writes it. A
// reference that also holds a "." names a subform's control through its
// Form property ("__Orders Subform.Form!OrderID", a subform link field);
// the query's own WHERE text writes it "[__Orders Subform].Form!OrderID",
// bracketing only the parts that need it, and the declaration follows that
// text. Any other name is one name, bracketed when it needs it.
void AppendParameterName(std::u16string& out, std::u16string_view name) {
  if (!HoldsOutsideBrackets(name, u'!')) {
    AppendName(out, name);
  } else if (HoldsOutsideBrackets(name, u'.')) {
    AppendQualifiedName(out, name, u".!"sv);
  } else {
    AppendQualifiedName(out, name, u"!"sv, true);
  }
}

// The separator before each item of a list but the first.
void AppendSeparator(std::u16string& out, size_t item, std::u16string_view separator = u", "sv) {
  if (item > 0) out.append(separator);
}

// The stored text of a data-definition or pass-through query ends at its
// NUL terminator.
std::u16string StoredText(std::u16string_view text) {
  return std::u16string(text.substr(0, text.find(u'\0')));
}

// A union part is kept as it was typed, but for the line break that ended
// it before the next UNION (or the end): Jet writes its own CR LF there.
// Saved texts show both "FROM a\r\nUNION SELECT" and, where the author
// left a blank line, "FROM a\r\n\r\nUNION SELECT".
std::u16string_view UnionPartText(std::u16string_view text) {
  if (!text.empty() && text.back() == u'\n') text.remove_suffix(1);
  if (!text.empty() && text.back() == u'\r') text.remove_suffix(1);
  return text;
}

void AppendDecimal(std::u16string& out, int32_t value) {
  for (const char c : std::to_string(value)) out.push_back(static_cast<char16_t>(c));
}

bool HasFlag(const QueryRow& row, int16_t bits) { return (row.flag.value_or(0) & bits) != 0; }

// Rows of one kind, in their Order; the rows themselves stay where the
// caller keeps them.
using RowSpan = std::span<const QueryRow* const>;
using RowList = std::vector<const QueryRow*>;

// The name a table row is known by in joins: its alias, else its name.
const std::optional<std::u16string_view>& TableKey(const QueryRow& row) {
  return row.name2 ? row.name2 : row.name1;
}

// A table of the FROM list: a derived table (its query text in Expression)
// as "[SELECT ...]. AS alias" or "(SELECT ...)  AS alias", else its name,
// and " AS alias".
void AppendTable(std::u16string& out, const QueryRow& row, DerivedTables derived_tables) {
  const bool parenthesized = row.expression && derived_tables == DerivedTables::kParenthesized;
  if (parenthesized) {
    out.push_back(u'(');
    out.append(*row.expression).push_back(u')');
  } else if (row.expression) {
    AppendName(out, *row.expression);
    out.push_back(u'.');
  }
  if (row.name1) AppendQualifiedName(out, *row.name1);
  if (row.name2) {
    out.append(parenthesized ? u"  AS "sv : u" AS "sv);
    AppendName(out, *row.name2);
  }
}

// The FROM list: tables, and the joins between them nested as their rows
// combine them. Each join row joins the two sources that hold its tables
// and the result takes their place at the end of the list; a join row
// between tables already joined adds to an existing ON condition.
class FromList {
 public:
  FromList(RowSpan tables, RowSpan joins, std::u16string_view query_name,
           DerivedTables derived_tables);
  bool empty() const { return tops_.empty(); }
  void AppendText(std::u16string& out) const;

 private:
  // A table (left < 0) or a join of two sources; `row` is the table's row
  // or the join row that made the join, whose condition is the join's
  // first.
  struct Source {
    const QueryRow* row = nullptr;
    int left = -1, right = -1;
  };
  bool Holds(int source, std::u16string_view name) const;
  void AddCondition(int top, const QueryRow& join_row);
  int TopHolding(std::u16string_view name) const;
  void AppendSource(std::u16string& out, int source, bool outermost) const;

  std::u16string_view query_name_;
  DerivedTables derived_tables_;
  std::vector<Source> sources_;
  std::vector<int> tops_;  // the list's items, in order
  // Conditions after a join's first, in the order of their rows: the join
  // (its place in sources_) and the condition. Access writes a join's
  // conditions last row first.
  std::vector<std::pair<int, std::u16string_view>> more_conditions_;
};

FromList::FromList(RowSpan tables, RowSpan joins, std::u16string_view query_name,
                   DerivedTables derived_tables)
    : query_name_(query_name), derived_tables_(derived_tables) {
  if (joins.size() > kMaxQueryJoins) {
    base::Raise(base::FailureKind::kQueryTooComplex);
  }
  sources_.reserve(tables.size() + joins.size());
  tops_.reserve(tables.size());
  for (const QueryRow* row : tables) {
    if (!TableKey(*row) || (!row->name1 && !row->expression)) {
      base::Raise(base::FailureKind::kQueryCorrupt, query_name_);
    }
    sources_.push_back({.row = row});
    tops_.push_back(static_cast<int>(sources_.size()) - 1);
  }
  for (const QueryRow* row : joins) {
    if (!row->name1 || !row->name2 || !row->expression || !row->flag ||
        JoinWord(*row->flag).empty()) {
      base::Raise(base::FailureKind::kQueryCorrupt, query_name_);
    }
    const int from = TopHolding(*row->name1);
    const int to = TopHolding(*row->name2);
    // a table the query lacks
    if (from < 0 || to < 0) base::Raise(base::FailureKind::kQueryCorrupt, query_name_);
    if (from == to) {
      AddCondition(tops_[from], *row);
      continue;
    }
    sources_.push_back({.row = row, .left = tops_[from], .right = tops_[to]});
    tops_.erase(tops_.begin() + std::max(from, to));
    tops_.erase(tops_.begin() + std::min(from, to));
    tops_.push_back(static_cast<int>(sources_.size()) - 1);
  }
}

// A join row between two tables already joined adds its condition to the
// join that separates them, the innermost one with a table on each side.
// That join must be of the row's type and, unless inner, have the row's
// left table on its left side; anything else (an outer join closing a
// cycle, clashing join types) is not a query Jet would store.
void FromList::AddCondition(int top, const QueryRow& join_row) {
  const std::u16string_view left_name = *join_row.name1;
  const std::u16string_view right_name = *join_row.name2;
  int index = top;
  for (;;) {
    const Source& join = sources_[index];
    // one table joined to itself
    if (join.left < 0) base::Raise(base::FailureKind::kQueryCorrupt, query_name_);
    const bool left_has_left = Holds(join.left, left_name);
    const bool left_has_right = Holds(join.left, right_name);
    const bool right_has_left = Holds(join.right, left_name);
    const bool right_has_right = Holds(join.right, right_name);
    if (left_has_left && right_has_right) break;
    if (left_has_right && right_has_left) {
      if (*join_row.flag != kInnerJoin) base::Raise(base::FailureKind::kQueryCorrupt, query_name_);
      break;
    }
    if (left_has_left && left_has_right) {
      index = join.left;
    } else if (right_has_left && right_has_right) {
      index = join.right;
    } else {
      base::Raise(base::FailureKind::kQueryCorrupt, query_name_);
    }
  }
  if (*sources_[index].row->flag != *join_row.flag)
    base::Raise(base::FailureKind::kQueryCorrupt, query_name_);
  more_conditions_.emplace_back(index, *join_row.expression);
}

// Whether a table of that name or alias is in the source. Recursion depth
// is bounded by the number of join rows (kMaxQueryJoins).
bool FromList::Holds(int index, std::u16string_view name) const {
  const Source& source = sources_[index];
  if (source.left < 0) return SameName(*TableKey(*source.row), name);
  return Holds(source.left, name) || Holds(source.right, name);
}

int FromList::TopHolding(std::u16string_view name) const {
  for (size_t i = 0; i < tops_.size(); ++i) {
    if (Holds(tops_[i], name)) return static_cast<int>(i);
  }
  return -1;
}

// Recursion depth is bounded by the number of join rows (kMaxQueryJoins).
void FromList::AppendSource(std::u16string& out, int index, bool outermost) const {
  const Source& source = sources_[index];
  if (source.left < 0) {
    AppendTable(out, *source.row, derived_tables_);
    return;
  }
  if (!outermost) out.push_back(u'(');
  AppendSource(out, source.left, false);
  out.append(JoinWord(*source.row->flag));
  AppendSource(out, source.right, false);
  out.append(u" ON "sv);
  const bool several = std::any_of(more_conditions_.begin(), more_conditions_.end(),
                                   [&](const auto& condition) { return condition.first == index; });
  if (several) {
    out.push_back(u'(');
    for (auto condition = more_conditions_.rbegin(); condition != more_conditions_.rend();
         ++condition) {
      if (condition->first == index) out.append(condition->second).append(u") AND ("sv);
    }
  }
  out.append(*source.row->expression);
  if (several) out.push_back(u')');
  if (!outermost) out.push_back(u')');
}

void FromList::AppendText(std::u16string& out) const {
  for (size_t i = 0; i < tops_.size(); ++i) {
    AppendSeparator(out, i);
    AppendSource(out, tops_[i], true);
  }
}

class QueryRebuilder {
 public:
  QueryRebuilder(std::u16string_view name, int32_t object_flags, std::span<const QueryRow> rows,
                 EmptySelect empty_select, DerivedTables derived_tables);
  QueryRebuilder(const QueryRebuilder&) = delete;  // by_kind_ points into sorted_
  QueryRebuilder& operator=(const QueryRebuilder&) = delete;
  StoredQuery Rebuild() const;

 private:
  // The text a row must have; its absence fails where it was required.
  std::u16string_view Required(const std::optional<std::u16string_view>& value,
                               base::SourceLocation where = base::SourceLocation::current()) const {
    if (!value) base::Raise(base::FailureKind::kQueryCorrupt, name_, where);
    return *value;
  }
  // Kinds 0 to 11 have a slot each; the end marker and every other kind,
  // which carry nothing for the text, share the last.
  static constexpr size_t kSlots = kOrderByRow + 2;
  static size_t Slot(uint8_t kind) { return std::min<size_t>(kind, kOrderByRow + 1); }
  RowSpan RowsOf(uint8_t kind) const { return by_kind_[Slot(kind)]; }
  const QueryRow* SingleRowOf(uint8_t kind) const;
  bool HasOption(int16_t bits) const { return options_ != nullptr && HasFlag(*options_, bits); }
  int16_t DetermineType(int32_t object_flags) const;
  size_t TextSizeHint() const;

  void AppendPredicate(std::u16string& out) const;
  void AppendExpressions(std::u16string& out, RowSpan rows) const;
  void AppendColumnList(std::u16string& out, RowSpan columns, bool all_fields_when_none) const;
  void AppendSourceDatabase(std::u16string& out, const std::optional<std::u16string_view>& path,
                            const std::optional<std::u16string_view>& type) const;
  void AppendSelect(std::u16string& out, std::u16string_view verb, RowSpan columns,
                    RowSpan groupings, const QueryRow* into = nullptr,
                    bool all_fields_when_none = false) const;
  void AppendOrderBy(std::u16string& out) const;
  void AppendParameters(std::u16string& out) const;

  void WriteCrosstab(std::u16string& out) const;
  void WriteUpdate(std::u16string& out) const;
  void WriteAppend(std::u16string& out) const;
  void WriteUnion(std::u16string& out) const;

  std::u16string_view name_;
  std::span<const QueryRow> rows_;
  EmptySelect empty_select_;
  DerivedTables derived_tables_;
  RowList sorted_;  // every row, by kind, each kind in its Order
  std::array<RowSpan, kSlots> by_kind_;
  const QueryRow* type_row_ = nullptr;
  const QueryRow* options_ = nullptr;
  int16_t type_ = kQuerySelect;
};

QueryRebuilder::QueryRebuilder(std::u16string_view name, int32_t object_flags,
                               std::span<const QueryRow> rows, EmptySelect empty_select,
                               DerivedTables derived_tables)
    : name_(name), rows_(rows), empty_select_(empty_select), derived_tables_(derived_tables) {
  if (rows.size() > kMaxQueryRows) base::Raise(base::FailureKind::kQueryTooComplex);
  if (rows.empty()) base::Raise(base::FailureKind::kQueryCorrupt, name_);
  // The rows by kind, each kind's in the order of their Order counter, as
  // Jet keeps them; the counter is big-endian, so byte order is number order.
  sorted_.reserve(rows.size());
  for (const QueryRow& row : rows) {
    if (!row.attribute) base::Raise(base::FailureKind::kQueryCorrupt, name_);
    sorted_.push_back(&row);
  }
  std::ranges::stable_sort(sorted_, [](const QueryRow* a, const QueryRow* b) {
    if (Slot(*a->attribute) != Slot(*b->attribute)) return Slot(*a->attribute) < Slot(*b->attribute);
    // By the first byte that differs (a shorter prefix first); not by
    // lexicographical_compare, whose memcmp g++ 12 warns about here.
    const std::span<const uint8_t> a_order = a->order.value_or(std::span<const uint8_t>());
    const std::span<const uint8_t> b_order = b->order.value_or(std::span<const uint8_t>());
    const auto [a_at, b_at] = std::ranges::mismatch(a_order, b_order);
    return b_at != b_order.end() && (a_at == a_order.end() || *a_at < *b_at);
  });
  size_t first = 0;
  for (size_t slot = 0; slot < kSlots; ++slot) {
    size_t end = first;
    while (end < sorted_.size() && Slot(*sorted_[end]->attribute) == slot) ++end;
    by_kind_[slot] = RowSpan(sorted_.data() + first, end - first);
    first = end;
  }
  type_row_ = SingleRowOf(kTypeRow);
  options_ = SingleRowOf(kOptionsRow);
  type_ = DetermineType(object_flags);
}

const QueryRow* QueryRebuilder::SingleRowOf(uint8_t kind) const {
  const RowSpan rows = RowsOf(kind);
  if (rows.size() > 1) base::Raise(base::FailureKind::kQueryCorrupt, name_);
  return rows.empty() ? nullptr : rows.front();
}

// The catalog's type bits decide; when they are 0 the type row may say
// otherwise. A type row that contradicts nonzero bits is corrupt, except
// that a pass-through returning no records (dbQSPTBulk) has the
// pass-through code.
int16_t QueryRebuilder::DetermineType(int32_t object_flags) const {
  int16_t row_type = -1;
  if (type_row_ != nullptr) {
    if (!type_row_->flag || *type_row_->flag < 1 ||
        *type_row_->flag >= static_cast<int16_t>(kTypeByCode.size())) {
      base::Raise(base::FailureKind::kQueryCorrupt, name_);
    }
    row_type = kTypeByCode[*type_row_->flag];
  }
  const int32_t catalog_type = object_flags & 0xF0;
  if (catalog_type == kQuerySelect) return row_type < 0 ? kQuerySelect : row_type;
  if (!IsKnownType(catalog_type)) base::Raise(base::FailureKind::kQueryCorrupt, name_);
  if (row_type >= 0 && row_type != catalog_type &&
      !(catalog_type == kQuerySPTBulk && row_type == kQuerySQLPassThrough)) {
    base::Raise(base::FailureKind::kQueryCorrupt, name_);
  }
  return static_cast<int16_t>(catalog_type);
}

// About the length of the text: what the rows hold, and the words and
// brackets around each, so that it is written into one buffer.
size_t QueryRebuilder::TextSizeHint() const {
  constexpr size_t kWordsPerRow = 16;
  size_t size = 32;
  for (const QueryRow& row : rows_) {
    size += kWordsPerRow + (row.name1 ? row.name1->size() : 0) +
            (row.name2 ? row.name2->size() : 0) + (row.expression ? row.expression->size() : 0);
  }
  return size;
}

// "DISTINCT ", "DISTINCTROW ", "TOP n ", "TOP n PERCENT ", or a distinct
// word followed by a TOP clause; nothing without those options.
void QueryRebuilder::AppendPredicate(std::u16string& out) const {
  if (HasOption(kOptionDistinct)) {
    out.append(u"DISTINCT "sv);
  } else if (HasOption(kOptionDistinctRow)) {
    out.append(u"DISTINCTROW "sv);
  }
  if (HasOption(kOptionTop)) {
    out.append(u"TOP "sv).append(Required(options_->name1));
    if (HasOption(kOptionPercent)) out.append(u" PERCENT"sv);
    out.push_back(u' ');
  }
}

// The rows' expressions, separated by ", ".
void QueryRebuilder::AppendExpressions(std::u16string& out, RowSpan rows) const {
  for (size_t i = 0; i < rows.size(); ++i) {
    AppendSeparator(out, i);
    out.append(Required(rows[i]->expression));
  }
}

void QueryRebuilder::AppendColumnList(std::u16string& out, RowSpan columns,
                                      bool all_fields_when_none) const {
  size_t items = 0;
  for (const QueryRow* row : columns) {
    AppendSeparator(out, items++);
    out.append(Required(row->expression));
    if (row->name1) {
      out.append(u" AS "sv);
      AppendName(out, *row->name1);
    }
  }
  if (HasOption(kOptionAllFields) || (items == 0 && all_fields_when_none)) {
    AppendSeparator(out, items++);
    out.push_back(u'*');
  }
  // A SELECT of nothing, which only Access 1.x and 2.0 save.
  if (items == 0 && empty_select_ == EmptySelect::kCorrupt) {
    base::Raise(base::FailureKind::kQueryCorrupt, name_);
  }
}

// " IN 'path' [type]": the path is written even when empty.
void QueryRebuilder::AppendSourceDatabase(std::u16string& out,
                                          const std::optional<std::u16string_view>& path,
                                          const std::optional<std::u16string_view>& type) const {
  if (!path && !type) return;
  out.append(u" IN '"sv);
  if (path) out.append(*path);
  out.push_back(u'\'');
  if (type) out.append(u" ["sv).append(*type).push_back(u']');
}

// verb [predicate] columns [INTO target] and the FROM, WHERE, GROUP BY,
// HAVING and ORDER BY lines; `into` is a make-table query's type row.
void QueryRebuilder::AppendSelect(std::u16string& out, std::u16string_view verb, RowSpan columns,
                                  RowSpan groupings, const QueryRow* into,
                                  bool all_fields_when_none) const {
  out.append(verb).push_back(u' ');
  AppendPredicate(out);
  AppendColumnList(out, columns, all_fields_when_none);
  if (into != nullptr) {
    out.append(u" INTO "sv);
    AppendQualifiedName(out, Required(into->name1));
    AppendSourceDatabase(out, into->name2, into->expression);
  }

  const FromList from(RowsOf(kTableRow), RowsOf(kJoinRow), name_, derived_tables_);
  if (!from.empty()) {
    out.append(kLineBreak).append(u"FROM "sv);
    from.AppendText(out);
    if (const QueryRow* database = SingleRowOf(kSourceDatabaseRow)) {
      AppendSourceDatabase(out, database->name1, database->expression);
    }
  }
  if (const QueryRow* where = SingleRowOf(kWhereRow)) {
    out.append(kLineBreak).append(u"WHERE "sv).append(Required(where->expression));
  }
  if (!groupings.empty()) {
    out.append(kLineBreak).append(u"GROUP BY "sv);
    AppendExpressions(out, groupings);
  }
  if (const QueryRow* having = SingleRowOf(kHavingRow)) {
    out.append(kLineBreak).append(u"HAVING "sv).append(Required(having->expression));
  }
  AppendOrderBy(out);
}

// ORDER BY line: Name1 "D" marks a descending key.
void QueryRebuilder::AppendOrderBy(std::u16string& out) const {
  const RowSpan orderings = RowsOf(kOrderByRow);
  if (orderings.empty()) return;
  out.append(kLineBreak).append(u"ORDER BY "sv);
  for (size_t i = 0; i < orderings.size(); ++i) {
    const QueryRow& row = *orderings[i];
    AppendSeparator(out, i);
    out.append(Required(row.expression));
    if (row.name1 && SameName(*row.name1, u"D")) out.append(u" DESC"sv);
  }
}

void QueryRebuilder::AppendParameters(std::u16string& out) const {
  const RowSpan parameters = RowsOf(kParameterRow);
  if (parameters.empty()) return;
  out.append(u"PARAMETERS "sv);
  for (size_t i = 0; i < parameters.size(); ++i) {
    const QueryRow& row = *parameters[i];
    const std::u16string_view type_name = ParameterTypeName(row.flag.value_or(-1));
    if (type_name.empty()) base::Raise(base::FailureKind::kQueryCorrupt, name_);
    AppendSeparator(out, i);
    AppendParameterName(out, Required(row.name1));
    out.append(u" "sv).append(type_name);
    if (*row.flag == kParameterText && row.lv_extra.value_or(0) > 0) {
      out.append(u" ( "sv);
      AppendDecimal(out, *row.lv_extra);
      out.append(u" )"sv);
    }
  }
  out.append(u";"sv).append(kLineBreak);
}

// TRANSFORM value / SELECT row headings ... / PIVOT column. The pivot's own
// GROUP BY row is implied by PIVOT and not written.
void QueryRebuilder::WriteCrosstab(std::u16string& out) const {
  RowList value, pivot, headings, heading_groups;
  for (const QueryRow* row : RowsOf(kColumnRow)) {
    if (HasFlag(*row, kCrosstabPivot)) {
      pivot.push_back(row);
    } else if (HasFlag(*row, kCrosstabRowHeading)) {
      headings.push_back(row);
    } else {
      value.push_back(row);
    }
  }
  for (const QueryRow* row : RowsOf(kGroupByRow)) {
    if (HasFlag(*row, kCrosstabRowHeading)) heading_groups.push_back(row);
  }
  if (value.size() != 1 || pivot.size() != 1) base::Raise(base::FailureKind::kQueryCorrupt, name_);
  out.append(u"TRANSFORM "sv).append(Required(value.front()->expression));
  if (value.front()->name1) {
    out.append(u" AS "sv);
    AppendName(out, *value.front()->name1);
  }
  out.append(kLineBreak);
  AppendSelect(out, u"SELECT"sv, headings, heading_groups);
  out.append(kLineBreak).append(u"PIVOT "sv).append(Required(pivot.front()->expression));
}

// UPDATE tables SET target = value, ... / WHERE ...
void QueryRebuilder::WriteUpdate(std::u16string& out) const {
  const FromList tables(RowsOf(kTableRow), RowsOf(kJoinRow), name_, derived_tables_);
  const RowSpan assignments = RowsOf(kColumnRow);
  if (tables.empty() || assignments.empty()) base::Raise(base::FailureKind::kQueryCorrupt, name_);
  out.append(u"UPDATE "sv);
  AppendPredicate(out);
  tables.AppendText(out);
  if (const QueryRow* database = SingleRowOf(kSourceDatabaseRow)) {
    AppendSourceDatabase(out, database->name1, database->expression);
  }
  out.append(u" SET "sv);
  for (size_t i = 0; i < assignments.size(); ++i) {
    AppendSeparator(out, i);
    AppendQualifiedName(out, Required(assignments[i]->name2));
    out.append(u" = "sv).append(Required(assignments[i]->expression));
  }
  if (const QueryRow* where = SingleRowOf(kWhereRow)) {
    out.append(kLineBreak).append(u"WHERE "sv).append(Required(where->expression));
  }
}

// INSERT INTO target [( columns )] [IN ...] / VALUES (...) or a SELECT.
// The target columns are the rows' Name2; either every row names one or
// none does.
void QueryRebuilder::WriteAppend(std::u16string& out) const {
  if (type_row_ == nullptr) base::Raise(base::FailureKind::kQueryCorrupt, name_);
  RowList values, columns;
  for (const QueryRow* row : RowsOf(kColumnRow)) {
    (HasFlag(*row, kAppendValue) ? values : columns).push_back(row);
  }
  // VALUES and SELECT at once
  if (!values.empty() && !columns.empty()) base::Raise(base::FailureKind::kQueryCorrupt, name_);
  const RowList& sources = values.empty() ? columns : values;
  const size_t targets = static_cast<size_t>(std::count_if(
      sources.begin(), sources.end(), [](const QueryRow* row) { return row->name2.has_value(); }));
  if (targets != 0 && targets != sources.size())
    base::Raise(base::FailureKind::kQueryCorrupt, name_);

  out.append(u"INSERT INTO "sv);
  AppendQualifiedName(out, Required(type_row_->name1));
  if (targets != 0) {
    out.append(u" ( "sv);
    for (size_t i = 0; i < sources.size(); ++i) {
      AppendSeparator(out, i);
      AppendQualifiedName(out, *sources[i]->name2);
    }
    out.append(u" )"sv);
  }
  AppendSourceDatabase(out, type_row_->name2, type_row_->expression);
  out.append(kLineBreak);
  if (!values.empty()) {
    out.append(u"VALUES ("sv);
    AppendExpressions(out, values);
    out.append(u")"sv);
  } else {
    AppendSelect(out, u"SELECT"sv, columns, RowsOf(kGroupByRow));
  }
}

// left part / UNION [ALL] right part / ORDER BY ...; the left part holds
// any earlier UNIONs itself.
void QueryRebuilder::WriteUnion(std::u16string& out) const {
  const QueryRow* left = nullptr;
  const QueryRow* right = nullptr;
  for (const QueryRow* row : RowsOf(kTableRow)) {
    const std::u16string_view part = Required(row->name2);
    const QueryRow** slot = part == kUnionLeftPart    ? &left
                            : part == kUnionRightPart ? &right
                                                      : nullptr;
    if (slot == nullptr || *slot != nullptr) base::Raise(base::FailureKind::kQueryCorrupt, name_);
    *slot = row;
  }
  if (left == nullptr || right == nullptr) base::Raise(base::FailureKind::kQueryCorrupt, name_);
  out.append(UnionPartText(Required(left->expression)));
  out.append(kLineBreak).append(HasOption(kOptionDistinct) ? u"UNION "sv : u"UNION ALL "sv);
  out.append(UnionPartText(Required(right->expression)));
  AppendOrderBy(out);
}

StoredQuery QueryRebuilder::Rebuild() const {
  StoredQuery query;
  query.type = type_;
  query.returns_records = type_ != kQuerySPTBulk;
  if (type_ == kQueryDDL || type_ == kQuerySQLPassThrough || type_ == kQuerySPTBulk) {
    if (type_row_ == nullptr) base::Raise(base::FailureKind::kQueryCorrupt, name_);
    query.sql = StoredText(Required(type_row_->expression));
    if (type_ != kQueryDDL) query.connect = type_row_->name1.value_or(u""sv);
    return query;
  }
  std::u16string& out = query.sql;
  out.reserve(TextSizeHint());
  AppendParameters(out);
  switch (type_) {
    case kQuerySelect:
      AppendSelect(out, u"SELECT"sv, RowsOf(kColumnRow), RowsOf(kGroupByRow));
      break;
    case kQueryCrosstab:
      WriteCrosstab(out);
      break;
    case kQueryDelete:
      // Jet stores "DELETE FROM t" with no columns, and writes it back as
      // "DELETE *".
      AppendSelect(out, u"DELETE"sv, RowsOf(kColumnRow), RowsOf(kGroupByRow), nullptr,
                   /*all_fields_when_none=*/true);
      break;
    case kQueryUpdate:
      WriteUpdate(out);
      break;
    case kQueryAppend:
      WriteAppend(out);
      break;
    case kQueryMakeTable:
      if (type_row_ == nullptr) base::Raise(base::FailureKind::kQueryCorrupt, name_);
      AppendSelect(out, u"SELECT"sv, RowsOf(kColumnRow), RowsOf(kGroupByRow), type_row_);
      break;
    default:
      WriteUnion(out);
      break;
  }
  if (HasOption(kOptionOwnerAccess)) out.append(kLineBreak).append(u"WITH OWNERACCESS OPTION"sv);
  out.append(u";"sv).append(kLineBreak);
  return query;
}

}  // namespace

StoredQuery RebuildQuery(std::u16string_view name, int32_t object_flags,
                         std::span<const QueryRow> rows, EmptySelect empty_select,
                         DerivedTables derived_tables) {
  return QueryRebuilder(name, object_flags, rows, empty_select, derived_tables).Rebuild();
}

}  // namespace jetstruct::dao
