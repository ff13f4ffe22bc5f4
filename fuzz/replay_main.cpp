// Runs a fuzz target over stored inputs: each argument is a file or a folder
// of files. Prints each failure an input ends in, with where it was raised.
// Fails when there is nothing to replay, so that a missing corpus is not
// taken for a clean run.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "failure_note.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

const std::filesystem::path* replaying = nullptr;

void PrintFailure(const jetstruct::base::Failure& failure) {
  std::printf("%s: failure %d at %s\n", replaying->c_str(), failure.number(),
              failure.origin().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path = argv[i];
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
      }
    } else {
      inputs.push_back(path);
    }
  }
  jetstruct::fuzz::failure_listener = PrintFailure;
  for (const auto& path : inputs) {
    replaying = &path;
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("replayed %zu inputs\n", inputs.size());
  return inputs.empty() ? 1 : 0;
}
