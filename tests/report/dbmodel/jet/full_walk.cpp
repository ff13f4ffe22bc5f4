#include "full_walk.h"

namespace jetstruct::jet::testing {

WalkCounts FullWalk(const Database& db) {
  static constexpr std::u16string_view kRelationshipColumns[] = {
      u"szRelationship", u"grbit", u"ccolumn", u"icolumn",
      u"szObject", u"szColumn", u"szReferencedObject", u"szReferencedColumn"};
  static constexpr std::u16string_view kQueryColumns[] = {
      u"ObjectId", u"Attribute", u"Order", u"Name1", u"Name2", u"Expression", u"Flag"};
  WalkCounts counts;
  std::vector<CatalogEntry> catalog = db.ReadCatalog();
  counts.catalog_entries = catalog.size();
  for (const CatalogEntry& entry : catalog) {
    counts.property_sets += db.ReadProperties(entry.lv_prop).size();
    if (entry.type != 1) continue;
    ++counts.tables;
    TableDefinition table = db.ReadTableDefinition(entry.tdef_page());
    counts.columns += table.columns.size();
    counts.logical_indexes += table.logical_indexes.size();
    if (entry.name == u"MSysRelationships") {
      counts.relationship_rows += db.ReadRows(table, kRelationshipColumns).size();
    } else if (entry.name == u"MSysQueries") {
      counts.query_rows += db.ReadRows(table, kQueryColumns).size();
    }
  }
  return counts;
}

}  // namespace jetstruct::jet::testing
