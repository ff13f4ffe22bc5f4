// Fuzz target: a whole database image through open and the full walk a
// report makes (catalog, every table definition, property blocks, the rows
// of the relationship and query tables), then every property block whole. Only the engine's own failure may
// come out; anything else, a crash or a hang is a bug.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/failure.h"
#include "failure_note.h"
#include "full_walk.h"
#include "jet/database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    jetstruct::jet::Database db = jetstruct::jet::Database::FromBytes(
        std::string_view(reinterpret_cast<const char*>(data), size), u"fuzz");
    jetstruct::jet::testing::FullWalk(db);
    // Every property block once more, with every value decoded.
    for (const jetstruct::jet::CatalogEntry& entry : db.ReadCatalog()) db.ReadProperties(entry.lv_prop);
  } catch (const jetstruct::base::Failure& failure) {
    jetstruct::fuzz::NoteFailure(failure);
  }
  return 0;
}
