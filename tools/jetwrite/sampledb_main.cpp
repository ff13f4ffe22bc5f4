// jetstruct-sampledb: writes the demo's Japanese sample database.
//   jetstruct-sampledb [--format jet3|jet4] -o FILE
#include <cstdio>
#include <cstring>
#include <string>

#include "base/failure.h"
#include "jetwrite/sample_database.h"
#include "jetwrite/writer.h"

int main(int argc, char** argv) {
  auto format = jetstruct::jetwrite::Format::kJet3;
  std::string output;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--format") == 0 && std::strcmp(argv[i + 1], "jet3") == 0) {
      format = jetstruct::jetwrite::Format::kJet3;
    } else if (std::strcmp(argv[i], "--format") == 0 && std::strcmp(argv[i + 1], "jet4") == 0) {
      format = jetstruct::jetwrite::Format::kJet4;
    } else if (std::strcmp(argv[i], "-o") == 0) {
      output = argv[i + 1];
    } else {
      output.clear();
      break;
    }
  }
  if (output.empty() || argc % 2 == 0) {
    std::fprintf(stderr, "usage: jetstruct-sampledb [--format jet3|jet4] -o FILE\n");
    return 2;
  }
  try {
    jetstruct::jetwrite::WriteDatabaseFile(jetstruct::jetwrite::SampleDatabase(format), output);
  } catch (const jetstruct::base::Failure&) {
    std::fprintf(stderr, "jetstruct-sampledb: the sample database could not be written\n");
    return 1;
  }
  return 0;
}
