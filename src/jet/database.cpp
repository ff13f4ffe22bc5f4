// Opening a database: the file (or bytes in memory), its header read and
// checked (header.cpp, open_checks.cpp), and the pieces every reading uses.
#include "jet/database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "jet/internal/engine_internal.h"

namespace jetstruct::jet {
namespace {

// An open file, read with pread; closed when the source goes.
class FileSource : public ByteSource {
 public:
  explicit FileSource(int fd) : fd_(fd) {
    struct stat st;
    regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    size_ = regular_ ? static_cast<uint64_t>(st.st_size) : 0;
  }
  ~FileSource() override { ::close(fd_); }
  bool regular() const { return regular_; }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  uint64_t size() const override { return size_; }
  bool Read(uint64_t offset, std::span<uint8_t> out) const override {
    size_t done = 0;
    while (done < out.size()) {
      ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                          static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
  bool regular_;
  uint64_t size_;
};

std::unique_ptr<State> OpenState(std::unique_ptr<ByteSource> source, std::u16string name) {
  auto state = std::make_unique<State>();
  state->name = std::move(name);
  HeaderReading header = ReadHeader(*source, state->name);
  CheckHeader(header, state->name);
  state->header = header.facts;
  state->format = header.format;
  const FormatTable& format = *state->format;
  const HeaderFacts& facts = state->header;
  const uint16_t text_code_page =
      facts.code_page != 0 ? facts.code_page : CodePageOfSortOrder(facts.sort_order);
  state->text = std::make_unique<TextDecoder>(format.text_in_code_page, text_code_page);
  state->pages = std::make_unique<PageStore>(
      std::move(source), format.page_size,
      facts.encrypted ? std::optional<uint32_t>(facts.page_key) : std::nullopt, state->name);
  return state;
}

// The folder part of a path, "." when there is none.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The failure of an open of `path` that the system refused with `error`.
// Only the kind is chosen here: the caller raises it, so that the failure
// leaves no frame and nothing to release between the open and the trap.
base::FailureKind OpenFailureKind(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      return IsFolder(FolderOf(path)) ? base::FailureKind::kFileNotFound
                                      : base::FailureKind::kInvalidPath;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return base::FailureKind::kInvalidPath;
    default:
      return base::FailureKind::kCannotOpen;
  }
}

}  // namespace

Database Database::Open(const std::string& path, std::u16string_view name) {
  if (path.empty()) base::Raise(base::FailureKind::kFileNotFound, name);
  if (path.find('\0') != std::string::npos) base::Raise(base::FailureKind::kInvalidPath, name);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) base::Raise(OpenFailureKind(errno, path), name);
  if (!S_ISREG(st.st_mode)) base::Raise(base::FailureKind::kCannotOpen, name);
  // O_NONBLOCK: should the path turn into a FIFO after the check, the open
  // must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) base::Raise(OpenFailureKind(errno, path), name);
  return FromFile(fd, name);
}

Database Database::FromFile(int fd, std::u16string_view name) {
  auto source = std::make_unique<FileSource>(fd);
  if (!source->regular()) base::Raise(base::FailureKind::kCannotOpen, name);
  // Asked of the open file, not of its name, which may lead elsewhere by now.
  const bool writable = ::faccessat(fd, "", W_OK, AT_EMPTY_PATH) == 0;
  std::unique_ptr<State> state = OpenState(std::move(source), std::u16string(name));
  state->writable = writable;
  return Database(std::move(state));
}

Database Database::FromBytes(std::string_view bytes, std::u16string name) {
  return Database(OpenState(MemorySource(bytes), std::move(name)));
}

Database::Database(std::unique_ptr<DatabaseState> state) : state_(std::move(state)) {}
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::~Database() = default;

const HeaderFacts& Database::header() const { return state_->header; }
const std::u16string& Database::name() const { return state_->name; }
bool Database::writable() const { return state_->writable; }

TableDefinition Database::ReadTableDefinition(uint32_t tdef_page) const {
  if (tdef_page == CatalogPage(*state_) && state_->catalog_definition) {
    return *state_->catalog_definition;
  }
  return DecodeTableDefinition(*state_, tdef_page);
}

std::vector<Row> Database::ReadRows(const TableDefinition& table,
                                    std::span<const std::u16string_view> column_names) const {
  return DecodeRows(*state_, table, column_names);
}

void Database::VisitRows(const TableDefinition& table,
                         std::span<const std::u16string_view> column_names,
                         const RowVisitor& visit) const {
  jet::VisitRows(*state_, table, column_names, visit);
}

std::vector<PropertySet> Database::ReadProperties(
    std::string_view block, std::span<const std::u16string_view> names) const {
  return DecodeProperties(*state_, block, names);
}

std::u16string Database::DecodeText(std::string_view bytes) const {
  return state_->text->Decode(
      std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace jetstruct::jet
