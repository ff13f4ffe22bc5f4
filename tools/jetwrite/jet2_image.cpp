// The Jet 1/2 file as a whole: page 0, the table header pages and the
// index leaves, the order of the pages, and encryption.
#include <algorithm>
#include <cstring>
#include <span>

#include "jet/rc4.h"

#include "jetwrite/internal/jet2_writer.h"

namespace jetstruct::jetwrite {
namespace {

// Page 0 beside the reader's fields (jet/format.h):
//   0x000  4  01 00 00 00 (the page type)
//   0x004  4  count of free pages, then their bitmap (none here)
//   0x418     what the engine reads the catalog by (PageZero)
constexpr size_t kFreePageCount = 0x04;
constexpr size_t kBootstrapBlock = 0x418;
// Page 1: its type, the rest 0 (as in every small file).
constexpr uint16_t kPageOneType = 7;

// Table header page (type 5), one per table, its page number the table's
// id:
//   0x00  2  type 5
//   0x04  4  the table's id
//   0x08  4  80 00 40 00 on Jet's own tables, 00 01 80 00 on others (meaning unknown)
//   0x0C  4  first data page, 0x10 4 last data page (0: none)
//   0x20  4  data pages
//   0x24  4  rows
//   0x28  4  the next AutoNumber value
//   0x2C     per index (in Idxid order) 20 bytes: root page, depth, distinct
//            keys, entries, a count of unknown meaning (all but the root 0
//            here: the index holds no entries)
constexpr size_t kTableKind = 0x08;
constexpr uint8_t kJetTableKind[] = {0x80, 0x00, 0x40, 0x00};
constexpr uint8_t kUserTableKind[] = {0x00, 0x01, 0x80, 0x00};
constexpr size_t kTableLastPage = 0x10;
constexpr size_t kTablePageCount = 0x20;
constexpr size_t kTableNextAutoNumber = 0x28;

// Index leaf page (type 4), empty:
//   0x00 2 type 4, 0x04 4 the table's id, 0x08 2 Idxid, 0x0A 2 entries (0),
//   0x0C 2 0x0800, 0x0E 2 free bytes (page size - 24), then 8 bytes 0
constexpr size_t kLeafHead = 24;

// The columns, by name, whose handles page 0 lists for the engine to read
// the catalog by, per catalog table (the others list none).
const std::vector<std::vector<std::u16string_view>> kBootstrapColumns = {
    {u"CbFixed", u"CFixed", u"CVar", u"DateCreate", u"DateUpdate", u"Flags", u"Id", u"Name",
     u"Owner", u"ParentId", u"Type"},
    {u"CodePage", u"Coltyp", u"Country", u"FAutoincrement", u"FDisallowNull", u"FVersion",
     u"Hcolumn", u"LanguageId", u"Name", u"ObjectId", u"PresentationOrder"},
    {u"DeleteAction", u"FDisallowAnyNull", u"FDontEnforce", u"FExcludeAllNull", u"FPrimary",
     u"FUnique", u"Idxid", u"IdxidReference", u"MatchType", u"Name", u"ObjectId",
     u"ObjectIdReference", u"Operation", u"Rgkeyd", u"RgkeydReference", u"Rglocale",
     u"RglocaleReference", u"UpdateAction"},
    {u"ACM", u"FInheritable", u"ObjectId", u"SID"},
};
// The block ends with these 8 bytes in every file (meaning unknown).
constexpr std::string_view kBootstrapEnd("\xD5\x07\x00\x04\x00\x00\x01\x00", 8);

void SetTableHeader(std::string& page, uint32_t id, bool jet_table,
                    const std::vector<uint32_t>& data_pages, uint32_t rows, uint32_t next_autonumber) {
  Set16(page, 0, jet::kJet2TableHeaderPage);
  Set32(page, 4, id);
  std::memcpy(page.data() + kTableKind, jet_table ? kJetTableKind : kUserTableKind, 4);
  if (!data_pages.empty()) {
    Set32(page, jet::kJet2TableFirstPage, data_pages.front());
    Set32(page, kTableLastPage, data_pages.back());
  }
  Set32(page, kTablePageCount, static_cast<uint32_t>(data_pages.size()));
  Set32(page, jet::kJet2TableRowCount, rows);
  Set32(page, kTableNextAutoNumber, next_autonumber);
}

}  // namespace

// Page 0: the header; its bootstrap block lists the ids of the long-value
// store and the catalog tables to MSysQueries, then the handles of the
// columns kBootstrapColumns names.
std::string Jet2Writer::PageZero() const {
  std::string page(kPageSize, '\0');
  Set16(page, 0, jet::kJet2HeaderPage);
  Set32(page, kFreePageCount, 0);
  page.replace(jet::kJet2MarkOffset, jet::kJet2Mark.size(), jet::kJet2Mark);
  page[jet::kJet2VersionOffset] = static_cast<char>(db_.format == Format::kJet10   ? jet::kJet2Version10
                                                    : db_.format == Format::kJet11 ? jet::kJet2Version11
                                                                                   : jet::kJet2Version20);
  Set16(page, jet::kJet2LanguageIdOffset, db_.sort_order);
  Set16(page, jet::kJet2CodePageOffset, db_.code_page);
  Set32(page, jet::kJet2DatabaseKeyOffset, db_.page_key);
  std::string block;
  for (uint32_t id = jet::kJet2LongValueStore; id <= jet::kJet2QueriesTable; ++id) Put32(block, id);
  for (size_t k = 0; k < kBootstrapColumns.size(); ++k) {
    for (std::u16string_view name : kBootstrapColumns[k]) {
      Put32(block, plans_[k].columns[plans_[k].Position(name)].handle);
    }
  }
  block += kBootstrapEnd;
  page.replace(kBootstrapBlock, block.size(), block);
  return page;
}

// Page 0 the header, page 1, the header pages of the long-value store and
// the catalog tables (their ids fixed), the users' tables' header pages,
// then the data pages, index leaves and long values as they come.
std::string Jet2Writer::Run() {
  CheckDescription();
  pages_.Allocate();
  Set16(pages_[pages_.Allocate()], 0, kPageOneType);
  const uint32_t store_page = pages_.Allocate();
  catalog_ = Jet2CatalogTables(access2_);
  ObjectNames names;
  plans_.reserve(catalog_.size() + db_.tables.size());
  for (const Table& table : catalog_) {
    plans_.push_back(Jet2TablePlan{&table, pages_.Allocate(), true});
    names.Claim(table.name);
  }
  for (const Table& table : db_.tables) {
    if (table.name.rfind(u"MSys", 0) == 0 && !table.system) {
      Reject(u"MSys names belong to system tables: " + table.name);
    }
    plans_.push_back(Jet2TablePlan{&table, pages_.Allocate(), false});
    names.Claim(table.name);
  }
  for (const LinkedTable& link : db_.linked_tables) names.Claim(link.name);
  for (const Query& query : db_.queries) names.Claim(query.name);
  ObjectNames relationship_names;
  for (const Relationship& relationship : db_.relationships) relationship_names.Claim(relationship.name);
  for (Jet2TablePlan& plan : plans_) PlanTable(plan);
  PlanRelationships();

  AddObjectRows();
  for (const Jet2TablePlan& plan : plans_) {
    AddColumnRows(plan);
    AddIndexRows(plan);
  }
  for (Jet2TablePlan& plan : plans_) WriteRows(plan);
  for (Jet2TablePlan& plan : plans_) {
    for (size_t number = 0; number < plan.indexes.size(); ++number) {
      const uint32_t leaf = pages_.Allocate();
      std::string& page = pages_[leaf];
      Set16(page, 0, jet::kJet2IndexLeafPage);
      Set32(page, 4, plan.id);
      Set16(page, 8, static_cast<uint32_t>(number));
      Set16(page, 0x0C, static_cast<uint32_t>(kPageSize));
      Set16(page, 0x0E, static_cast<uint32_t>(kPageSize - kLeafHead));
      plan.indexes[number].leaf_page = leaf;
    }
  }

  SetTableHeader(pages_[store_page], store_page, true, long_values_.pages().pages(),
                 long_values_.rows(), 1);
  for (const Jet2TablePlan& plan : plans_) {
    int64_t last_autonumber = 0;
    for (size_t position = 0; position < plan.columns.size(); ++position) {
      if (!plan.table->columns[position].autoincrement) continue;
      for (const std::vector<Value>& row : plan.table->rows) {
        if (const int64_t* value = std::get_if<int64_t>(&row[position])) {
          last_autonumber = std::max(last_autonumber, *value);
        }
      }
    }
    std::string& page = pages_[plan.id];
    SetTableHeader(page, plan.id, plan.jet_table, plan.data_pages, plan.row_count,
                   static_cast<uint32_t>(last_autonumber + 1));
    for (size_t number = 0; number < plan.indexes.size(); ++number) {
      Set32(page, jet::kJet2TableIndexes + jet::kJet2TableIndexEntrySize * number + jet::kJet2TableIndexRoot,
            plan.indexes[number].leaf_page);
    }
  }
  std::string file = PageZero();
  for (uint32_t number = 1; number < pages_.count(); ++number) file += pages_[number];
  if (db_.encrypted) Encrypt(file);
  return file;
}

// Encryption (jet/format.h): the header page's first bytes under the fixed
// key, each other page under the fixed key ^ the database key ^ its number.
void Jet2Writer::Encrypt(std::string& file) const {
  const auto page = [&](uint32_t number, size_t length) {
    return std::span(reinterpret_cast<uint8_t*>(file.data()) + number * kPageSize, length);
  };
  jet::ApplyRc4(jet::kJet2EncryptionKey, page(0, jet::kJet2EncryptedHeaderLength));
  for (uint32_t number = 1; number < pages_.count(); ++number) {
    jet::ApplyRc4(jet::kJet2EncryptionKey ^ db_.page_key ^ number, page(number, kPageSize));
  }
}

std::string WriteJet2Database(const Database& database) { return Jet2Writer(database).Run(); }

}  // namespace jetstruct::jetwrite
