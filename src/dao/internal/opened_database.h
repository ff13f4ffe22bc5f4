// What the model holds of one open database, shared by the Database and
// every object taken from it: the file, the catalog read at open, and the
// pieces read later on first use and then kept, so no structure of the file
// is decoded twice. A read that fails stores nothing.
#ifndef JETSTRUCT_DAO_INTERNAL_OPENED_DATABASE_H_
#define JETSTRUCT_DAO_INTERNAL_OPENED_DATABASE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/failure_catalogue.h"
#include "dao/internal/piece_pool.h"
#include "dao/sqltext/query_text.h"
#include "dbmodel/model.h"
#include "jet/database.h"

namespace jetstruct::dao {

// A table as first asked for: its definition (none for a link to another
// Jet or ISAM file) and its property sets.
struct TableInfo {
  std::optional<jet::TableDefinition> definition;
  std::vector<jet::PropertySet> properties;
  const jet::PropertySet* own_properties = nullptr;        // the table's own set, if any
  std::vector<const jet::PropertySet*> column_properties;  // by column position; null: none
  std::vector<size_t> listed_indexes;  // positions in logical_indexes, in listing order

  // The property `name` of the table itself, or of the column at `column`.
  const jet::Property* OwnProperty(std::u16string_view name) const;
  const jet::Property* ColumnProperty(size_t column, std::u16string_view name) const;
};

struct RelationInfo {
  struct FieldPair {
    int32_t position = 0;
    dbmodel::Text name;          // column of the primary table
    dbmodel::Text foreign_name;  // column of the referencing table
  };
  dbmodel::Text name;
  dbmodel::Text table;
  dbmodel::Text foreign_table;
  int32_t attributes = 0;
  std::vector<FieldPair> fields;  // in column order
};

// MSysQueries as read: its rows, laid out by ObjectId (the rows of one query
// in their stored order), and the texts and Order bytes they view.
struct QueryRowTable {
  std::vector<QueryRow> rows;
  PiecePool<char16_t> texts;
  PiecePool<uint8_t> orders;
};

// Orders rows of MSysQueries by ObjectId, a Null one first; the rows of
// one query keep their stored order.
void OrderByObjectId(std::vector<QueryRow>& rows);

class OpenedDatabase {
 public:
  // Opens the file of that name and reads its catalog. Raises the engine's
  // failure, 3055 for a name that can be no file name (U+0000, longer than
  // kLongestFileName), or 3024 for a name outside the process's database
  // folder (jet::DatabaseFolder).
  explicit OpenedDatabase(const dbmodel::Text& name);

  const dbmodel::Text& name() const { return file_.name(); }
  const jet::Database& file() const { return file_; }
  bool updatable() const { return updatable_; }

  // Catalog rows of the TableDefs and QueryDefs, in listing order.
  const std::vector<jet::CatalogEntry>& tables() const { return tables_; }
  const std::vector<jet::CatalogEntry>& queries() const { return queries_; }

  // Read on first use, then kept; `position` indexes tables() or queries().
  const TableInfo& Table(size_t position) const {
    if (const auto& info = table_infos_[position]) return *info;  // asked for many times
    return ReadTable(position);
  }
  const std::vector<RelationInfo>& Relations() const;
  const StoredQuery& Query(size_t position) const;
  // The definition of the type table of the complex column with that
  // ComplexID (MSysComplexColumns is read at the first call). Raises 3049
  // when MSysComplexColumns has no such row or the catalog no such table.
  const jet::TableDefinition& ComplexTypeTable(uint32_t complex_id) const {
    return *Table(ComplexTypeTablePosition(complex_id)).definition;
  }
  // Its position in tables().
  size_t ComplexTypeTablePosition(uint32_t complex_id) const {
    return Present(ComplexColumn(complex_id).type_table);
  }
  // The position in tables() of the flat table holding that complex
  // column's values, with the same failures.
  size_t FlatTablePosition(uint32_t complex_id) const {
    return Present(ComplexColumn(complex_id).flat_table);
  }
  const std::vector<jet::PropertySet>& QueryProperties(size_t position) const;

 private:
  // The definition of Jet's table of that name (read once, shared with its
  // TableDef), or null when the file has none.
  const jet::TableDefinition* FindSystemTable(std::u16string_view name) const;
  const TableInfo& ReadTable(size_t position) const;
  // A complex column's tables, as positions in tables(): its type table
  // (MSysComplexType_Long, _Attachment ...) and its flat table, which holds
  // its values (f_..._FIELD); kNoTable where the catalog lacks it.
  static constexpr size_t kNoTable = SIZE_MAX;
  struct ComplexTables {
    size_t type_table = kNoTable;
    size_t flat_table = kNoTable;
  };
  // Those of that ComplexID (MSysComplexColumns is read at the first call);
  // 3049 when it has no row of that ComplexID.
  const ComplexTables& ComplexColumn(uint32_t complex_id) const;
  // `position`; 3049 when it is kNoTable.
  size_t Present(size_t position) const;
  std::vector<RelationInfo> ForeignKeyRelations() const;
  std::span<const QueryRow> QueryRows(int32_t object_id) const;

  jet::Database file_;
  bool updatable_ = false;
  std::vector<jet::CatalogEntry> tables_;
  std::vector<jet::CatalogEntry> queries_;

  mutable std::vector<std::unique_ptr<const TableInfo>> table_infos_;
  mutable std::optional<std::vector<RelationInfo>> relations_;
  // By a complex column's ComplexID.
  mutable std::optional<std::unordered_map<uint32_t, ComplexTables>> complex_tables_;
  mutable std::optional<QueryRowTable> query_rows_;
  mutable std::vector<std::unique_ptr<const StoredQuery>> stored_queries_;
  mutable std::vector<std::unique_ptr<const std::vector<jet::PropertySet>>> query_properties_;
};

using SharedDatabase = std::shared_ptr<const OpenedDatabase>;

// A collection over `count` items made on demand; an index outside 0 to
// count - 1 raises 3265.
template <typename Element>
class ListCollection final : public dbmodel::Collection<Element> {
 public:
  using MakeItem = std::function<std::unique_ptr<Element>(int32_t)>;
  ListCollection(int32_t count, MakeItem make) : count_(count), make_(std::move(make)) {}

  int32_t Count() const override { return count_; }
  std::unique_ptr<Element> Item(int32_t index) const override {
    if (index < 0 || index >= count_) base::Raise(base::FailureKind::kItemNotFound);
    return make_(index);
  }

 private:
  int32_t count_;
  MakeItem make_;
};

// The positions in `definition.columns` of the columns its TableDef lists
// as Fields, in their order: all but an append-only memo's history.
std::vector<size_t> ListedColumns(const OpenedDatabase& database,
                                  const jet::TableDefinition& definition);

// A complex column (attachments, multiple values, an append-only memo's
// history) keeps its values in tables of their own; only ACE has them.
bool IsComplex(const OpenedDatabase& database, const jet::Column& column);

// Field.Type of a complex column from its type table's columns: the
// attachment table's, or a Value column of a type DAO has a multi-valued
// constant for; any other table gives the stored type, as a column of a
// type DAO has no constant for does.
int16_t ComplexFieldType(const jet::TableDefinition& type_table);

// The Jet type of the values of the column at `column` of the table: a
// calculated column's results are of its ResultType, which its own type
// byte need not be.
uint8_t ValueType(const TableInfo& info, size_t column);

// The TableDefs, Relations and QueryDefs of an open database.
std::unique_ptr<dbmodel::Collection<dbmodel::TableDef>> MakeTableDefs(
    const SharedDatabase& database);
std::unique_ptr<dbmodel::Collection<dbmodel::Relation>> MakeRelations(
    const SharedDatabase& database);
std::unique_ptr<dbmodel::Collection<dbmodel::QueryDef>> MakeQueryDefs(
    const SharedDatabase& database);

}  // namespace jetstruct::dao

#endif  // JETSTRUCT_DAO_INTERNAL_OPENED_DATABASE_H_
