#include "full_walk.h"

namespace jetstruct::jet::testing {

WalkCounts FullWalk(const Database& db, WalkQueries queries) {
  static constexpr std::u16string_view kRelationshipColumns[] = {
      u"szRelationship", u"grbit", u"ccolumn", u"icolumn",
      u"szObject", u"szColumn", u"szReferencedObject", u"szReferencedColumn"};
  static constexpr std::u16string_view kQueryColumns[] = {
      u"ObjectId", u"Attribute", u"Order", u"Name1", u"Name2", u"Expression", u"Flag"};
  // The properties the report shows.
  static constexpr std::u16string_view kReportedProperties[] = {
      u"DefaultValue", u"Required", u"AllowZeroLength", u"ValidationRule", u"ValidationText",
      u"ODBCTimeout"};
  WalkCounts counts;
  std::vector<CatalogEntry> catalog = db.ReadCatalog();
  counts.catalog_entries = catalog.size();
  for (const CatalogEntry& entry : catalog) {
    // The report shows the database object (2), tables (1) and links (4,
    // 6) and queries (5); Access's own objects' properties it never reads.
    bool reported = entry.type == 1 || entry.type == 2 || entry.type == 4 || entry.type == 5 ||
                    entry.type == 6;
    if (reported) counts.property_sets += db.ReadProperties(entry.lv_prop, kReportedProperties).size();
    if (entry.type != 1) continue;
    ++counts.tables;
    TableDefinition table = db.ReadTableDefinition(entry.tdef_page());
    counts.columns += table.columns.size();
    counts.logical_indexes += table.logical_indexes.size();
    if (entry.name == u"MSysRelationships") {
      counts.relationship_rows += db.ReadRows(table, kRelationshipColumns).size();
    } else if (entry.name == u"MSysQueries" && queries == WalkQueries::kRead) {
      counts.query_rows += db.ReadRows(table, kQueryColumns).size();
    }
  }
  return counts;
}

}  // namespace jetstruct::jet::testing
