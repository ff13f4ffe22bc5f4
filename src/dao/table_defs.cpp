// TableDefs, with their Fields and Indexes, over the catalog rows and the
// table definitions of the file.
#include <algorithm>
#include <iterator>
#include <optional>

#include "dao/dao_values.h"
#include "dao/internal/key_field.h"
#include "dao/internal/opened_database.h"
#include "dao/internal/row_values.h"

namespace jetstruct::dao {
namespace {

// Property names as string_view literals: their length known when compiled.
using std::literals::string_view_literals::operator""sv;

// Takes the result of a property lookup as it comes: a null pointer, meaning the property is not
// stored, gives an empty text, so callers need no check of their own.
dbmodel::Text PropertyText(const jet::Property* property) {
  return property ? TextValue(property->value) : dbmodel::Text();
}

// Compares against the whole mask instead of testing for nonzero, so if the constant has more than
// one bit, a column with only some of them set does not count.
bool IsCalculated(const jet::Column& column) {
  return (column.extra_flags & jet::kColumnCalculated) == jet::kColumnCalculated;
}

// Both name and type must match; a column of the right name but another type is treated as absent.
bool HasColumn(const jet::TableDefinition& table, std::u16string_view name, uint8_t type) {
  const std::optional<size_t> found = table.FindColumn(name);
  return found && table.columns[*found].type == type;
}

// The columns of Access's attachment type table (MSysComplexType_Attachment).
struct TypedName {
  std::u16string_view name;
  uint8_t type;
};
// ComplexFieldType demands every pair listed here, so adding an entry narrows what is recognised
// as an attachment. Further columns in the type table do no harm.
constexpr TypedName kAttachmentColumns[] = {
    {u"FileData"sv, jet::kTypeOle},  {u"FileFlags"sv, jet::kTypeLong},
    {u"FileName"sv, jet::kTypeText}, {u"FileTimeStamp"sv, jet::kTypeDateTime},
    {u"FileType"sv, jet::kTypeText}, {u"FileURL"sv, jet::kTypeMemo}};

// The type table of an append-only memo's history (MSysComplexTypeVH_...):
// the memo's earlier values and the dates they were replaced.
bool IsVersionHistory(const jet::TableDefinition& type_table) {
  const auto has = [&](uint8_t type) {
    return std::any_of(type_table.columns.begin(), type_table.columns.end(),
                       [type](const jet::Column& c) { return c.type == type; });
  };
  // The table is recognised by shape alone, not by name. With exactly two columns and both types
  // present, there must be one memo and one date, in either order.
  return type_table.columns.size() == 2 && has(jet::kTypeMemo) && has(jet::kTypeDateTime);
}

}  // namespace

// The type code counts as complex only in an ACE file. Callers test this before they look up a
// type table through complex_id, so columns of older formats never reach that lookup.
bool IsComplex(const OpenedDatabase& database, const jet::Column& column) {
  return column.type == jet::kTypeComplex && database.file().header().format == jet::Format::kAce;
}

// Works out the DAO type from the layout of the type table, in order of preference: the full set
// of attachment columns, then a column named Value whose type has a multi-valued counterpart, then
// the plain complex type.
int16_t ComplexFieldType(const jet::TableDefinition& type_table) {
  const bool attachment =
      std::all_of(std::begin(kAttachmentColumns), std::end(kAttachmentColumns),
                  [&](const TypedName& c) { return HasColumn(type_table, c.name, c.type); });
  if (attachment) return kDbAttachment;
  if (const std::optional<size_t> value = type_table.FindColumn(u"Value"sv)) {
    // A result of 0 means there is no multi-valued type for this column type, and control falls
    // through to the general answer below.
    if (const int16_t type = MultiValuedFieldType(type_table.columns[*value].type)) return type;
  }
  return FieldType(jet::kTypeComplex);
}

namespace {

// An append-only memo's history column is the engine's own: DAO gives no
// way to it, and Access shows it nowhere.
bool IsListed(const OpenedDatabase& database, const jet::Column& column) {
  // The order of the operands matters: the type table is fetched only once the column is known to
  // be complex.
  return !IsComplex(database, column) ||
         !IsVersionHistory(database.ComplexTypeTable(column.complex_id));
}

// The name of an index key's column. An index over a column the table does
// not have means a damaged definition.
dbmodel::Text ColumnName(const OpenedDatabase& database, const jet::TableDefinition& definition,
                         const jet::IndexKey& key) {
  // Keys refer to a column by its stored number, which is compared with each entry's number and
  // not with its position in the list.
  for (const jet::Column& column : definition.columns) {
    if (column.number == key.column_number) return column.name;
  }
  base::Raise(base::FailureKind::kCorruptDatabase, database.name());
}

// Holds only the shared database and two positions, and looks the column up again on each call.
// The table must have a definition, since column() dereferences it; JetTableDef::Fields lists no
// positions for a table without one.
class TableField final : public dbmodel::Field {
 public:
  // `column`: the position of its entry, which is also its OrdinalPosition.
  TableField(SharedDatabase database, size_t table, size_t column)
      : database_(std::move(database)), table_(table), column_(column) {}

  dbmodel::Text Name() const override { return column().name; }
  dbmodel::Text SourceField() const override { return column().name; }
  dbmodel::Text SourceTable() const override { return database_->tables()[table_].name; }
  dbmodel::Text ValidationRule() const override { return PropertyText(Find(u"ValidationRule"sv)); }
  dbmodel::Text ValidationText() const override { return PropertyText(Find(u"ValidationText"sv)); }
  dbmodel::Text ForeignName() const override { base::Raise(base::FailureKind::kNotSupported); }
  dbmodel::Truth AllowZeroLength() const override { return PropertyTruth(u"AllowZeroLength"sv); }
  dbmodel::Truth DataUpdatable() const override { return dbmodel::kFalse; }
  dbmodel::Truth Required() const override {
    // The column's own not-null flag is enough; the property is consulted only without it, and a
    // missing property reads as false.
    return column().not_null ? dbmodel::kTrue : PropertyTruth(u"Required"sv);
  }
  int16_t Type() const override {
    const jet::Column& c = column();
    // Complex columns are settled first because their DAO type depends on the layout of their type
    // table, which the column's type code alone does not tell.
    if (IsComplex(*database_, c)) {
      return ComplexFieldType(database_->ComplexTypeTable(c.complex_id));
    }
    return FieldType(ValueType());
  }
  int16_t OrdinalPosition() const override { return static_cast<int16_t>(column_); }
  int32_t Size() const override {
    const jet::Format format = database_->file().header().format;
    // Jet 2 and Jet 3 store text in single-byte characters, later formats in Unicode, so the same
    // stored length stands for a different number of characters.
    const bool unicode = format != jet::Format::kJet3 && format != jet::Format::kJet2;
    const jet::Column& c = column();
    // A calculated column is sized by the type of its result, not by the type code stored in the
    // column entry.
    if (IsCalculated(c)) return CalculatedFieldSize(ValueType(), c.length, unicode);
    return FieldSize(c.type, c.length, unicode);
  }
  int32_t CollatingOrder() const override {
    const jet::Column& c = column();
    // The database's sort order stands in when the column records none (0) or when its value type
    // has no collating order of its own.
    if (c.sort_order == 0 || !HasOwnCollatingOrder(ValueType())) {
      return database_->file().header().sort_order;
    }
    return c.sort_order;
  }
  int32_t Attributes() const override { return FieldAttributes(column().flags); }
  dbmodel::Variant DefaultValue() const override {
    const jet::Property* found = Find(u"DefaultValue"sv);
    // A missing property yields a variant that holds an empty text, not a variant without a value.
    return found ? VariantValue(found->value) : dbmodel::Variant(dbmodel::Text());
  }
  // The test uses ValueType, so a calculated column with a numeric result reports its precision
  // too; other types give 0 whatever the entry holds.
  int32_t Precision() const override { return ValueType() == jet::kTypeNumeric ? column().precision : 0; }
  int32_t Scale() const override { return ValueType() == jet::kTypeNumeric ? column().scale : 0; }
  dbmodel::Text ComplexTypeTable() const override {
    const jet::Column& c = column();
    if (!IsComplex(*database_, c)) return dbmodel::Text();
    return database_->tables()[database_->ComplexTypeTablePosition(c.complex_id)].name;
  }

 private:
  const TableInfo& info() const { return database_->Table(table_); }
  const jet::Column& column() const { return info().definition->columns[column_]; }
  uint8_t ValueType() const { return dao::ValueType(info(), column_); }
  const jet::Property* Find(std::u16string_view property) const {
    return info().ColumnProperty(column_, property);
  }
  dbmodel::Truth PropertyTruth(std::u16string_view property) const {
    const jet::Property* found = Find(property);
    // The null test must come first, as it guards the dereference; an absent property is false.
    return ToTruth(found && TruthValue(found->value));
  }

  SharedDatabase database_;
  size_t table_;
  size_t column_;
};

class IndexField final : public KeyField {
 public:
  IndexField(dbmodel::Text name, bool ascending)
      : KeyField(std::move(name)), ascending_(ascending) {}
  int32_t Attributes() const override { return ascending_ ? 0 : kDbDescending; }

 private:
  bool ascending_;
};

// Combines two records: the logical index gives name and kind, and the real index it points to
// gives flags, keys and entry count. Both are looked up from the stored positions on each call.
class TableIndex final : public dbmodel::Index {
 public:
  TableIndex(SharedDatabase database, size_t table, size_t logical)
      : database_(std::move(database)), table_(table), logical_(logical) {}

  dbmodel::Text Name() const override { return logical().name; }
  dbmodel::Truth Clustered() const override { return dbmodel::kFalse; }
  dbmodel::Truth Foreign() const override {
    return ToTruth(logical().type == jet::kIndexTypeForeign);
  }
  dbmodel::Truth IgnoreNulls() const override {
    return ToTruth(real().flags & jet::kIndexIgnoreNulls);
  }
  dbmodel::Truth Primary() const override { return ToTruth(primary()); }
  dbmodel::Truth Unique() const override {
    // A primary key counts as unique whatever the real index's flags say; Required follows the
    // same rule.
    return ToTruth(primary() || (real().flags & jet::kIndexUnique));
  }
  dbmodel::Truth Required() const override {
    return ToTruth(primary() || (real().flags & jet::kIndexRequired));
  }
  int32_t DistinctCount() const override { return static_cast<int32_t>(real().unique_entry_count); }
  std::unique_ptr<dbmodel::Collection<dbmodel::Field>> Fields() const override {
    const jet::TableDefinition& definition = *database_->Table(table_).definition;
    const std::vector<jet::IndexKey>& keys = real().keys;
    // A key over a column the table lacks fails the collection, not an item.
    for (const jet::IndexKey& key : keys) ColumnName(*database_, definition, key);
    // The factory holds definition and keys by reference, so it also keeps its own copy of the
    // shared database, through which both were reached. The collection can thus outlive this
    // TableIndex.
    return std::make_unique<ListCollection<dbmodel::Field>>(
        static_cast<int32_t>(keys.size()),
        [database = database_, &definition, &keys](int32_t i) -> std::unique_ptr<dbmodel::Field> {
          const jet::IndexKey& key = keys[static_cast<size_t>(i)];
          return std::make_unique<IndexField>(ColumnName(*database, definition, key),
                                              key.ascending);
        });
  }

 private:
  const jet::TableDefinition& definition() const { return *database_->Table(table_).definition; }
  const jet::LogicalIndex& logical() const { return definition().logical_indexes[logical_]; }
  // The logical index names its real index by position in real_indexes, so real_index has to be a
  // valid position there.
  const jet::RealIndex& real() const {
    return definition().real_indexes[static_cast<size_t>(logical().real_index)];
  }
  bool primary() const { return logical().type == jet::kIndexTypePrimary; }

  SharedDatabase database_;
  size_t table_;
  size_t logical_;
};

// Serves local and linked tables alike: catalog facts come from entry(), while columns, indexes
// and the table's own properties come from the database's TableInfo.
class JetTableDef final : public dbmodel::TableDef {
 public:
  JetTableDef(SharedDatabase database, size_t table)
      : database_(std::move(database)), table_(table) {}

  dbmodel::Text Name() const override { return entry().name; }
  dbmodel::Text ConflictTable() const override { return {}; }
  dbmodel::Text Connect() const override {
    return TableConnect(entry().type, entry().connect, entry().database);
  }
  dbmodel::Text SourceTableName() const override {
    return is_link() ? entry().foreign_name : dbmodel::Text();
  }
  dbmodel::Text ValidationRule() const override {
    return PropertyText(database_->Table(table_).OwnProperty(u"ValidationRule"sv));
  }
  dbmodel::Text ValidationText() const override {
    return PropertyText(database_->Table(table_).OwnProperty(u"ValidationText"sv));
  }
  dbmodel::Truth Updatable() const override {
    // All three conditions must hold: a local table, not one of the engine's system tables, in a
    // database that is itself updatable.
    return ToTruth(!is_link() && !IsEngineSystemTable(entry().flags) && database_->updatable());
  }
  int32_t RecordCount() const override {
    // Links have to leave here, before the next line dereferences the definition; -1 marks the
    // count as unknown.
    if (is_link()) return -1;
    return static_cast<int32_t>(database_->Table(table_).definition->row_count);
  }
  int32_t Attributes() const override { return TableAttributes(entry().type, entry().flags); }
  dbmodel::DateTime DateCreated() const override { return CatalogDate(entry().date_create); }
  dbmodel::DateTime LastUpdated() const override { return CatalogDate(entry().date_update); }

  std::unique_ptr<dbmodel::Collection<dbmodel::Field>> Fields() const override {
    const TableInfo& info = database_->Table(table_);
    std::vector<size_t> listed;  // positions of the column entries DAO lists
    // A table without a definition keeps the list empty and so yields a collection of no fields.
    if (info.definition) listed = ListedColumns(*database_, *info.definition);
    // Taken before the list is moved into the factory below, which leaves this vector without
    // dependable contents.
    const auto count = static_cast<int32_t>(listed.size());
    return std::make_unique<ListCollection<dbmodel::Field>>(
        count,
        [database = database_, table = table_,
         listed = std::move(listed)](int32_t i) -> std::unique_ptr<dbmodel::Field> {
          // Translates an item number into a column position. If column 1 of four is hidden,
          // listed is {0, 2, 3}, so item 1 is the field at position 2 and reports OrdinalPosition
          // 2.
          return std::make_unique<TableField>(database, table, listed[static_cast<size_t>(i)]);
        });
  }

  std::unique_ptr<dbmodel::Collection<dbmodel::Index>> Indexes() const override {
    const TableInfo& info = database_->Table(table_);
    return std::make_unique<ListCollection<dbmodel::Index>>(
        static_cast<int32_t>(info.listed_indexes.size()),
        [database = database_, table = table_,
         &info](int32_t i) -> std::unique_ptr<dbmodel::Index> {
          // Items follow listed_indexes, whose entries are positions among the logical indexes, so
          // an item number need not equal the logical position.
          return std::make_unique<TableIndex>(database, table,
                                              info.listed_indexes[static_cast<size_t>(i)]);
        });
  }

 private:
  const jet::CatalogEntry& entry() const { return database_->tables()[table_]; }
  // Every catalog type other than a local table is treated as a link.
  bool is_link() const { return entry().type != kObjectLocalTable; }

  SharedDatabase database_;
  size_t table_;
};

}  // namespace

// Gives the type of the values a column yields: the stored type code for ordinary columns, the
// ResultType property for calculated ones. The definition must be present.
uint8_t ValueType(const TableInfo& info, size_t column) {
  const jet::Column& c = info.definition->columns[column];
  if (!IsCalculated(c)) return c.type;
  const jet::Property* result = info.ColumnProperty(column, u"ResultType"sv);
  const int32_t type = result ? IntegerValue(result->value) : 0;
  // Only 1 to 255 fits the type code. A missing property counts as 0 and falls back to the stored
  // type, as does 300, which a bare cast would turn into 44.
  return type > 0 && type <= 0xFF ? static_cast<uint8_t>(type) : c.type;
}

// Returns positions in definition.columns, not column numbers, in ascending order and with gaps
// where a history column is left out.
std::vector<size_t> ListedColumns(const OpenedDatabase& database,
                                  const jet::TableDefinition& definition) {
  std::vector<size_t> listed;
  for (size_t i = 0; i < definition.columns.size(); ++i) {
    if (IsListed(database, definition.columns[i])) listed.push_back(i);
  }
  return listed;
}

std::unique_ptr<dbmodel::Collection<dbmodel::TableDef>> MakeTableDefs(
    const SharedDatabase& database) {
  const int32_t count = static_cast<int32_t>(database->tables().size());
  // The factory captures the shared pointer by value although the parameter is a reference, so the
  // collection keeps the database alive after the caller lets go of it.
  return std::make_unique<ListCollection<dbmodel::TableDef>>(
      count, [database](int32_t i) -> std::unique_ptr<dbmodel::TableDef> {
        return std::make_unique<JetTableDef>(database, static_cast<size_t>(i));
      });
}

}  // namespace jetstruct::dao
