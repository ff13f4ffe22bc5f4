// The database object model the report reads: the engine, its workspaces,
// and the Database with its TableDefs, Fields, Indexes, Relations and
// QueryDefs, each property read in the type the report relies on.
//
// Every read is a fresh read: it yields the value or raises
// jetstruct::base::Failure with the engine's number and description. Collections
// are walked by index, 0 to Count() - 1, in the collection's own order.
// The report talks to the database through this interface only, so that it
// can run on an in-memory model in tests as well as on the real engine,
// which src/dao/ implements (dao/engine.h).
#ifndef JETSTRUCT_DBMODEL_MODEL_H_
#define JETSTRUCT_DBMODEL_MODEL_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace jetstruct::dbmodel {

using Text = std::u16string;

// A 16-bit truth value: True is -1, False is 0.
using Truth = int16_t;
inline constexpr Truth kTrue = -1;
inline constexpr Truth kFalse = 0;

// A date-time value as the engine keeps it: days since 1899-12-30, the
// fraction the time of day (OLE Automation date).
struct DateTime {
  double days = 0;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// A value of varying type (DefaultValue); a Single is a float, a Double a
// double. Null is distinct from the empty text; both leave a report label
// alone on its line.
struct Null {
  friend bool operator==(const Null&, const Null&) = default;
};
using Variant = std::variant<Null, Text, int32_t, float, double, bool, DateTime>;

template <typename Element>
class Collection {
 public:
  virtual ~Collection() = default;
  virtual int32_t Count() const = 0;
  // index from 0 to Count() - 1
  virtual std::unique_ptr<Element> Item(int32_t index) const = 0;
};

// A field of a table definition, of an index, or of a relation. An index's
// and a relation's fields answer Name (and a relation's ForeignName); the
// other reads may raise the engine's failure for them.
class Field {
 public:
  virtual ~Field() = default;
  virtual Text Name() const = 0;
  virtual Text SourceField() const = 0;
  virtual Text SourceTable() const = 0;
  virtual Text ValidationRule() const = 0;
  virtual Text ValidationText() const = 0;
  virtual Text ForeignName() const = 0;
  virtual Truth AllowZeroLength() const = 0;
  virtual Truth DataUpdatable() const = 0;
  virtual Truth Required() const = 0;
  virtual int16_t Type() const = 0;
  virtual int16_t OrdinalPosition() const = 0;
  virtual int32_t Size() const = 0;
  virtual int32_t CollatingOrder() const = 0;
  virtual int32_t Attributes() const = 0;
  virtual Variant DefaultValue() const = 0;
  // Not DAO properties, what a copy of the table elsewhere needs: a
  // Decimal field's precision and scale (0 for other types), and the name
  // of a complex field's type table, the table whose columns its values
  // have ("" for other fields).
  virtual int32_t Precision() const = 0;
  virtual int32_t Scale() const = 0;
  virtual Text ComplexTypeTable() const = 0;
};

class Index {
 public:
  virtual ~Index() = default;
  virtual Text Name() const = 0;
  virtual Truth Clustered() const = 0;
  virtual Truth Foreign() const = 0;
  virtual Truth IgnoreNulls() const = 0;
  virtual Truth Primary() const = 0;
  virtual Truth Unique() const = 0;
  virtual Truth Required() const = 0;
  virtual int32_t DistinctCount() const = 0;
  virtual std::unique_ptr<Collection<Field>> Fields() const = 0;
};

class TableDef {
 public:
  virtual ~TableDef() = default;
  virtual Text Name() const = 0;
  virtual Text ConflictTable() const = 0;
  virtual Text Connect() const = 0;
  virtual Text SourceTableName() const = 0;
  virtual Text ValidationRule() const = 0;
  virtual Text ValidationText() const = 0;
  virtual Truth Updatable() const = 0;
  virtual int32_t RecordCount() const = 0;
  virtual int32_t Attributes() const = 0;
  virtual DateTime DateCreated() const = 0;
  virtual DateTime LastUpdated() const = 0;
  virtual std::unique_ptr<Collection<Field>> Fields() const = 0;
  virtual std::unique_ptr<Collection<Index>> Indexes() const = 0;
};

class Relation {
 public:
  virtual ~Relation() = default;
  virtual Text Name() const = 0;
  virtual Text Table() const = 0;
  virtual Text ForeignTable() const = 0;
  virtual int32_t Attributes() const = 0;
  virtual std::unique_ptr<Collection<Field>> Fields() const = 0;
};

class QueryDef {
 public:
  virtual ~QueryDef() = default;
  virtual Text Name() const = 0;
  virtual Text Connect() const = 0;
  virtual Text SQL() const = 0;
  virtual Truth Updatable() const = 0;
  virtual Truth ReturnsRecords() const = 0;
  virtual int16_t ODBCTimeout() const = 0;
  virtual int16_t Type() const = 0;
  virtual int32_t RecordsAffected() const = 0;
  virtual DateTime DateCreated() const = 0;
  virtual DateTime LastUpdated() const = 0;
};

class Database {
 public:
  virtual ~Database() = default;
  virtual Text Name() const = 0;
  virtual Text Connect() const = 0;
  virtual Text Version() const = 0;
  virtual Truth Transactions() const = 0;
  virtual Truth Updatable() const = 0;
  virtual int16_t QueryTimeout() const = 0;
  virtual int32_t CollatingOrder() const = 0;
  virtual int32_t RecordsAffected() const = 0;
  virtual std::unique_ptr<Collection<TableDef>> TableDefs() const = 0;
  virtual std::unique_ptr<Collection<Relation>> Relations() const = 0;
  virtual std::unique_ptr<Collection<QueryDef>> QueryDefs() const = 0;
};

// The longest name a database file can have: Linux's PATH_MAX, in bytes of
// the name's UTF-8 file-system path. A longer name is no file name (3055).
inline constexpr size_t kLongestFileName = 4096;

class Workspace {
 public:
  virtual ~Workspace() = default;
  // Opens the database file of that name, read-only in effect; the optional
  // arguments of the open (options, read-only, connect) are not given.
  // A name longer than kLongestFileName raises 3055 before it is copied.
  virtual std::unique_ptr<Database> OpenDatabase(const Text& name) = 0;
};

class Engine {
 public:
  virtual ~Engine() = default;
  virtual std::unique_ptr<Collection<Workspace>> Workspaces() = 0;
};

}  // namespace jetstruct::dbmodel

#endif  // JETSTRUCT_DBMODEL_MODEL_H_
