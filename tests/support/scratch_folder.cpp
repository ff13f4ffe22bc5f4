#include "scratch_folder.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>

namespace jetstruct::testing_support {
namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(std::string_view stem, Reach reach, const fs::path& parent) {
  const fs::path folder = parent.empty() ? fs::temp_directory_path() : parent;
  std::string pattern = (folder / stem).string() + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a folder " + pattern + ": " + std::strerror(errno));
  }
  path_ = pattern;
  if (reach == Reach::kEveryone) {
    using fs::perms;
    fs::permissions(path_, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                               perms::others_exec);
  }
}

ScratchFolder::~ScratchFolder() {
  std::error_code failed;
  fs::remove_all(path_, failed);
  if (!failed) return;
  // A test took the permissions of a folder inside away: give them back to
  // the owner, then remove again.
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied,
                                                  ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

std::string ScratchFolder::File(std::string_view leaf) const { return (path_ / leaf).string(); }

namespace {

// Root reads and writes every file whatever its permissions.
bool PermissionsBindUs() { return geteuid() != 0; }

std::string Attempt(const fs::path& folder, const std::function<std::string()>& probe) {
  if (access(folder.c_str(), X_OK) != 0) return "cannot enter " + folder.string() + " to run the check";
  try {
    return probe();
  } catch (const std::exception& e) {
    return std::string("the check threw ") + e.what();
  } catch (...) {
    return "the check threw";
  }
}

}  // namespace

std::string RunUnprivileged(const fs::path& folder, const std::function<std::string()>& probe) {
  if (PermissionsBindUs()) return Attempt(folder, probe);
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return "there is no user nobody to run the check as";
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return "cannot make a pipe";
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t child = fork();
  if (child < 0) {
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    return "cannot fork";
  }
  if (child == 0) {
    close(pipe_ends[0]);
    const std::string said = setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0
                                 ? Attempt(folder, probe)
                                 : "cannot become the user nobody";
    for (size_t done = 0; done < said.size();) {
      const ssize_t n = write(pipe_ends[1], said.data() + done, said.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // Not exit: the test's objects (its scratch folder above all) belong to
    // the parent.
    _exit(0);
  }
  close(pipe_ends[1]);
  std::string said;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipe_ends[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    said.append(buffer, static_cast<size_t>(n));
  }
  close(pipe_ends[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    said += " (the child ended with status " + std::to_string(status) + ")";
  }
  return said;
}

}  // namespace jetstruct::testing_support
