#include "model_test_support.h"

#include "report/dbmodel/file_path.h"

namespace jetstruct::dbmodel::testing_support {

std::filesystem::path SharedFixtures() {
  const std::filesystem::path folder = JETSTRUCT_SHARED_FIXTURES;
  std::error_code error;
  return std::filesystem::is_directory(folder, error) ? folder : std::filesystem::path();
}

std::unique_ptr<Database> Open(const std::u16string& name) {
  return DBEngine().Workspaces()->Item(0)->OpenDatabase(name);
}

std::unique_ptr<Database> Open(const std::filesystem::path& path) {
  return Open(FromUtf8(path.string()));
}

std::u16string FromUtf8(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? byte : byte & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < text.size(); ++k) {
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    if (code >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
    i += static_cast<size_t>(length);
  }
  return out;
}

std::string ToUtf8(const std::u16string& text) { return Utf8Path(text); }

int OpenDescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

}  // namespace jetstruct::dbmodel::testing_support
