// Opens a database through the object model and reads every collection and
// every property the report reads, the way the report walks them. Run under
// callgrind beside `mdb-schema` on the same file:
//   valgrind --tool=callgrind model_walk FILE
// Prints a count of the values read, so the walk cannot be left out.
#include <cstdio>
#include <string>
#include <variant>

#include "platform/failure.h"
#include "report/dbmodel/model.h"

namespace {

using namespace jetstruct::dbmodel;

struct Tally {
  long values = 0;
  unsigned long checksum = 0;
  void Add(const Text& text) { ++values; checksum += text.size(); }
  void Add(long number) { ++values; checksum += static_cast<unsigned long>(number); }
  void Add(const DateTime& date) { ++values; checksum += static_cast<unsigned long>(date.days); }
  void Add(const Variant& value) {
    ++values;
    if (const Text* text = std::get_if<Text>(&value)) checksum += text->size();
  }
};

void WalkField(const Field& field, Tally& tally) {
  tally.Add(field.Name());
  tally.Add(field.Type());
  tally.Add(field.Size());
  tally.Add(field.Attributes());
  tally.Add(field.CollatingOrder());
  tally.Add(field.OrdinalPosition());
  tally.Add(field.SourceField());
  tally.Add(field.SourceTable());
  tally.Add(field.AllowZeroLength());
  tally.Add(field.DataUpdatable());
  tally.Add(field.DefaultValue());
  tally.Add(field.Required());
  tally.Add(field.ValidationRule());
  tally.Add(field.ValidationText());
}

void WalkTable(const TableDef& table, Tally& tally) {
  tally.Add(table.Name());
  tally.Add(table.DateCreated());
  tally.Add(table.LastUpdated());
  tally.Add(table.Updatable());
  tally.Add(table.ConflictTable());
  tally.Add(table.Connect());
  tally.Add(table.RecordCount());
  tally.Add(table.SourceTableName());
  tally.Add(table.ValidationRule());
  tally.Add(table.ValidationText());
  const int32_t attributes = table.Attributes();
  tally.Add(attributes);
  if (attributes & static_cast<int32_t>(0x80000002u)) return;
  auto fields = table.Fields();
  for (int32_t i = 0; i < fields->Count(); ++i) WalkField(*fields->Item(i), tally);
  auto indexes = table.Indexes();
  for (int32_t i = 0; i < indexes->Count(); ++i) {
    auto index = indexes->Item(i);
    tally.Add(index->Name());
    tally.Add(index->Clustered());
    tally.Add(index->Foreign());
    tally.Add(index->IgnoreNulls());
    tally.Add(index->Primary());
    tally.Add(index->Unique());
    tally.Add(index->Required());
    tally.Add(index->DistinctCount());
    auto key_fields = index->Fields();
    for (int32_t k = 0; k < key_fields->Count(); ++k) tally.Add(key_fields->Item(k)->Name());
  }
}

void Walk(const Database& database, Tally& tally) {
  tally.Add(database.Name());
  tally.Add(database.Connect());
  tally.Add(database.Transactions());
  tally.Add(database.Updatable());
  tally.Add(database.CollatingOrder());
  tally.Add(database.QueryTimeout());
  tally.Add(database.RecordsAffected());
  tally.Add(database.Version());
  auto tables = database.TableDefs();
  for (int32_t i = 0; i < tables->Count(); ++i) WalkTable(*tables->Item(i), tally);
  auto relations = database.Relations();
  for (int32_t i = 0; i < relations->Count(); ++i) {
    auto relation = relations->Item(i);
    tally.Add(relation->Name());
    tally.Add(relation->Attributes());
    tally.Add(relation->Table());
    tally.Add(relation->ForeignTable());
    auto fields = relation->Fields();
    for (int32_t k = 0; k < fields->Count(); ++k) {
      auto field = fields->Item(k);
      tally.Add(field->Name());
      tally.Add(field->ForeignName());
    }
  }
  auto queries = database.QueryDefs();
  for (int32_t i = 0; i < queries->Count(); ++i) {
    auto query = queries->Item(i);
    tally.Add(query->Name());
    tally.Add(query->DateCreated());
    tally.Add(query->LastUpdated());
    tally.Add(query->Updatable());
    tally.Add(query->Connect());
    tally.Add(query->ODBCTimeout());
    tally.Add(query->RecordsAffected());
    tally.Add(query->ReturnsRecords());
    tally.Add(query->SQL());
    tally.Add(query->Type());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DATABASE\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  Text name(path.begin(), path.end());  // ASCII paths only
  try {
    auto workspace = DBEngine().Workspaces()->Item(0);
    auto database = workspace->OpenDatabase(name);
    workspace.reset();
    Tally tally;
    Walk(*database, tally);
    std::printf("%ld values, checksum %lu\n", tally.values, tally.checksum);
  } catch (const jetstruct::Failure& failure) {
    std::fprintf(stderr, "failure %d\n", failure.number());
    return 1;
  }
  return 0;
}
