// peer_model_dump DATABASE: what the object model reads from one database,
// as JSON (UTF-8) on standard output, for the walk that compares the model
// against an independent reader's view of the same file.
//
// A failure is data for that comparison, so the program exits 0 on one: a
// failure of the open, or of a collection's count or item, stands for the
// whole database as {"failure": {"number": N, "description": "..."}}; a
// failure raised by one table's, relation's or query's own reads stands for
// that object alone, {"name": "...", "failure": {...}}, so that the rest of
// the database is still compared.
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "base/failure.h"
#include "dao/engine.h"
#include "dbmodel/model.h"
#include "dump/json_text.h"

namespace jetstruct::peer {
namespace {

// Keys and the kinds of table are ASCII words.
std::string Json(std::string_view ascii) { return '"' + std::string(ascii) + '"'; }
std::string Json(const dbmodel::Text& text) {
  std::string out;
  dump::AppendJsonString(out, text);
  return out;
}
std::string Json(int32_t number) { return std::to_string(number); }
std::string JsonTruth(dbmodel::Truth truth) { return truth ? "true" : "false"; }

using Member = std::pair<std::string_view, std::string>;

std::string Object(std::initializer_list<Member> members) {
  std::string out = "{";
  for (const auto& [key, value] : members) {
    if (out.size() > 1) out += ", ";
    out += Json(key) + ": " + value;
  }
  return out + "}";
}

std::string FailureJson(const base::Failure& failure) {
  return Object({{"number", Json(failure.number())}, {"description", Json(failure.description())}});
}

// Each item of the collection as `write` gives it; with `own_failures`, an
// item whose own reads fail is listed by name with its failure instead.
template <typename Element, typename Write>
std::string Array(const dbmodel::Collection<Element>& items, Write write,
                  bool own_failures = false) {
  std::string out = "[";
  for (int32_t i = 0; i < items.Count(); ++i) {
    if (i > 0) out += ", ";
    const std::unique_ptr<Element> item = items.Item(i);
    if (!own_failures) {
      out += write(*item);
      continue;
    }
    try {
      out += write(*item);
    } catch (const base::Failure& failure) {
      out += Object({{"name", Json(item->Name())}, {"failure", FailureJson(failure)}});
    }
  }
  return out + "]";
}

std::string TableFieldJson(const dbmodel::Field& field) {
  return Object({{"name", Json(field.Name())},
                 {"type", Json(field.Type())},
                 {"size", Json(field.Size())},
                 {"attributes", Json(field.Attributes())},
                 {"ordinalPosition", Json(field.OrdinalPosition())}});
}

std::string IndexJson(const dbmodel::Index& index) {
  return Object({{"name", Json(index.Name())},
                 {"primary", JsonTruth(index.Primary())},
                 {"unique", JsonTruth(index.Unique())},
                 {"foreign", JsonTruth(index.Foreign())},
                 {"fields", Array(*index.Fields(), [](const dbmodel::Field& key) {
                    return Object({{"name", Json(key.Name())},
                                   {"descending", JsonTruth(key.Attributes() & 1)}});
                  })}});
}

std::string TableJson(const dbmodel::TableDef& table) {
  constexpr int32_t kLinkAttributes = 0x40000000 | 0x20000000;  // dbAttachedTable, dbAttachedODBC
  const int32_t attributes = table.Attributes();
  return Object({{"name", Json(table.Name())},
                 {"kind", Json(attributes & kLinkAttributes ? "link" : "local")},
                 {"attributes", Json(attributes)},
                 {"connect", Json(table.Connect())},
                 {"sourceTableName", Json(table.SourceTableName())},
                 {"recordCount", Json(table.RecordCount())},
                 {"fields", Array(*table.Fields(), TableFieldJson)},
                 {"indexes", Array(*table.Indexes(), IndexJson)}});
}

std::string RelationJson(const dbmodel::Relation& relation) {
  return Object({{"name", Json(relation.Name())},
                 {"table", Json(relation.Table())},
                 {"foreignTable", Json(relation.ForeignTable())},
                 {"attributes", Json(relation.Attributes())},
                 {"fields", Array(*relation.Fields(), [](const dbmodel::Field& pair) {
                    return Object({{"name", Json(pair.Name())},
                                   {"foreignName", Json(pair.ForeignName())}});
                  })}});
}

std::string QueryJson(const dbmodel::QueryDef& query) {
  return Object({{"name", Json(query.Name())},
                 {"type", Json(query.Type())},
                 {"sql", Json(query.SQL())},
                 {"connect", Json(query.Connect())},
                 {"returnsRecords", JsonTruth(query.ReturnsRecords())}});
}

std::string DatabaseJson(const std::filesystem::path& path) {
  try {
    const std::unique_ptr<dbmodel::Database> database =
        dao::DBEngine().Workspaces()->Item(0)->OpenDatabase(path.u16string());
    return Object({{"tables", Array(*database->TableDefs(), TableJson, true)},
                   {"relations", Array(*database->Relations(), RelationJson, true)},
                   {"queries", Array(*database->QueryDefs(), QueryJson, true)}});
  } catch (const base::Failure& failure) {
    return Object({{"failure", FailureJson(failure)}});
  }
}

}  // namespace
}  // namespace jetstruct::peer

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: peer_model_dump DATABASE\n");
    return 2;
  }
  const std::string json = jetstruct::peer::DatabaseJson(argv[1]) + "\n";
  return std::fwrite(json.data(), 1, json.size(), stdout) == json.size() && std::fflush(stdout) == 0
             ? 0
             : 1;
}
