#include "dump/structure_json.h"

#include <variant>

#include "dump/json_text.h"
#include "report/value_forms.h"
#include "text/locale_text.h"

namespace jetstruct::dump {
namespace {

// An index's field is descending when bit 0 of its attributes is set
// (dbDescending).
constexpr int32_t kDescending = 1;

class StructureWriter {
 public:
  explicit StructureWriter(const std::function<void(std::string_view)>* spill = nullptr)
      : spill_(spill) {}

  JsonText Write(const dbmodel::Database& database) && {
    json_.OpenObject();
    WriteDatabase(database);
    Each("tableDefs", *database.TableDefs(), &StructureWriter::WriteTableDef);
    Each("relations", *database.Relations(), &StructureWriter::WriteRelation);
    Each("queryDefs", *database.QueryDefs(), &StructureWriter::WriteQueryDef);
    json_.CloseObject();
    return std::move(json_);
  }

 private:
  // The array `key` of one object per item, each written by `write`.
  template <typename Element>
  void Each(const JsonKey& key, const dbmodel::Collection<Element>& items,
            void (StructureWriter::*write)(const Element&)) {
    json_.OpenArray(key);
    const int32_t count = items.Count();
    for (int32_t i = 0; i < count; ++i) {
      json_.OpenObject();
      (this->*write)(*items.Item(i));
      json_.CloseObject();
      if (spill_ && json_.size() >= kSpillSize) json_.Spill(*spill_);
    }
    json_.CloseArray();
  }

  void Truth(const JsonKey& key, dbmodel::Truth truth) { json_.Truth(key, truth != 0); }
  void Date(const JsonKey& key, dbmodel::DateTime date) {
    json_.QuotedAscii(key, text::IsoDateTimeText(date.days));
  }
  void Connect(std::u16string_view connect) { json_.String("Connect", report::ConnectText(connect)); }

  void Value(const JsonKey& key, const dbmodel::Variant& value) {
    struct Writer {
      StructureWriter& out;
      const JsonKey& key;
      void operator()(const dbmodel::Null&) const { out.json_.Null(key); }
      void operator()(const dbmodel::Text& text) const { out.json_.String(key, text); }
      void operator()(int32_t number) const { out.json_.Number(key, number); }
      void operator()(double number) const { out.json_.Number(key, number); }
      void operator()(bool truth) const { out.json_.Truth(key, truth); }
      void operator()(dbmodel::DateTime date) const { out.Date(key, date); }
    };
    std::visit(Writer{*this, key}, value);
  }

  void WriteDatabase(const dbmodel::Database& database) {
    json_.OpenObject("database");
    json_.String("Name", database.Name());
    Connect(database.Connect());
    Truth("Transactions", database.Transactions());
    Truth("Updatable", database.Updatable());
    json_.Number("CollatingOrder", database.CollatingOrder());
    json_.Number("QueryTimeout", int32_t{database.QueryTimeout()});
    json_.Number("RecordsAffected", database.RecordsAffected());
    json_.String("Version", database.Version());
    json_.CloseObject();
  }

  void WriteTableDef(const dbmodel::TableDef& tabledef) {
    json_.String("Name", tabledef.Name());
    Date("DateCreated", tabledef.DateCreated());
    Date("LastUpdated", tabledef.LastUpdated());
    Truth("Updatable", tabledef.Updatable());
    json_.String("ConflictTable", tabledef.ConflictTable());
    Connect(tabledef.Connect());
    json_.Number("RecordCount", tabledef.RecordCount());
    json_.String("SourceTableName", tabledef.SourceTableName());
    json_.String("ValidationRule", tabledef.ValidationRule());
    json_.String("ValidationText", tabledef.ValidationText());
    json_.Number("Attributes", tabledef.Attributes());
    Each("fields", *tabledef.Fields(), &StructureWriter::WriteField);
    Each("indexes", *tabledef.Indexes(), &StructureWriter::WriteIndex);
  }

  void WriteField(const dbmodel::Field& field) {
    json_.String("Name", field.Name());
    json_.Number("Type", int32_t{field.Type()});
    json_.Number("Size", field.Size());
    json_.Number("Attributes", field.Attributes());
    json_.Number("CollatingOrder", field.CollatingOrder());
    json_.Number("OrdinalPosition", int32_t{field.OrdinalPosition()});
    json_.String("SourceField", field.SourceField());
    json_.String("SourceTable", field.SourceTable());
    Truth("AllowZeroLength", field.AllowZeroLength());
    Truth("DataUpdatable", field.DataUpdatable());
    Value("DefaultValue", field.DefaultValue());
    Truth("Required", field.Required());
    json_.String("ValidationRule", field.ValidationRule());
    json_.String("ValidationText", field.ValidationText());
  }

  void WriteIndexField(const dbmodel::Field& field) {
    json_.String("Name", field.Name());
    json_.Truth("Descending", (field.Attributes() & kDescending) != 0);
  }

  void WriteIndex(const dbmodel::Index& index) {
    json_.String("Name", index.Name());
    Truth("Clustered", index.Clustered());
    Truth("Foreign", index.Foreign());
    Truth("IgnoreNulls", index.IgnoreNulls());
    Truth("Primary", index.Primary());
    Truth("Unique", index.Unique());
    Truth("Required", index.Required());
    json_.Number("DistinctCount", index.DistinctCount());
    Each("fields", *index.Fields(), &StructureWriter::WriteIndexField);
  }

  void WriteRelationField(const dbmodel::Field& field) {
    json_.String("Name", field.Name());
    json_.String("ForeignName", field.ForeignName());
  }

  void WriteRelation(const dbmodel::Relation& relation) {
    json_.String("Name", relation.Name());
    json_.Number("Attributes", relation.Attributes());
    json_.String("Table", relation.Table());
    json_.String("ForeignTable", relation.ForeignTable());
    Each("fields", *relation.Fields(), &StructureWriter::WriteRelationField);
  }

  void WriteQueryDef(const dbmodel::QueryDef& querydef) {
    json_.String("Name", querydef.Name());
    Date("DateCreated", querydef.DateCreated());
    Date("LastUpdated", querydef.LastUpdated());
    Truth("Updatable", querydef.Updatable());
    Connect(querydef.Connect());
    json_.Number("ODBCTimeout", int32_t{querydef.ODBCTimeout()});
    json_.Number("RecordsAffected", querydef.RecordsAffected());
    Truth("ReturnsRecords", querydef.ReturnsRecords());
    json_.String("SQL", querydef.SQL());
    json_.Number("Type", int32_t{querydef.Type()});
  }

  const std::function<void(std::string_view)>* spill_;
  JsonText json_;
};

}  // namespace

JsonText StructureJson(const dbmodel::Database& database) {
  return StructureWriter().Write(database);
}

JsonText StructureJson(const dbmodel::Database& database,
                       const std::function<void(std::string_view)>& spill) {
  return StructureWriter(&spill).Write(database);
}

}  // namespace jetstruct::dump
