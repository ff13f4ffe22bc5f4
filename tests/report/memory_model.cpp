#include "memory_model.h"

namespace jetstruct::report::testing {
namespace {

void Check(const std::string& failing, const char* property) {
  if (failing == property) throw base::Failure(kModelFailureNumber, kModelFailureText);
}

template <typename Element, typename Object, typename Data>
class MemoryCollection : public dbmodel::Collection<Element> {
 public:
  explicit MemoryCollection(const std::vector<Data>& items) : items_(items) {}
  int32_t Count() const override { return static_cast<int32_t>(items_.size()); }
  std::unique_ptr<Element> Item(int32_t index) const override {
    return std::make_unique<Object>(items_.at(static_cast<size_t>(index)));
  }

 private:
  const std::vector<Data>& items_;
};

class MemoryField : public dbmodel::Field {
 public:
  explicit MemoryField(const FieldData& d) : d_(d) {}
  Text Name() const override { return Read(&FieldData::name, "Name"); }
  Text SourceField() const override { return Read(&FieldData::source_field, "SourceField"); }
  Text SourceTable() const override { return Read(&FieldData::source_table, "SourceTable"); }
  Text ValidationRule() const override { return Read(&FieldData::validation_rule, "ValidationRule"); }
  Text ValidationText() const override { return Read(&FieldData::validation_text, "ValidationText"); }
  Text ForeignName() const override { return Read(&FieldData::foreign_name, "ForeignName"); }
  Truth AllowZeroLength() const override { return Read(&FieldData::allow_zero_length, "AllowZeroLength"); }
  Truth DataUpdatable() const override { return Read(&FieldData::data_updatable, "DataUpdatable"); }
  Truth Required() const override { return Read(&FieldData::required, "Required"); }
  int16_t Type() const override { return Read(&FieldData::type, "Type"); }
  int16_t OrdinalPosition() const override { return Read(&FieldData::ordinal_position, "OrdinalPosition"); }
  int32_t Size() const override { return Read(&FieldData::size, "Size"); }
  int32_t CollatingOrder() const override { return Read(&FieldData::collating_order, "CollatingOrder"); }
  int32_t Attributes() const override { return Read(&FieldData::attributes, "Attributes"); }
  Variant DefaultValue() const override { return Read(&FieldData::default_value, "DefaultValue"); }
  int32_t Precision() const override { return Read(&FieldData::precision, "Precision"); }
  int32_t Scale() const override { return Read(&FieldData::scale, "Scale"); }
  Text ComplexTypeTable() const override { return Read(&FieldData::complex_type_table, "ComplexTypeTable"); }

 private:
  template <typename T>
  T Read(T FieldData::*member, const char* property) const {
    Check(d_.failing, property);
    return d_.*member;
  }
  const FieldData& d_;
};

class MemoryIndex : public dbmodel::Index {
 public:
  explicit MemoryIndex(const IndexData& d) : d_(d) {}
  Text Name() const override { return Read(&IndexData::name, "Name"); }
  Truth Clustered() const override { return Read(&IndexData::clustered, "Clustered"); }
  Truth Foreign() const override { return Read(&IndexData::foreign, "Foreign"); }
  Truth IgnoreNulls() const override { return Read(&IndexData::ignore_nulls, "IgnoreNulls"); }
  Truth Primary() const override { return Read(&IndexData::primary, "Primary"); }
  Truth Unique() const override { return Read(&IndexData::unique, "Unique"); }
  Truth Required() const override { return Read(&IndexData::required, "Required"); }
  int32_t DistinctCount() const override { return Read(&IndexData::distinct_count, "DistinctCount"); }
  std::unique_ptr<dbmodel::Collection<dbmodel::Field>> Fields() const override {
    Check(d_.failing, "Fields");
    return std::make_unique<MemoryCollection<dbmodel::Field, MemoryField, FieldData>>(d_.fields);
  }

 private:
  template <typename T>
  T Read(T IndexData::*member, const char* property) const {
    Check(d_.failing, property);
    return d_.*member;
  }
  const IndexData& d_;
};

class MemoryTableDef : public dbmodel::TableDef {
 public:
  explicit MemoryTableDef(const TableDefData& d) : d_(d) {}
  Text Name() const override { return Read(&TableDefData::name, "Name"); }
  Text ConflictTable() const override { return Read(&TableDefData::conflict_table, "ConflictTable"); }
  Text Connect() const override { return Read(&TableDefData::connect, "Connect"); }
  Text SourceTableName() const override { return Read(&TableDefData::source_table_name, "SourceTableName"); }
  Text ValidationRule() const override { return Read(&TableDefData::validation_rule, "ValidationRule"); }
  Text ValidationText() const override { return Read(&TableDefData::validation_text, "ValidationText"); }
  Truth Updatable() const override { return Read(&TableDefData::updatable, "Updatable"); }
  int32_t RecordCount() const override { return Read(&TableDefData::record_count, "RecordCount"); }
  int32_t Attributes() const override { return Read(&TableDefData::attributes, "Attributes"); }
  DateTime DateCreated() const override { return Read(&TableDefData::date_created, "DateCreated"); }
  DateTime LastUpdated() const override { return Read(&TableDefData::last_updated, "LastUpdated"); }
  std::unique_ptr<dbmodel::Collection<dbmodel::Field>> Fields() const override {
    Check(d_.failing, "Fields");
    return std::make_unique<MemoryCollection<dbmodel::Field, MemoryField, FieldData>>(d_.fields);
  }
  std::unique_ptr<dbmodel::Collection<dbmodel::Index>> Indexes() const override {
    Check(d_.failing, "Indexes");
    return std::make_unique<MemoryCollection<dbmodel::Index, MemoryIndex, IndexData>>(d_.indexes);
  }

 private:
  template <typename T>
  T Read(T TableDefData::*member, const char* property) const {
    Check(d_.failing, property);
    return d_.*member;
  }
  const TableDefData& d_;
};

class MemoryRelation : public dbmodel::Relation {
 public:
  explicit MemoryRelation(const RelationData& d) : d_(d) {}
  Text Name() const override { return Read(&RelationData::name, "Name"); }
  Text Table() const override { return Read(&RelationData::table, "Table"); }
  Text ForeignTable() const override { return Read(&RelationData::foreign_table, "ForeignTable"); }
  int32_t Attributes() const override { return Read(&RelationData::attributes, "Attributes"); }
  std::unique_ptr<dbmodel::Collection<dbmodel::Field>> Fields() const override {
    Check(d_.failing, "Fields");
    return std::make_unique<MemoryCollection<dbmodel::Field, MemoryField, FieldData>>(d_.fields);
  }

 private:
  template <typename T>
  T Read(T RelationData::*member, const char* property) const {
    Check(d_.failing, property);
    return d_.*member;
  }
  const RelationData& d_;
};

class MemoryQueryDef : public dbmodel::QueryDef {
 public:
  explicit MemoryQueryDef(const QueryDefData& d) : d_(d) {}
  Text Name() const override { return Read(&QueryDefData::name, "Name"); }
  Text Connect() const override { return Read(&QueryDefData::connect, "Connect"); }
  Text SQL() const override { return Read(&QueryDefData::sql, "SQL"); }
  Truth Updatable() const override { return Read(&QueryDefData::updatable, "Updatable"); }
  Truth ReturnsRecords() const override { return Read(&QueryDefData::returns_records, "ReturnsRecords"); }
  int16_t ODBCTimeout() const override { return Read(&QueryDefData::odbc_timeout, "ODBCTimeout"); }
  int16_t Type() const override { return Read(&QueryDefData::type, "Type"); }
  int32_t RecordsAffected() const override { return Read(&QueryDefData::records_affected, "RecordsAffected"); }
  DateTime DateCreated() const override { return Read(&QueryDefData::date_created, "DateCreated"); }
  DateTime LastUpdated() const override { return Read(&QueryDefData::last_updated, "LastUpdated"); }

 private:
  template <typename T>
  T Read(T QueryDefData::*member, const char* property) const {
    Check(d_.failing, property);
    return d_.*member;
  }
  const QueryDefData& d_;
};

class MemoryDatabase : public dbmodel::Database {
 public:
  MemoryDatabase(const DatabaseData& d, MemoryEngine& engine) : d_(d), engine_(engine) {}
  Text Name() const override { return Read(&DatabaseData::name, "Name"); }
  Text Connect() const override { return Read(&DatabaseData::connect, "Connect"); }
  Text Version() const override { return Read(&DatabaseData::version, "Version"); }
  Truth Transactions() const override { return Read(&DatabaseData::transactions, "Transactions"); }
  Truth Updatable() const override { return Read(&DatabaseData::updatable, "Updatable"); }
  int16_t QueryTimeout() const override { return Read(&DatabaseData::query_timeout, "QueryTimeout"); }
  int32_t CollatingOrder() const override { return Read(&DatabaseData::collating_order, "CollatingOrder"); }
  int32_t RecordsAffected() const override { return Read(&DatabaseData::records_affected, "RecordsAffected"); }
  std::unique_ptr<dbmodel::Collection<dbmodel::TableDef>> TableDefs() const override {
    Check(d_.failing, "TableDefs");
    return std::make_unique<MemoryCollection<dbmodel::TableDef, MemoryTableDef, TableDefData>>(
        d_.tabledefs);
  }
  std::unique_ptr<dbmodel::Collection<dbmodel::Relation>> Relations() const override {
    Check(d_.failing, "Relations");
    return std::make_unique<MemoryCollection<dbmodel::Relation, MemoryRelation, RelationData>>(
        d_.relations);
  }
  std::unique_ptr<dbmodel::Collection<dbmodel::QueryDef>> QueryDefs() const override {
    Check(d_.failing, "QueryDefs");
    return std::make_unique<MemoryCollection<dbmodel::QueryDef, MemoryQueryDef, QueryDefData>>(
        d_.querydefs);
  }

 private:
  template <typename T>
  T Read(T DatabaseData::*member, const char* property) const {
    if (!engine_.live_at_first_read) engine_.live_at_first_read = engine_.live_workspace_objects;
    Check(d_.failing, property);
    return d_.*member;
  }
  const DatabaseData& d_;
  MemoryEngine& engine_;
};

// Counts itself among the engine's live workspace objects.
class Counted {
 public:
  explicit Counted(MemoryEngine& engine) : engine_(engine) { ++engine_.live_workspace_objects; }
  ~Counted() { --engine_.live_workspace_objects; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;

 protected:
  MemoryEngine& engine_;
};

class MemoryWorkspace : public dbmodel::Workspace, Counted {
 public:
  using Counted::Counted;
  std::unique_ptr<dbmodel::Database> OpenDatabase(const Text& name) override {
    engine_.opened_name = name;
    if (engine_.open_failure) throw *engine_.open_failure;
    return std::make_unique<MemoryDatabase>(engine_.database(), engine_);
  }
};

class MemoryWorkspaces : public dbmodel::Collection<dbmodel::Workspace>, Counted {
 public:
  using Counted::Counted;
  int32_t Count() const override { return 1; }
  std::unique_ptr<dbmodel::Workspace> Item(int32_t index) const override {
    if (index != 0) throw base::Failure(3265, u"この コレクションには項目がありません。");
    return std::make_unique<MemoryWorkspace>(engine_);
  }
};

}  // namespace

std::unique_ptr<dbmodel::Collection<dbmodel::Workspace>> MemoryEngine::Workspaces() {
  return std::make_unique<MemoryWorkspaces>(*this);
}

}  // namespace jetstruct::report::testing
