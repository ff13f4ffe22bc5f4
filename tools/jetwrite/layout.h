// What the writer's parts share: the format as the reader describes it
// (jet/format.h) with what the reader leaves to the writer beside it, and
// the one way a description is refused.
#ifndef JETSTRUCT_TOOLS_JETWRITE_LAYOUT_H_
#define JETSTRUCT_TOOLS_JETWRITE_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/source_location.h"
#include "jet/format.h"
#include "jetwrite/description.h"

namespace jetstruct::jetwrite {

// Raises the catalogue's kUnwritableDescription (number 5) for a description
// the format cannot hold, recording where it was refused.
[[noreturn]] void Reject(std::u16string_view what,
                         base::SourceLocation where = base::SourceLocation::current());

// A format as the writer writes it, chosen once per file: the reader's
// offsets and sizes, and the writer's own choices.
struct Layout {
  Format format;
  const jet::FormatTable& table;
  size_t usage_bitmap;                 // bytes of a usage map's bitmap, at least
  size_t long_value_row_limit;         // a row longer than this moves its long values out
  size_t index_leaf_first_entry;       // where an index leaf page's entries start
  std::u16string_view access_version;  // the MSysDb AccessVersion of the format
  std::string_view property_magic;     // the first four bytes of a property block
};

const Layout& LayoutOf(Format format);

}  // namespace jetstruct::jetwrite

#endif  // JETSTRUCT_TOOLS_JETWRITE_LAYOUT_H_
