// The engine, its default workspace and the open Database.
#include "dao/engine.h"

#include <memory>

#include "dao/dao_values.h"
#include "dao/internal/opened_database.h"
#include "dao/internal/row_values.h"
#include "dbmodel/model.h"

namespace jetstruct::dao {
namespace {

class JetDatabase final : public dbmodel::Database {
 public:
  explicit JetDatabase(SharedDatabase database) : database_(std::move(database)) {}

  dbmodel::Text Name() const override { return database_->name(); }
  dbmodel::Text Connect() const override { return {}; }
  dbmodel::Text Version() const override {
    return VersionText(database_->file().header().version_byte);
  }
  dbmodel::Truth Transactions() const override { return dbmodel::kTrue; }
  dbmodel::Truth Updatable() const override { return ToTruth(database_->updatable()); }
  int16_t QueryTimeout() const override { return 60; }
  int32_t CollatingOrder() const override { return database_->file().header().sort_order; }
  int32_t RecordsAffected() const override { return 0; }
  std::unique_ptr<dbmodel::Collection<dbmodel::TableDef>> TableDefs() const override {
    return MakeTableDefs(database_);
  }
  std::unique_ptr<dbmodel::Collection<dbmodel::Relation>> Relations() const override {
    return MakeRelations(database_);
  }
  std::unique_ptr<dbmodel::Collection<dbmodel::QueryDef>> QueryDefs() const override {
    return MakeQueryDefs(database_);
  }

 private:
  SharedDatabase database_;
};

class DefaultWorkspace final : public dbmodel::Workspace {
 public:
  std::unique_ptr<dbmodel::Database> OpenDatabase(const dbmodel::Text& name) override {
    // Opened before anything is allocated for it: a failed open, the common
    // failure of a request, then has nothing here to release on its way to
    // the trap.
    OpenedDatabase opened(name);
    return std::make_unique<JetDatabase>(std::make_shared<const OpenedDatabase>(std::move(opened)));
  }
};

class Workspaces final : public dbmodel::Collection<dbmodel::Workspace> {
 public:
  int32_t Count() const override { return 1; }
  std::unique_ptr<dbmodel::Workspace> Item(int32_t index) const override {
    if (index != 0) base::Raise(base::FailureKind::kItemNotFound);
    return std::make_unique<DefaultWorkspace>();
  }
};

class JetEngine final : public dbmodel::Engine {
 public:
  std::unique_ptr<dbmodel::Collection<dbmodel::Workspace>> Workspaces() override {
    return std::make_unique<class Workspaces>();
  }
};

}  // namespace

dbmodel::Engine& DBEngine() {
  static JetEngine engine;
  return engine;
}

}  // namespace jetstruct::dao
