#include "dao/file_path.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "base/failure_catalogue.h"

namespace jetstruct::dbmodel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

void AppendUtf8Text(std::u16string_view text, std::string& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      const char32_t code = 0x10000 + ((char32_t{c} - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      AppendUtf8(code, out);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      AppendUtf8(kReplacement, out);
    } else {
      AppendUtf8(c, out);
    }
  }
}

std::string Utf8Path(std::u16string_view name) {
  std::string out;
  out.reserve(name.size());
  AppendUtf8Text(name, out);
  return out;
}

// The canonical absolute path of `path` (no symlink, "." or ".."), or
// nothing when it names nothing that exists.
std::optional<std::string> Resolved(const char* path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path, nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

DatabaseFolder::DatabaseFolder(const char* setting) {
  if (setting == nullptr || *setting == '\0') return;
  confines_ = true;
  std::optional<std::string> folder = Resolved(setting);
  struct stat st;
  if (!folder || ::stat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  inside_prefix_ = *folder == "/" ? "/" : *folder + "/";
}

const DatabaseFolder& DatabaseFolder::OfProcess() {
  static const DatabaseFolder folder(std::getenv("JETSTRUCT_DATABASE_FOLDER"));
  return folder;
}

std::string DatabaseFolder::Confine(std::string path, std::u16string_view name) const {
  if (!confines_) return path;
  // A path holding U+0000 is refused before: c_str() is the whole path.
  std::optional<std::string> resolved = Resolved(path.c_str());
  struct stat st;
  const bool inside = !inside_prefix_.empty() && resolved &&
                      resolved->size() > inside_prefix_.size() &&
                      resolved->starts_with(inside_prefix_);
  if (!inside || ::stat(resolved->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    Raise(FailureKind::kFileNotFound, name);
  }
  return *std::move(resolved);
}

}  // namespace jetstruct::dbmodel
