// The folder an administrator confines the databases to, named by the
// environment variable JETSTRUCT_DATABASE_FOLDER in the server's
// configuration (a client sets no variable but HTTP_*). Unset or empty, any
// path opens.
//
// A name is read as text, never by asking the disk about what lies outside
// the folder: it must begin with the folder's name (as the setting writes
// it, or as it resolved when the folder was opened), part by part; "." and
// empty parts count for nothing, and below the folder a ".." takes away
// the part before it, whatever that part is on disk. A ".." before the
// folder's name, or one that would climb above the folder, makes a name
// outside it. The rest opens relative to a descriptor of the folder, held
// from the start, in a way that cannot leave it while names inside change:
// openat2 with RESOLVE_BENEATH, or where the kernel lacks or refuses it, a
// walk of one part at a time that follows symlinks itself. A symlink whose
// relative target stays inside opens; an absolute one, or one that climbs
// out, does not.
#ifndef JETSTRUCT_JET_DATABASE_FOLDER_H_
#define JETSTRUCT_JET_DATABASE_FOLDER_H_

#include <string>
#include <string_view>
#include <vector>

#include "jet/database.h"

namespace jetstruct::jet {

class DatabaseFolder {
 public:
  // How a name below the folder is resolved: by the kernel where it can
  // (openat2), or by the walk alone, as where it cannot.
  enum class Resolution { kKernelFirst, kWalk };

  // The folder named by `setting`, opened now; none for null or "". A
  // setting that names no folder confines to nothing: no name opens.
  explicit DatabaseFolder(const char* setting, Resolution resolution = Resolution::kKernelFirst);
  ~DatabaseFolder();
  DatabaseFolder(const DatabaseFolder&) = delete;
  DatabaseFolder& operator=(const DatabaseFolder&) = delete;

  // The process's folder, read from its environment at the first call.
  static const DatabaseFolder& OfProcess();

  // Opens the database at `path`, the file-system path of the name `name`.
  // Without a folder, as Database::Open. With one, only a regular file
  // inside it opens (3051 when it is there but cannot be read); any other
  // name raises 3024 with `name`, the failure of a missing file, so that
  // nothing outside tells whether it exists.
  Database Open(const std::string& path, std::u16string_view name) const;

 private:
  // The parts of `path` below the folder, or none (empty) when the name
  // does not lie strictly inside it.
  std::vector<std::string_view> PartsBelow(std::string_view path) const;
  // A descriptor of the file the parts lead to, opened with `flags`
  // (O_PATH, or for reading), or -1 with errno set.
  int OpenBeneath(const std::vector<std::string_view>& parts, int flags) const;

  bool confines_ = false;
  Resolution resolution_ = Resolution::kKernelFirst;
  int fd_ = -1;  // the folder (O_PATH); -1 when the setting named no folder
  // The folder's names, as lists of parts: the setting's, and the resolved one.
  std::vector<std::vector<std::string>> names_;
};

}  // namespace jetstruct::jet

#endif  // JETSTRUCT_JET_DATABASE_FOLDER_H_
