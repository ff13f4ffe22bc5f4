// The width conversion of the Japanese locale for half-width katakana.
#ifndef JETSTRUCT_TEXT_WIDTH_H_
#define JETSTRUCT_TEXT_WIDTH_H_

#include <string>
#include <string_view>

namespace jetstruct::text {

// Half-width katakana and half-width punctuation (U+FF61 to U+FF9F) become
// their full-width forms; a half-width katakana followed by a voiced or
// semi-voiced sound mark becomes the one full-width voiced or semi-voiced
// katakana where Shift-JIS has one, otherwise the mark is widened on its own.
// Every other character passes unchanged.
std::u16string ToFullWidth(std::u16string_view text);

}  // namespace jetstruct::text

#endif  // JETSTRUCT_TEXT_WIDTH_H_
