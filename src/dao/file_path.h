// The file-system path of a database name: its characters in UTF-8, the
// Linux convention, so a name in any script opens the file of that name.
#ifndef JETSTRUCT_REPORT_DBMODEL_FILE_PATH_H_
#define JETSTRUCT_REPORT_DBMODEL_FILE_PATH_H_

#include <string>
#include <string_view>

#include "jet/database.h"

namespace jetstruct::dbmodel {

// UTF-8 form of a 16-bit text. A surrogate without its partner becomes
// U+FFFD, which no name written by a well-formed program holds.
std::string Utf8Path(std::u16string_view name);
// The same appended to `out`.
void AppendUtf8Text(std::u16string_view text, std::string& out);

// The folder an administrator confines the databases to, named by the
// environment variable JETSTRUCT_DATABASE_FOLDER in the server's
// configuration (a client sets no variable but HTTP_*). Unset or empty, any
// path opens.
class DatabaseFolder {
 public:
  // The folder named by `setting`, resolved now; none for null or "". A
  // setting that names no folder confines to nothing: no name opens.
  explicit DatabaseFolder(const char* setting);

  // The process's folder, read from its environment at the first call.
  static const DatabaseFolder& OfProcess();

  // Where the file of a database name opens, `path` being the name's
  // file-system path. Without a folder, `path` itself. With one, `path`
  // resolved (symlinks, "." and "..") when that is a regular file strictly
  // inside the folder; any other name raises 3024 with `name`, the failure
  // of a missing file, so that nothing outside tells whether it exists.
  std::string Confine(std::string path, std::u16string_view name) const;

  // How the path from Confine opens: resolved, it holds no symlink, and one
  // put in its place since is refused.
  jet::Database::LastLink last_link() const {
    return confines_ ? jet::Database::LastLink::kRefuse : jet::Database::LastLink::kFollow;
  }

 private:
  bool confines_ = false;
  std::string inside_prefix_;  // the resolved folder and "/"; empty if it resolved to nothing
};

}  // namespace jetstruct::dbmodel

#endif  // JETSTRUCT_REPORT_DBMODEL_FILE_PATH_H_
