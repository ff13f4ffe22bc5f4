// Writes the committed seed images of the fuzz corpus: small Jet 3 and Jet 4
// databases built in memory with the writer's page layer, and Access 1.0 and
// 2.0 files written from a description, so that the corpus owes nothing to
// third-party files. Run once: make_jet_seeds fuzz/corpus/fuzz_jet_database.
#include <fstream>
#include <string>

#include "jetwrite/image.h"
#include "jetwrite/writer.h"

namespace jw = jetstruct::jetwrite;

namespace {

std::string Text(bool jet3, std::u16string_view text) {
  if (!jet3) return jw::Ucs2(text);
  return std::string(text.begin(), text.end());
}

std::string Image(bool jet3, uint32_t page_key) {
  jw::HeaderFields header;
  header.format = jet3 ? jw::Format::kJet3 : jw::Format::kJet4;
  header.version = jet3 ? 0 : 1;
  header.page_key = page_key;
  jw::Image image(header);
  uint32_t catalog = image.AddTable(jw::CatalogLayout(header.format));
  jw::TableLayout relationships;
  relationships.columns = {{u"szRelationship", 0x0A, 255}, {u"grbit", 0x04, 4},
                           {u"ccolumn", 0x04, 4},        {u"icolumn", 0x04, 4},
                           {u"szObject", 0x0A, 255},      {u"szColumn", 0x0A, 255},
                           {u"szReferencedObject", 0x0A, 255},
                           {u"szReferencedColumn", 0x0A, 255}};
  relationships.indexes = {{u"szObject", {{4, true}}, 0, 0, 0, 0}};
  uint32_t rel = image.AddTable(relationships);
  image.AddRows(rel, {{Text(jet3, u"AB"), int64_t{4096}, int64_t{1}, int64_t{0}, Text(jet3, u"B"),
                       Text(jet3, u"aid"), Text(jet3, u"A"), Text(jet3, u"id")}});
  // A property block: a names chunk ("Caption") and the object's set.
  std::string props = jet3 ? std::string("KKD\0", 4) : std::string("MR2\0", 4);
  std::string name = Text(jet3, u"Caption");
  std::string value = Text(jet3, u"T");
  std::string names = std::string(1, static_cast<char>(name.size())) + '\0' + name;
  std::string entry = std::string(1, static_cast<char>(8 + value.size())) +
                      std::string("\0\0\x0A\0\0", 5) + static_cast<char>(value.size()) + '\0' + value;
  std::string set = std::string("\x06\0\0\0\0\0", 6) + entry;
  props += std::string(1, static_cast<char>(6 + names.size())) + std::string("\0\0\0\x80\0", 5) + names;
  props += std::string(1, static_cast<char>(6 + set.size())) + std::string("\0\0\0\0\0", 5) + set;
  image.AddRows(catalog,
                {{int64_t{rel}, int64_t{0x0F000001}, Text(jet3, u"MSysRelationships"), int64_t{1},
                  38000.5, 38000.5, int64_t{INT32_MIN}, jw::NullCell{}, jw::NullCell{},
                  jw::NullCell{}, jw::LongValueCell{props, jw::LongValueKind::kInRow}},
                 {int64_t{-2147483640}, int64_t{0x0F000001}, Text(jet3, u"Query1"), int64_t{5},
                  38000.5, 38000.5, int64_t{0}, jw::NullCell{},
                  jw::LongValueCell{Text(jet3, std::u16string(600, u'q')), jw::LongValueKind::kChain,
                                    3},
                  jw::NullCell{}, jw::LongValueCell{props, jw::LongValueKind::kOneRow}}},
                {false, false}, {false, true});
  return image.Bytes();
}

// An Access 1.0 / 2.0 file with what its decoders meet: a moved row, a row
// past 256 bytes, memo values in the row and in the long-value store (one
// piece and a chain), a descending key, a foreign key and a query.
std::string Jet2File(jw::Format format) {
  jw::Database db;
  db.format = format;
  jw::Table customers;
  customers.name = u"Customers";
  jw::Column id = jw::MakeColumn(u"ID", jw::ColumnType::kLong);
  id.autoincrement = true;
  customers.columns = {id, jw::MakeColumn(u"Name", jw::ColumnType::kText, 255),
                       jw::MakeColumn(u"Note", jw::ColumnType::kMemo),
                       jw::MakeColumn(u"Active", jw::ColumnType::kBoolean)};
  jw::Index by_name;
  by_name.name = u"ByName";
  by_name.columns = {{u"Name", true}};
  customers.indexes = {jw::PrimaryKeyIndex({u"ID"}), by_name};
  customers.rows = {{int64_t{1}, std::u16string(u"Ann"), std::u16string(u"in the row"), true},
                    {int64_t{2}, std::u16string(250, u'b'), std::u16string(300, u'n'), false},
                    {int64_t{3}, std::monostate{}, std::u16string(2500, u'c'), std::monostate{}}};
  customers.moved_rows = {1};
  jw::Table orders;
  orders.name = u"Orders";
  orders.columns = {jw::MakeColumn(u"No", jw::ColumnType::kLong),
                    jw::MakeColumn(u"Customer", jw::ColumnType::kLong)};
  orders.indexes = {jw::PrimaryKeyIndex({u"No"})};
  orders.rows = {{int64_t{10}, int64_t{1}}};
  db.tables = {customers, orders};
  db.relationships = {{u"CustomersOrders", u"Customers", u"Orders", {{u"ID", u"Customer"}}}};
  jw::Query query;
  query.name = u"Active";
  query.tables = {jw::QueryTable{.name = u"Customers", .alias = {}, .select = {}}};
  query.columns = {jw::QueryColumn{.expression = u"Name", .alias = {}, .target = {}}};
  query.where = u"Active";
  db.queries = {query};
  return jw::WriteDatabase(db);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  std::ofstream(folder + "/jet3.mdb", std::ios::binary) << Image(true, 0);
  std::ofstream(folder + "/jet4.mdb", std::ios::binary) << Image(false, 0);
  std::ofstream(folder + "/jet4-encrypted.mdb", std::ios::binary) << Image(false, 0x5A5A1234);
  std::ofstream(folder + "/access10.mdb", std::ios::binary) << Jet2File(jw::Format::kJet10);
  std::ofstream(folder + "/access20.mdb", std::ios::binary) << Jet2File(jw::Format::kJet20);
  return 0;
}
