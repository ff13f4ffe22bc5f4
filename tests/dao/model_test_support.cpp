#include "model_test_support.h"

#include <cmath>
#include <cstdio>

#include "dao/engine.h"
#include "text/utf8.h"

namespace jetstruct::dao::testing_support {

std::filesystem::path SharedFixtures() {
  const std::filesystem::path folder = JETSTRUCT_SHARED_FIXTURES;
  std::error_code error;
  return std::filesystem::is_directory(folder, error) ? folder : std::filesystem::path();
}

std::unique_ptr<dbmodel::Database> Open(const std::u16string& name) {
  return DBEngine().Workspaces()->Item(0)->OpenDatabase(name);
}

std::unique_ptr<dbmodel::Database> Open(const std::filesystem::path& path) {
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

std::string ToUtf8(const std::u16string& text) { return text::Utf8Text(text); }

std::string DateText(dbmodel::DateTime date) {
  // The day and the time of day apart, the time rounded to the second, as
  // libmdb works them out (so both round an exact half alike).
  long long days = static_cast<long long>(date.days);
  long long rest =
      static_cast<long long>(std::fabs(date.days - static_cast<double>(days)) * 86400.0 + 0.5);
  if (rest >= 86400) {
    ++days;
    rest -= 86400;
  }
  // Civil date from days since 1970-01-01 (H. Hinnant's algorithm).
  const long long z = days - 25569 + 719468;
  const long long era = z / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long day = doy - (153 * mp + 2) / 5 + 1;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", year, month, day,
                rest / 3600, rest / 60 % 60, rest % 60);
  return text;
}

int OpenDescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

}  // namespace jetstruct::dao::testing_support
