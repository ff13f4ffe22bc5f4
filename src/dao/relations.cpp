// Relations, one per relationship of MSysRelationships.
#include "dao/internal/key_field.h"
#include "dao/internal/opened_database.h"

namespace jetstruct::dao {
namespace {

class RelationField final : public KeyField {
 public:
  RelationField(dbmodel::Text name, dbmodel::Text foreign_name)
      : KeyField(std::move(name)), foreign_name_(std::move(foreign_name)) {}
  dbmodel::Text ForeignName() const override { return foreign_name_; }

 private:
  dbmodel::Text foreign_name_;
};

class JetRelation final : public dbmodel::Relation {
 public:
  JetRelation(SharedDatabase database, const RelationInfo& info)
      : database_(std::move(database)), info_(info) {}

  dbmodel::Text Name() const override { return info_.name; }
  dbmodel::Text Table() const override { return info_.table; }
  dbmodel::Text ForeignTable() const override { return info_.foreign_table; }
  int32_t Attributes() const override { return info_.attributes; }
  std::unique_ptr<dbmodel::Collection<dbmodel::Field>> Fields() const override {
    return std::make_unique<ListCollection<dbmodel::Field>>(
        static_cast<int32_t>(info_.fields.size()),
        [database = database_,
         &fields = info_.fields](int32_t i) -> std::unique_ptr<dbmodel::Field> {
          const RelationInfo::FieldPair& pair = fields[static_cast<size_t>(i)];
          return std::make_unique<RelationField>(pair.name, pair.foreign_name);
        });
  }

 private:
  SharedDatabase database_;
  const RelationInfo& info_;  // kept by the database, which database_ holds
};

}  // namespace

std::unique_ptr<dbmodel::Collection<dbmodel::Relation>> MakeRelations(
    const SharedDatabase& database) {
  const std::vector<RelationInfo>& relations = database->Relations();
  return std::make_unique<ListCollection<dbmodel::Relation>>(
      static_cast<int32_t>(relations.size()),
      [database, &relations](int32_t i) -> std::unique_ptr<dbmodel::Relation> {
        return std::make_unique<JetRelation>(database, relations[static_cast<size_t>(i)]);
      });
}

}  // namespace jetstruct::dao
