// The file an attachment field holds, from the wrapping Access stores it in
// (its FileData column).
#ifndef JETSTRUCT_DAO_INTERNAL_ATTACHMENT_DATA_H_
#define JETSTRUCT_DAO_INTERNAL_ATTACHMENT_DATA_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace jetstruct::dao {

// Puts into `file` the file's own bytes, as Access gives them back when the
// file is saved from the field, replacing what it held; `scratch` holds the
// inflated wrapping between calls. Raises 3049, naming `database`, when the
// stored bytes are not such a wrapping.
void UnwrapAttachment(std::span<const uint8_t> stored, std::u16string_view database,
                      std::string& scratch, std::string& file);

}  // namespace jetstruct::dao

#endif  // JETSTRUCT_DAO_INTERNAL_ATTACHMENT_DATA_H_
