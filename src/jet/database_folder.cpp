#include "jet/database_folder.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

#include "base/failure_catalogue.h"

namespace jetstruct::jet {
namespace {

// Symlinks one name may pass through, as the kernel allows (MAXSYMLINKS).
constexpr int kMaxLinks = 40;

// The parts of `path` between its slashes, the empty ones and "." left out.
std::vector<std::string_view> SplitParts(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  return parts;
}

// `path` made absolute against the working folder when it is relative.
std::string Absolute(std::string_view path) {
  if (path.starts_with('/')) return std::string(path);
  const std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), &std::free);
  // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) about the
  // same made with operator+.
  std::string absolute = here ? here.get() : "";
  absolute += '/';
  absolute += path;
  return absolute;
}

// The parts of an absolute path, each ".." taking away the part before it.
std::vector<std::string> TextParts(std::string_view absolute) {
  std::vector<std::string> parts;
  for (const std::string_view part : SplitParts(absolute)) {
    if (part != "..") {
      parts.emplace_back(part);
    } else if (!parts.empty()) {
      parts.pop_back();
    }
  }
  return parts;
}

std::string Joined(const std::vector<std::string_view>& parts) {
  std::string joined;
  for (const std::string_view part : parts) {
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined;
}

// openat2 beneath `folder`: -1 with errno set on failure.
int OpenAt2Beneath(int folder, const std::string& below, int flags) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, folder, below.c_str(), &how, sizeof how));
}

// Whether a failed openat2 says that the kernel cannot do it here (too old,
// a seccomp filter that refuses it, a rename it would not resolve across)
// rather than anything about the name.
bool KernelCannot(int error) {
  return error == ENOSYS || error == EPERM || error == E2BIG || error == EAGAIN;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The target of the symlink `name` in `folder`, or nothing.
std::optional<std::string> LinkTarget(int folder, const std::string& name) {
  std::string target(PATH_MAX, '\0');
  const ssize_t got = ::readlinkat(folder, name.c_str(), target.data(), target.size());
  if (got < 0 || static_cast<size_t>(got) >= target.size()) return std::nullopt;
  target.resize(static_cast<size_t>(got));
  return target;
}

// The walk where openat2 is missing: one part at a time, each opened
// relative to the folder opened before it and never followed by the kernel
// (O_NOFOLLOW). A symlink is read and its target walked in its place; ".."
// goes back to the folder before, and above `folder` it fails as an escape.
int WalkBeneath(int folder, const std::vector<std::string_view>& parts, int flags) {
  std::vector<Descriptor> folders;  // opened below `folder`, the innermost last
  const auto current = [&] { return folders.empty() ? folder : folders.back().get(); };
  std::deque<std::string> left(parts.begin(), parts.end());
  int links = 0;
  while (!left.empty()) {
    const std::string part = std::move(left.front());
    left.pop_front();
    if (part == "..") {
      if (folders.empty()) return errno = EXDEV, -1;
      folders.pop_back();
      continue;
    }
    const bool last = left.empty();
    Descriptor opened(::openat(current(), part.c_str(),
                               (last ? flags : O_PATH) | O_NOFOLLOW | O_CLOEXEC));
    if (opened.get() < 0 && errno != ELOOP) return -1;
    struct stat st;
    if (opened.get() >= 0 && ::fstat(opened.get(), &st) != 0) return -1;
    if (opened.get() < 0 || S_ISLNK(st.st_mode)) {
      const std::optional<std::string> target = LinkTarget(current(), part);
      if (!target || ++links > kMaxLinks) return errno = ELOOP, -1;
      if (target->empty() || target->starts_with('/')) return errno = EXDEV, -1;
      const std::vector<std::string_view> more = SplitParts(*target);
      left.insert(left.begin(), more.begin(), more.end());
      continue;
    }
    if (last) return opened.release();
    if (!S_ISDIR(st.st_mode)) return errno = ENOTDIR, -1;
    folders.push_back(std::move(opened));
  }
  // The name ended on a "..": a folder, which no database is.
  return errno = EISDIR, -1;
}

}  // namespace

DatabaseFolder::DatabaseFolder(const char* setting, Resolution resolution)
    : resolution_(resolution) {
  if (setting == nullptr || *setting == '\0') return;
  confines_ = true;
  fd_ = ::open(setting, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  names_.push_back(TextParts(Absolute(setting)));
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(setting, nullptr), &std::free);
  if (resolved) names_.push_back(TextParts(resolved.get()));
}

DatabaseFolder::~DatabaseFolder() {
  if (fd_ >= 0) ::close(fd_);
}

const DatabaseFolder& DatabaseFolder::OfProcess() {
  static const DatabaseFolder folder(std::getenv("JETSTRUCT_DATABASE_FOLDER"));
  return folder;
}

std::vector<std::string_view> DatabaseFolder::PartsBelow(std::string_view path) const {
  const std::vector<std::string_view> parts = SplitParts(path);
  for (const std::vector<std::string>& folder : names_) {
    if (parts.size() <= folder.size() || !std::equal(folder.begin(), folder.end(), parts.begin())) {
      continue;
    }
    std::vector<std::string_view> below;
    for (size_t i = folder.size(); i < parts.size(); ++i) {
      if (parts[i] != "..") {
        below.push_back(parts[i]);
      } else if (below.empty()) {
        return {};  // climbs above the folder
      } else {
        below.pop_back();
      }
    }
    return below;
  }
  return {};
}

int DatabaseFolder::OpenBeneath(const std::vector<std::string_view>& parts, int flags) const {
  if (resolution_ == Resolution::kKernelFirst) {
    const int fd = OpenAt2Beneath(fd_, Joined(parts), flags);
    if (fd >= 0 || !KernelCannot(errno)) return fd;
  }
  return WalkBeneath(fd_, parts, flags);
}

Database DatabaseFolder::Open(const std::string& path, std::u16string_view name) const {
  if (!confines_) return Database::Open(path, name);
  if (fd_ < 0 || path.find('\0') != std::string::npos)
    base::Raise(base::FailureKind::kFileNotFound, name);
  const std::string absolute = Absolute(path);
  const std::vector<std::string_view> parts = PartsBelow(absolute);
  if (parts.empty()) base::Raise(base::FailureKind::kFileNotFound, name);
  // Looked at before it is opened for reading, which a device or a FIFO
  // might take as a request of its own; then the file opened must be the
  // one looked at.
  struct stat seen;
  bool regular = false;
  {
    const Descriptor found(OpenBeneath(parts, O_PATH));
    regular = found.get() >= 0 && ::fstat(found.get(), &seen) == 0 && S_ISREG(seen.st_mode);
  }
  if (!regular) base::Raise(base::FailureKind::kFileNotFound, name);
  Descriptor file(OpenBeneath(parts, O_RDONLY | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0 && errno == EACCES) base::Raise(base::FailureKind::kCannotOpen, name);
  struct stat st;
  if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || st.st_dev != seen.st_dev ||
      st.st_ino != seen.st_ino) {
    base::Raise(base::FailureKind::kFileNotFound, name);
  }
  return Database::FromFile(file.release(), name);
}

}  // namespace jetstruct::jet
