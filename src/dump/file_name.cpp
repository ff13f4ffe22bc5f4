#include "dump/file_name.h"

#include <optional>

#include "base/failure_catalogue.h"
#include "text/utf8.h"

namespace jetstruct::dump {

std::u16string NameFromArgument(std::string_view argument) {
  std::optional<std::u16string> name = text::Utf16FromUtf8(argument);
  if (!name) base::Raise(base::FailureKind::kInvalidFileName);
  return *std::move(name);
}

}  // namespace jetstruct::dump
