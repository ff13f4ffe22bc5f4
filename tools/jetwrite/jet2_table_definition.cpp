// The plan of each Jet 1/2 table: the places of its columns in a row and
// their handles, its indexes, and the relationships as indexes.
#include <algorithm>

#include "jetwrite/internal/jet2_writer.h"

namespace jetstruct::jetwrite {
namespace {

// A column's handle (MSysColumns.Hcolumn, and each key of Rgkeyd):
//   0  2  id: a fixed column kFixedColumnId + its offset in the fixed data,
//         a variable one kVariableColumnId - its slot
//   2  1  signed: the fixed column's ordinal, or -(slot + 1)
//   3  1  size: the fixed type's, a Text or Binary column's; 255 for Memo, OLE
constexpr uint16_t kFixedColumnId = 2005;
constexpr uint16_t kVariableColumnId = 2000;
constexpr uint8_t kLongValueSize = 255;

uint32_t Handle(uint16_t id, int8_t ordinal, uint8_t size) {
  return id | static_cast<uint32_t>(static_cast<uint8_t>(ordinal)) << 16 |
         static_cast<uint32_t>(size) << 24;
}

}  // namespace

void Jet2Writer::CheckDescription() const {
  if (!db_.password.empty()) Reject(u"a Jet 1/2 file has no database password");
  if (db_.page_key != 0 && !db_.encrypted) Reject(u"a database key belongs to an encrypted file");
  auto check_properties = [&](const std::vector<Property>& properties) {
    if (access2_) return;
    for (const Property& property : properties) {
      if (property.name != u"Required") Reject(u"Access 1.x files keep no properties: " + property.name);
    }
  };
  check_properties(db_.properties);
  for (const Table& table : db_.tables) {
    check_properties(table.properties);
    for (const Column& column : table.columns) check_properties(column.properties);
  }
  for (const LinkedTable& link : db_.linked_tables) check_properties(link.properties);
  for (const Query& query : db_.queries) check_properties(query.properties);
}

// Fixed columns take their places in the fixed data in the order of their
// numbers, variable ones their slots; the handle follows from the place.
void Jet2Writer::PlanTable(Jet2TablePlan& plan) const {
  const Table& table = *plan.table;
  if (table.columns.empty() || table.columns.size() > 255) {
    Reject(u"a table needs 1 to 255 columns: " + table.name);
  }
  std::vector<size_t> order(table.columns.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  CheckColumnNumbers(table);
  if (!table.column_numbers.empty()) {
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return table.column_numbers[a] < table.column_numbers[b]; });
  }
  plan.columns.resize(table.columns.size());
  for (size_t position : order) {
    const Column& column = table.columns[position];
    // Jet 1/2 lists its columns in MSysColumns, whose rows a deletion removes.
    if (column.deleted) Reject(u"no deleted columns in Jet 1/2: " + column.name);
    if (column.type == ColumnType::kGuid || column.type == ColumnType::kDecimal) {
      Reject(u"Jet 1/2 has no Replication ID or Decimal columns: " + column.name);
    }
    if (column.fixed || column.compressed || column.hyperlink) {
      Reject(u"Jet 1/2 has no fixed, compressed or hyperlink columns: " + column.name);
    }
    if (column.autoincrement && column.type != ColumnType::kLong) {
      Reject(u"only Long columns count by themselves: " + column.name);
    }
    Jet2ColumnPlan& entry = plan.columns[position];
    entry.type = column.type;
    entry.fixed = IsFixedLengthType(static_cast<uint8_t>(column.type));
    entry.required = std::any_of(column.properties.begin(), column.properties.end(),
                                 [](const Property& property) {
                                   return property.name == u"Required" &&
                                          property.value == Value{true};
                                 });
    if (entry.fixed) {
      entry.slot = static_cast<uint8_t>(plan.fixed_count++);
      entry.offset = static_cast<uint16_t>(kRowHead + plan.fixed_bytes);
      // A Yes/No value is its bit in the null mask alone.
      entry.size = column.type == ColumnType::kBoolean ? 0 : static_cast<uint8_t>(FixedTypeSize(column.type));
      plan.fixed_bytes += entry.size;
      entry.handle = Handle(static_cast<uint16_t>(kFixedColumnId + entry.offset - kRowHead),
                            static_cast<int8_t>(entry.slot), entry.size);
    } else {
      if (column.type == ColumnType::kText || column.type == ColumnType::kBinary) {
        if (column.size == 0 || column.size > 255) {
          Reject(u"Text and Binary sizes are 1 to 255: " + column.name);
        }
        entry.size = static_cast<uint8_t>(column.size);
      } else {
        entry.size = kLongValueSize;
      }
      entry.slot = static_cast<uint8_t>(plan.variable_count++);
      entry.handle = Handle(static_cast<uint16_t>(kVariableColumnId - entry.slot),
                            static_cast<int8_t>(-1 - entry.slot), entry.size);
    }
  }
  PlanIndexes(plan);
}

void Jet2Writer::PlanIndexes(Jet2TablePlan& plan) const {
  for (const Index& index : plan.table->indexes) {
    if (index.columns.empty() || index.columns.size() > jet::kMaxIndexKeys) {
      Reject(u"an index needs 1 to 10 columns: " + index.name);
    }
    Jet2IndexPlan entry;
    entry.index = &index;
    entry.name = index.name;
    for (const IndexColumn& column : index.columns) {
      entry.keys.push_back({plan.Position(column.name), column.descending});
    }
    plan.indexes.push_back(std::move(entry));
  }
}

// A relationship is an index of the referencing table that refers to the
// referenced table's index on exactly the referenced columns.
void Jet2Writer::PlanRelationships() {
  auto find = [&](const std::u16string& name) -> Jet2TablePlan& {
    for (Jet2TablePlan& plan : plans_) {
      if (!plan.jet_table && plan.table->name == name) return plan;
    }
    Reject(u"a relationship names an unknown table: " + name);
  };
  for (const Relationship& relationship : db_.relationships) {
    Jet2TablePlan& primary = find(relationship.table);
    Jet2TablePlan& foreign = find(relationship.foreign_table);
    if (relationship.columns.empty() || relationship.columns.size() > jet::kMaxIndexKeys) {
      Reject(u"a relationship joins 1 to 10 columns: " + relationship.name);
    }
    Jet2IndexPlan entry;
    entry.name = relationship.name;
    entry.relationship = &relationship;
    entry.referenced = &primary;
    for (const auto& [primary_column, foreign_column] : relationship.columns) {
      entry.keys.push_back({foreign.Position(foreign_column), false});
      entry.referenced_keys.push_back(primary.Position(primary_column));
    }
    auto same_keys = [&](const Jet2IndexPlan& index) {
      if (index.keys.size() != entry.referenced_keys.size()) return false;
      for (size_t k = 0; k < index.keys.size(); ++k) {
        if (index.keys[k].first != entry.referenced_keys[k]) return false;
      }
      return true;
    };
    const auto referenced = std::find_if(primary.indexes.begin(), primary.indexes.end(), same_keys);
    if (referenced == primary.indexes.end()) {
      Reject(u"a Jet 1/2 relationship needs an index of its referenced columns: " +
             relationship.name);
    }
    entry.referenced_index = static_cast<uint16_t>(referenced - primary.indexes.begin());
    foreign.indexes.push_back(std::move(entry));
  }
}

}  // namespace jetstruct::jetwrite
