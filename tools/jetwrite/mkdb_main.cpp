// jetstruct-mkdb: writes a database of a chosen size for the benchmarks.
//   jetstruct-mkdb [--tables N] [--columns N] [--rows N] [--format jet3|jet4] -o FILE
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/failure.h"
#include "jetwrite/sized_database.h"
#include "jetwrite/writer.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: jetstruct-mkdb [--tables N] [--columns N] [--rows N] "
               "[--format jet3|jet4] -o FILE\n");
  return 2;
}

bool ParseCount(const char* text, int32_t& out) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 10000000) return false;
  out = static_cast<int32_t>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  jetstruct::jetwrite::DatabaseSize size;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!value) return Usage();
    ++i;
    if (std::strcmp(arg, "--tables") == 0) {
      if (!ParseCount(value, size.tables)) return Usage();
    } else if (std::strcmp(arg, "--columns") == 0) {
      if (!ParseCount(value, size.columns)) return Usage();
    } else if (std::strcmp(arg, "--rows") == 0) {
      if (!ParseCount(value, size.rows)) return Usage();
    } else if (std::strcmp(arg, "--format") == 0) {
      if (std::strcmp(value, "jet3") == 0) {
        size.format = jetstruct::jetwrite::Format::kJet3;
      } else if (std::strcmp(value, "jet4") == 0) {
        size.format = jetstruct::jetwrite::Format::kJet4;
      } else {
        return Usage();
      }
    } else if (std::strcmp(arg, "-o") == 0) {
      output = value;
    } else {
      return Usage();
    }
  }
  if (output.empty()) return Usage();
  try {
    jetstruct::jetwrite::WriteDatabaseFile(jetstruct::jetwrite::SizedDatabase(size), output);
  } catch (const jetstruct::base::Failure& failure) {
    std::string text;
    for (char16_t c : failure.description()) text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    std::fprintf(stderr, "jetstruct-mkdb: %s\n", text.c_str());
    return 1;
  }
  return 0;
}
