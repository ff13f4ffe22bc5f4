// The file-system path of a database name: its characters in UTF-8, the
// Linux convention, so a name in any script opens the file of that name.
#ifndef JETSTRUCT_REPORT_DBMODEL_FILE_PATH_H_
#define JETSTRUCT_REPORT_DBMODEL_FILE_PATH_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace jetstruct::dbmodel {

// UTF-8 form of a 16-bit text. A surrogate without its partner becomes
// U+FFFD, which no name written by a well-formed program holds.
std::string Utf8Path(std::u16string_view name);
// The same appended to `out`.
void AppendUtf8Text(std::u16string_view text, std::string& out);
// The length in bytes of Utf8Path(name), counted without making it.
size_t Utf8Length(std::u16string_view name);

}  // namespace jetstruct::dbmodel

#endif  // JETSTRUCT_REPORT_DBMODEL_FILE_PATH_H_
