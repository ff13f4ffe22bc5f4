// An object model held in memory, filled by a test: plain data for every
// object, and an engine that "opens" it. Any one property of any object can
// be made to fail, to see where a failure ends the page.
#ifndef JETSTRUCT_TESTS_REPORT_MEMORY_MODEL_H_
#define JETSTRUCT_TESTS_REPORT_MEMORY_MODEL_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "dbmodel/model.h"

namespace jetstruct::report::testing {

using dbmodel::DateTime;
using dbmodel::kFalse;
using dbmodel::kTrue;
using dbmodel::Null;
using dbmodel::Text;
using dbmodel::Truth;
using dbmodel::Variant;

// What a failing read raises: a number and text of the engine's kind.
inline constexpr int32_t kModelFailureNumber = 3021;
inline const Text kModelFailureText = u"カレント レコードがありません。";

// 1997/03/05 9:07:00 and 1997/03/05 0:00:00 as OLE dates.
inline constexpr DateTime kCreated{35494.0 + 32820.0 / 86400.0};
inline constexpr DateTime kUpdated{35494.0};

struct FieldData {
  Text name;
  int16_t type = 4;
  int32_t size = 4;
  int32_t attributes = 0x21;
  int32_t collating_order = 1033;
  int16_t ordinal_position = 0;
  Text source_field;
  Text source_table;
  Truth allow_zero_length = kFalse;
  Truth data_updatable = kFalse;
  Variant default_value = Null{};
  Truth required = kFalse;
  Text validation_rule;
  Text validation_text;
  Text foreign_name;
  int32_t precision = 0;
  int32_t scale = 0;
  Text complex_type_table;
  // The property whose read raises the model failure ("" for none).
  std::string failing;
};

struct IndexData {
  Text name;
  Truth clustered = kFalse;
  Truth foreign = kFalse;
  Truth ignore_nulls = kFalse;
  Truth primary = kFalse;
  Truth unique = kFalse;
  Truth required = kFalse;
  int32_t distinct_count = 0;
  std::vector<FieldData> fields;
  std::string failing;
};

struct TableDefData {
  Text name;
  DateTime date_created = kCreated;
  DateTime last_updated = kUpdated;
  Truth updatable = kTrue;
  Text conflict_table;
  Text connect;
  int32_t record_count = 0;
  Text source_table_name;
  Text validation_rule;
  Text validation_text;
  int32_t attributes = 0;
  std::vector<FieldData> fields;
  std::vector<IndexData> indexes;
  std::string failing;
};

struct RelationData {
  Text name;
  int32_t attributes = 0;
  Text table;
  Text foreign_table;
  std::vector<FieldData> fields;
  std::string failing;
};

struct QueryDefData {
  Text name;
  DateTime date_created = kCreated;
  DateTime last_updated = kUpdated;
  Truth updatable = kTrue;
  Text connect;
  int16_t odbc_timeout = 60;
  int32_t records_affected = 0;
  Truth returns_records = kTrue;
  Text sql;
  int16_t type = 0;
  std::string failing;
};

struct DatabaseData {
  Text name = u"C:\\db\\sales.mdb";
  Text connect;
  Truth transactions = kTrue;
  Truth updatable = kTrue;
  int32_t collating_order = 1041;
  int16_t query_timeout = 60;
  int32_t records_affected = 0;
  Text version = u"3.0";
  std::vector<TableDefData> tabledefs;
  std::vector<RelationData> relations;
  std::vector<QueryDefData> querydefs;
  std::string failing;
};

// The engine: one workspace whose OpenDatabase gives `database`, or raises
// `open_failure` when one is set. It records the name it was given and how
// many of its workspace objects were still alive when the report first
// read a property of the database.
class MemoryEngine : public dbmodel::Engine {
 public:
  explicit MemoryEngine(DatabaseData database) : database_(std::move(database)) {}

  std::unique_ptr<dbmodel::Collection<dbmodel::Workspace>> Workspaces() override;

  std::optional<base::Failure> open_failure;
  std::optional<Text> opened_name;
  int live_workspace_objects = 0;
  std::optional<int> live_at_first_read;
  const DatabaseData& database() const { return database_; }

 private:
  DatabaseData database_;
};

}  // namespace jetstruct::report::testing

#endif  // JETSTRUCT_TESTS_REPORT_MEMORY_MODEL_H_
