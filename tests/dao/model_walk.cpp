#include "model_walk.h"

namespace jetstruct::dao::testing_support {
namespace {

template <typename... Values>
long Count(const Values&...) {
  return sizeof...(Values);
}

long WalkTable(const dbmodel::TableDef& table) {
  const int32_t attributes = table.Attributes();
  long values = 1 + Count(table.Name(), table.DateCreated(), table.LastUpdated(), table.Updatable(),
                          table.ConflictTable(), table.Connect(), table.RecordCount(),
                          table.SourceTableName(), table.ValidationRule(), table.ValidationText());
  if (attributes & static_cast<int32_t>(0x80000002u)) return values;
  auto fields = table.Fields();
  for (int32_t i = 0; i < fields->Count(); ++i) {
    auto f = fields->Item(i);
    values += Count(f->Name(), f->Type(), f->Size(), f->Attributes(), f->CollatingOrder(),
                    f->OrdinalPosition(), f->SourceField(), f->SourceTable(), f->AllowZeroLength(),
                    f->DataUpdatable(), f->DefaultValue(), f->Required(), f->ValidationRule(),
                    f->ValidationText());
  }
  auto indexes = table.Indexes();
  for (int32_t i = 0; i < indexes->Count(); ++i) {
    auto index = indexes->Item(i);
    values += Count(index->Name(), index->Clustered(), index->Foreign(), index->IgnoreNulls(),
                    index->Primary(), index->Unique(), index->Required(), index->DistinctCount());
    auto keys = index->Fields();
    for (int32_t k = 0; k < keys->Count(); ++k) values += Count(keys->Item(k)->Name());
  }
  return values;
}

}  // namespace

long WalkEverything(const dbmodel::Database& database) {
  long values = Count(database.Name(), database.Connect(), database.Transactions(),
                      database.Updatable(), database.CollatingOrder(), database.QueryTimeout(),
                      database.RecordsAffected(), database.Version());
  auto tables = database.TableDefs();
  for (int32_t i = 0; i < tables->Count(); ++i) values += WalkTable(*tables->Item(i));
  auto relations = database.Relations();
  for (int32_t i = 0; i < relations->Count(); ++i) {
    auto relation = relations->Item(i);
    values += Count(relation->Name(), relation->Attributes(), relation->Table(),
                    relation->ForeignTable());
    auto fields = relation->Fields();
    for (int32_t k = 0; k < fields->Count(); ++k) {
      auto field = fields->Item(k);
      values += Count(field->Name(), field->ForeignName());
    }
  }
  auto queries = database.QueryDefs();
  for (int32_t i = 0; i < queries->Count(); ++i) {
    auto q = queries->Item(i);
    values +=
        Count(q->Name(), q->DateCreated(), q->LastUpdated(), q->Updatable(), q->Connect(),
              q->ODBCTimeout(), q->RecordsAffected(), q->ReturnsRecords(), q->SQL(), q->Type());
  }
  return values;
}

}  // namespace jetstruct::dao::testing_support
