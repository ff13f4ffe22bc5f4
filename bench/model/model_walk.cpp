// Opens a database through the object model and reads every collection and
// every property the report reads (the tests' walk). Run under callgrind
// beside `mdb-schema` on the same file; see README.md.
#include "model_walk.h"

#include <cstdio>
#include <string>

#include "base/failure.h"
#include "dao/engine.h"
#include "dbmodel/model.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DATABASE\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const std::u16string name(path.begin(), path.end());  // ASCII paths only
  try {
    auto workspace = jetstruct::dao::DBEngine().Workspaces()->Item(0);
    auto database = workspace->OpenDatabase(name);
    workspace.reset();
    std::printf("%ld values\n", jetstruct::dao::testing_support::WalkEverything(*database));
  } catch (const jetstruct::base::Failure& failure) {
    std::fprintf(stderr, "failure %d\n", failure.number());
    return 1;
  }
  return 0;
}
