// QueryDefs: every stored query of the catalog, with its SQL text rebuilt
// from MSysQueries.
#include "dao/dao_values.h"
#include "dao/internal/opened_database.h"
#include "dao/internal/row_values.h"

namespace jetstruct::dao {
namespace {

constexpr int16_t kDefaultOdbcTimeout = 60;
constexpr std::u16string_view kOdbcTimeout = u"ODBCTimeout";

class JetQueryDef final : public dbmodel::QueryDef {
 public:
  JetQueryDef(SharedDatabase database, size_t query)
      : database_(std::move(database)), query_(query) {}

  dbmodel::Text Name() const override { return entry().name; }
  dbmodel::Text Connect() const override { return database_->Query(query_).connect; }
  dbmodel::Text SQL() const override { return database_->Query(query_).sql; }
  dbmodel::Truth Updatable() const override { return ToTruth(database_->updatable()); }
  dbmodel::Truth ReturnsRecords() const override {
    const StoredQuery& stored = database_->Query(query_);
    return ToTruth(QueryReturnsRecords(stored.type, stored.returns_records));
  }
  int16_t ODBCTimeout() const override {
    for (const jet::PropertySet& set : database_->QueryProperties(query_)) {
      if (set.kind != jet::kPropertiesOfObject) continue;
      for (const jet::Property& property : set.properties) {
        if (property.name == kOdbcTimeout) {
          return static_cast<int16_t>(IntegerValue(property.value));
        }
      }
    }
    return kDefaultOdbcTimeout;
  }
  int16_t Type() const override { return database_->Query(query_).type; }
  int32_t RecordsAffected() const override { return 0; }
  dbmodel::DateTime DateCreated() const override { return CatalogDate(entry().date_create); }
  dbmodel::DateTime LastUpdated() const override { return CatalogDate(entry().date_update); }

 private:
  const jet::CatalogEntry& entry() const { return database_->queries()[query_]; }

  SharedDatabase database_;
  size_t query_;
};

}  // namespace

std::unique_ptr<dbmodel::Collection<dbmodel::QueryDef>> MakeQueryDefs(
    const SharedDatabase& database) {
  const int32_t count = static_cast<int32_t>(database->queries().size());
  return std::make_unique<ListCollection<dbmodel::QueryDef>>(
      count, [database](int32_t i) -> std::unique_ptr<dbmodel::QueryDef> {
        return std::make_unique<JetQueryDef>(database, static_cast<size_t>(i));
      });
}

}  // namespace jetstruct::dao
