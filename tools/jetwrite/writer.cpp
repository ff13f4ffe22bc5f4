// The whole of a file written from its description: the tables planned,
// their definitions, rows and usage maps placed, and the file's bytes.
#include "jetwrite/writer.h"

#include <fstream>

#include "jetwrite/internal/bytes.h"
#include "jetwrite/internal/writer_state.h"

namespace jetstruct::jetwrite {
namespace {

// A database password has at most this many characters.
constexpr size_t kMaxPasswordLength = 20;

HeaderFields HeaderOf(const Database& database, const TextCodec& codec) {
  if (database.password.size() > kMaxPasswordLength) {
    Reject(u"a database password has at most 20 characters");
  }
  if (database.encrypted) Reject(u"Jet 3/4 pages are encrypted by a non-zero page key");
  if (database.format == Format::kAce12 && database.page_key != 0) {
    Reject(u"ACE files are encrypted only under a password, never by a page key");
  }
  HeaderFields header;
  header.format = database.format;
  if (database.format == Format::kAce12) header.signature = jet::kAceSignature;
  header.version = database.format == Format::kJet3 ? 0 : database.format == Format::kJet4 ? 1 : 2;
  header.code_page = database.code_page;
  header.sort_order = database.sort_order;
  header.page_key = database.page_key;
  header.creation_date = database.creation_date;
  header.password = codec.Encode(database.password);
  return header;
}

// Index leaf page (type 0x04): 0x04, 0x01, free space, the owner's first
// definition page, then the previous, next and tail leaf pages, all 0.
constexpr uint8_t kIndexLeafPage = 0x04;

}  // namespace

Writer::Writer(const Database& database)
    : db_(database),
      layout_(LayoutOf(database.format)),
      codec_(database.format, database.code_page),
      image_(HeaderOf(database, codec_)) {}

TablePlan* Writer::FindTable(std::u16string_view name) {
  auto found = plan_by_name_.find(std::u16string(name));
  return found == plan_by_name_.end() ? nullptr : &plans_[found->second];
}

void ObjectNames::Claim(const std::u16string& name) {
  if (name.empty() || name.size() > 64) Reject(u"a name has 1 to 64 characters: " + name);
  std::u16string folded;
  for (char16_t c : name) folded.push_back(c >= u'a' && c <= u'z' ? c - 32 : c);
  if (!folded_.insert(folded).second) Reject(u"two objects are named " + name);
}

// Names are unique among tables, links and queries (Jet keeps them under
// one parent); relationships have names of their own.
void Writer::PlanTables() {
  BuildSystemTables();
  ObjectNames names;
  for (const Table& table : system_tables_) plans_.push_back(TablePlan{&table, true});
  for (const Table& table : db_.tables) {
    if (table.name.rfind(u"MSys", 0) == 0 && !table.system) {
      Reject(u"MSys names belong to system tables: " + table.name);
    }
    plans_.push_back(TablePlan{&table, false});
  }
  for (size_t i = 0; i < plans_.size(); ++i) {
    names.Claim(plans_[i].table->name);
    plan_by_name_.emplace(plans_[i].table->name, i);
    PlanColumns(plans_[i]);
    PlanIndexes(plans_[i]);
  }
  for (const LinkedTable& link : db_.linked_tables) names.Claim(link.name);
  for (const Query& query : db_.queries) names.Claim(query.name);
  ObjectNames relationship_names;
  for (const Relationship& relationship : db_.relationships) relationship_names.Claim(relationship.name);
  PlanRelationships();
}

// Per table its usage map (the data pages) and free-space map (none), per
// real index an empty leaf page and its map.
void Writer::AddIndexPagesAndMaps() {
  RowPages& maps = image_.usage_maps();
  const size_t bitmap = layout_.usage_bitmap;
  for (TablePlan& plan : plans_) {
    plan.usage_map = maps.Add(UsageMap(plan.data_pages, bitmap));
    plan.free_map = maps.Add(UsageMap({}, bitmap));
    for (RealIndexPlan& real : plan.real_indexes) {
      real.leaf_page = image_.pages().Allocate();
      std::string& leaf = image_.page(real.leaf_page);
      leaf[0] = kIndexLeafPage;
      leaf[1] = 0x01;
      Set16(leaf, 2, static_cast<uint32_t>(layout_.table.page_size - layout_.index_leaf_first_entry));
      Set32(leaf, 4, plan.page());
      real.usage_map = maps.Add(UsageMap({real.leaf_page}, bitmap));
    }
  }
}

std::string Writer::Run() {
  PlanTables();
  AllocateDefinitions();
  AddCatalog();
  for (TablePlan& plan : plans_) WriteRows(plan);
  AddIndexPagesAndMaps();
  WriteDefinitions();
  image_.WriteGlobalMap();
  return image_.Bytes();
}

std::string WriteDatabase(const Database& database) {
  if (IsJet2(database.format)) return WriteJet2Database(database);
  return Writer(database).Run();
}

void WriteDatabaseFile(const Database& database, const std::string& path) {
  const std::string bytes = WriteDatabase(database);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) Reject(u"cannot write the file");
}

}  // namespace jetstruct::jetwrite
