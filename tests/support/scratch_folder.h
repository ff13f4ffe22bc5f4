// Where tests write files: a folder of the test's own under the temporary
// directory ($TMPDIR, else /tmp), removed with everything in it when the
// object goes, whether the test passed or failed. And the checks of what
// file permissions refuse, which need a user they apply to: root reads and
// writes every file.
#ifndef JETSTRUCT_TESTS_SUPPORT_SCRATCH_FOLDER_H_
#define JETSTRUCT_TESTS_SUPPORT_SCRATCH_FOLDER_H_

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace jetstruct::testing_support {

class ScratchFolder {
 public:
  // Who may enter the folder: only the test's user, or every user too (the
  // web servers' workers, or the unprivileged user of RunUnprivileged).
  enum class Reach { kOwner, kEveryone };

  // A new folder named "<stem>-XXXXXX" in `parent` ("" for the temporary
  // directory); std::runtime_error when none can be made.
  explicit ScratchFolder(std::string_view stem = "jetstruct-test", Reach reach = Reach::kOwner,
                         const std::filesystem::path& parent = {});
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `leaf` inside the folder.
  std::string File(std::string_view leaf) const;

 private:
  std::filesystem::path path_;
};

// Runs `probe` as a user whom file permissions bind: in this process when
// they bind the tests' user, else (root) in a child process that has become
// the user nobody. What the probe returned, or why it could not run: also
// when that user cannot enter `folder`, where the probe's files are (a
// ScratchFolder of Reach::kEveryone under a temporary directory all reach).
std::string RunUnprivileged(const std::filesystem::path& folder,
                            const std::function<std::string()>& probe);

}  // namespace jetstruct::testing_support

#endif  // JETSTRUCT_TESTS_SUPPORT_SCRATCH_FOLDER_H_
