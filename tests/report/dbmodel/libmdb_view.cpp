#include "libmdb_view.h"

#include <mdbtools.h>

#include <cstdlib>
#include <memory>

namespace jetstruct::dbmodel::testing_support {
namespace {

constexpr const char* kReportedProperties[] = {"DefaultValue", "Required", "AllowZeroLength",
                                               "ValidationRule", "ValidationText"};

struct HandleCloser {
  void operator()(MdbHandle* handle) const { mdb_close(handle); }
};
struct TableFreer {
  void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};

void ReadDefinition(MdbCatalogEntry* entry, LibmdbTable& table) {
  std::unique_ptr<MdbTableDef, TableFreer> definition(mdb_read_table(entry));
  if (!definition) return;
  table.rows = definition->num_rows;
  mdb_read_columns(definition.get());
  mdb_read_indices(definition.get());
  for (unsigned i = 0; i < definition->num_cols; ++i) {
    auto* column = static_cast<MdbColumn*>(g_ptr_array_index(definition->columns, i));
    LibmdbColumn& added = table.columns.emplace_back();
    added.name = column->name;
    added.type = column->col_type;
    added.size = column->col_size;
    for (const char* key : kReportedProperties) {
      if (const char* value = mdb_col_get_prop(column, key)) added.properties[key] = value;
    }
  }
  for (unsigned i = 0; i < definition->num_idxs; ++i) {
    auto* index = static_cast<MdbIndex*>(g_ptr_array_index(definition->indices, i));
    table.index_names.push_back(index->name);
  }
  for (const char* key : kReportedProperties) {
    if (const char* value = mdb_table_get_prop(definition.get(), key)) {
      table.properties[key] = value;
    }
  }
}

void ReadRelationships(MdbHandle* mdb, LibmdbView& view) {
  std::unique_ptr<MdbTableDef, TableFreer> table(
      mdb_read_table_by_name(mdb, const_cast<gchar*>("MSysRelationships"), MDB_TABLE));
  if (!table) return;
  mdb_read_columns(table.get());
  mdb_rewind_table(table.get());
  static const char* kColumns[] = {"szRelationship", "szObject", "szColumn",
                                   "szReferencedObject", "szReferencedColumn", "grbit",
                                   "icolumn"};
  constexpr int kCount = 7;
  std::vector<std::string> buffers(kCount, std::string(MDB_BIND_SIZE, '\0'));
  std::vector<int> lengths(kCount);
  for (int i = 0; i < kCount; ++i) {
    mdb_bind_column_by_name(table.get(), const_cast<gchar*>(kColumns[i]), buffers[i].data(),
                            &lengths[i]);
  }
  while (mdb_fetch_row(table.get())) {
    auto text = [&](int i) { return std::string(buffers[i].data(), lengths[i]); };
    view.relationships.push_back({text(0), text(1), text(2), text(3), text(4),
                                  std::atoi(text(5).c_str()), std::atoi(text(6).c_str())});
  }
}

}  // namespace

std::optional<LibmdbView> ReadWithLibmdb(const std::string& path) {
  std::unique_ptr<MdbHandle, HandleCloser> mdb(mdb_open(path.c_str(), MDB_NOFLAGS));
  if (!mdb || !mdb_read_catalog(mdb.get(), MDB_ANY)) return std::nullopt;
  LibmdbView view;
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    switch (entry->object_type) {
      case MDB_TABLE:
      case MDB_SYSTEM_TABLE:  // libmdb's name for Type 4, an ODBC link
      case MDB_LINKED_TABLE: {
        LibmdbTable& table = view.tables.emplace_back();
        table.name = entry->object_name;
        table.type = entry->object_type;
        table.flags = entry->flags;
        if (entry->object_type == MDB_TABLE) ReadDefinition(entry, table);
        break;
      }
      case MDB_QUERY:
        view.queries.emplace_back(entry->object_name, entry->flags);
        break;
      default:
        break;
    }
  }
  ReadRelationships(mdb.get(), view);
  return view;
}

}  // namespace jetstruct::dbmodel::testing_support
