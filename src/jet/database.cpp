#include "jet/database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "jet/internal/engine_internal.h"
#include "jet/rc4.h"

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

// The header page (page 0); one offset where the versions agree.
//
//   Jet3   Jet4   size     content
//   0x00          4        00 01 00 00
//   0x04          16       engine signature, NUL-terminated ("Standard Jet DB",
//                          "Standard ACE DB"; a workgroup file "Jet System DB  ")
//   0x14          1        version: 0 Jet 3, 1 Jet 4, 2.. ACE
//   0x18          126/128  masked with the RC4 stream of key C7 DA 39 6B; the
//                          fields up to the creation date lie inside it
//   0x3A   0x6E   2        sort order (LCID); Jet 4: then 0 (1) and, at 0x71,
//                          the sort order version (1)
//   0x3C          2        code page
//   0x3E          4        page key, 0 for none: Jet 3 and Jet 4 encrypt the
//                          pages with it (RC4); ACE has one only under a password
//   0x42          20/40    database password, all zero for none; Jet 4 masks
//                          it with the creation date
//   --     0x72   8        creation date (OLE date)
//   --     0x299  2        ACE only: length of the Office encryption
//                          description, 0 if none

bool ZeroBytes(std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) {
    if (b != 0) return false;
  }
  return true;
}

// The 4 bytes that mask a Jet 4 / ACE password: the creation date cut to a
// 32-bit integer, little-endian.
std::array<uint8_t, 4> PasswordMask(double creation_date) {
  int32_t days = 0;
  if (std::isfinite(creation_date)) {
    double cut = std::trunc(creation_date);
    if (cut >= INT32_MIN && cut <= INT32_MAX) days = static_cast<int32_t>(cut);
  }
  uint32_t bits = static_cast<uint32_t>(days);
  return {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
          static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
}

// Code page of Jet 3 text when the header gives none: the Windows ANSI code
// page of the database's sort order language.
uint16_t CodePageOfSortOrder(uint16_t lcid) {
  switch (lcid & 0x3FF) {  // primary language
    case 0x11: return 932;                      // Japanese
    case 0x04: return lcid == 0x0404 || lcid == 0x0C04 || lcid == 0x1404 ? 950 : 936;
    case 0x12: return 949;                      // Korean
    case 0x1E: return 874;                      // Thai
    case 0x05: case 0x0E: case 0x15: case 0x24: case 0x1A: case 0x1B: case 0x18:
      return 1250;                              // Czech, Hungarian, Polish, ...
    case 0x19: case 0x22: case 0x23: case 0x02: return 1251;  // Cyrillic
    case 0x08: return 1253;                     // Greek
    case 0x1F: return 1254;                     // Turkish
    case 0x0D: return 1255;                     // Hebrew
    case 0x01: return 1256;                     // Arabic
    case 0x25: case 0x26: case 0x27: return 1257;  // Baltic
    case 0x2A: return 1258;                     // Vietnamese
    default: return 1252;
  }
}

// Jet 1/2 header page (offsets in format.h): no signature text.
//
//   offset  size  content
//   0x000   2     page type 1
//   0x406   4     "Rich"
//   0x40A   1     version: 07 Access 1.0, 08 Access 1.1, 09 Access 2.0
//   0x412   2     language id (LCID): the collating order
//   0x414   2     code page of stored text
//   0x4F0   4     database key of an encrypted file (0 in a plain one)
//
// An encrypted file: the first 0x700 bytes of page 0 under the RC4 stream
// of kJet2EncryptionKey (its first bytes kJet2EncryptedStart, the page type
// as encrypted), the rest of page 0 as stored; page n >= 1 whole under the
// RC4 stream of kJet2EncryptionKey ^ database key ^ n.
//
// Whether the header page is one, encrypted or not.
enum class Jet2Header { kNone, kPlain, kEncrypted };
Jet2Header Jet2HeaderOf(const ByteReader& head) {
  if (!head.Fits(0, kJet2CodePageOffset + 2)) return Jet2Header::kNone;
  const uint8_t version = head.U8(kJet2VersionOffset);
  if (head.U32(0) == kJet2HeaderPage && head.Chars(kJet2MarkOffset, 4) == kJet2Mark &&
      version >= kJet2Version10 && version <= kJet2Version20) {
    return Jet2Header::kPlain;
  }
  const auto start = head.Bytes(0, sizeof kJet2EncryptedStart);
  if (std::equal(start.begin(), start.end(), std::begin(kJet2EncryptedStart))) {
    return Jet2Header::kEncrypted;
  }
  return Jet2Header::kNone;
}

// Decrypts an encrypted Jet 1/2 header page in place and returns the key
// its other pages are encrypted with (their number still to be XORed in).
// A header that does not decrypt fails 3161, one of an unknown version
// 3343, one cut short 3049.
uint32_t DecryptJet2Header(std::span<uint8_t> head, const std::u16string& db) {
  ApplyRc4(kJet2EncryptionKey,
           head.first(std::min(head.size(), kJet2EncryptedHeaderLength)));
  ByteReader header(head, db);
  if (Jet2HeaderOf(header) != Jet2Header::kPlain) {
    const bool marked = header.Fits(kJet2MarkOffset, 4) && header.Chars(kJet2MarkOffset, 4) == kJet2Mark;
    base::Raise(marked ? base::FailureKind::kUnrecognizedFormat : base::FailureKind::kCannotDecrypt,
                db);
  }
  if (!header.Fits(kJet2DatabaseKeyOffset, 4)) base::Raise(base::FailureKind::kCorruptDatabase, db);
  return kJet2EncryptionKey ^ header.U32(kJet2DatabaseKeyOffset);
}

std::unique_ptr<State> OpenState(std::unique_ptr<ByteSource> source, std::u16string name) {
  auto state = std::make_unique<State>();
  state->name = std::move(name);
  const std::u16string& db = state->name;

  std::vector<uint8_t> head(std::min<uint64_t>(source->size(), kJet2PageSize));
  if (head.size() < 0x80) base::Raise(base::FailureKind::kUnrecognizedFormat, db);
  if (!source->Read(0, head)) base::Raise(base::FailureKind::kCannotOpen, db);
  ByteReader probe(head, db, 0);
  const Jet2Header jet2 = Jet2HeaderOf(probe);
  if (jet2 != Jet2Header::kNone) {
    HeaderFacts& facts = state->header;
    std::optional<uint32_t> page_key;
    if (jet2 == Jet2Header::kEncrypted) {
      page_key = DecryptJet2Header(head, db);
      facts.encrypted = true;
      facts.page_key = *page_key;
    }
    facts.format = Format::kJet2;
    facts.version_byte = probe.U8(kJet2VersionOffset);
    facts.sort_order = probe.U16(kJet2LanguageIdOffset);
    facts.code_page = probe.U16(kJet2CodePageOffset);
    state->format = &Jet2Format();
    uint16_t text_code_page =
        facts.code_page != 0 ? facts.code_page : CodePageOfSortOrder(facts.sort_order);
    state->text = std::make_unique<TextDecoder>(true, text_code_page);
    state->pages = std::make_unique<PageStore>(std::move(source), kJet2PageSize, page_key,
                                               state->name);
    return state;
  }
  std::string_view signature = probe.Chars(0x04, 16);
  bool ace = signature == kAceSignature;
  bool jet = signature == kJetSignature || signature == kWorkgroupSignature;
  if (probe.U32(0) != 0x100 || !(ace || jet))
    base::Raise(base::FailureKind::kUnrecognizedFormat, db);
  uint8_t version = probe.U8(0x14);
  HeaderFacts& facts = state->header;
  facts.version_byte = version;
  if (jet && version == 0) {
    facts.format = Format::kJet3;
    state->format = &Jet3Format();
  } else if (jet && version == 1) {
    facts.format = Format::kJet4;
    state->format = &Jet4Format();
  } else if (ace && version >= 2 && version <= 6) {
    facts.format = Format::kAce;
    state->format = &AceFormat();
  } else {
    base::Raise(base::FailureKind::kUnrecognizedFormat, db);
  }
  const FormatTable& format = *state->format;

  std::vector<uint8_t> page(format.page_size);
  if (source->size() < page.size()) base::Raise(base::FailureKind::kCorruptDatabase, db);
  if (!source->Read(0, page)) base::Raise(base::FailureKind::kCannotOpen, db);
  ApplyRc4(kHeaderMaskKey, std::span(page).subspan(kHeaderMaskStart, format.header_mask_length));
  ByteReader header(page, db, 0);

  facts.code_page = header.U16(0x3C);
  facts.page_key = header.U32(0x3E);
  std::vector<uint8_t> password(header.Bytes(0x42, format.password_length).begin(),
                                header.Bytes(0x42, format.password_length).end());
  facts.sort_order = header.U16(format.header_sort_order);
  if (format.header_sort_order_version != 0) {
    facts.sort_order_version = header.U8(format.header_sort_order_version);
  }
  if (format.header_creation_date != 0) {
    facts.creation_date = header.F64(format.header_creation_date);
    auto mask = PasswordMask(facts.creation_date);
    for (size_t i = 0; i < password.size(); ++i) password[i] ^= mask[i % 4];
  }
  facts.password_set = !ZeroBytes(password);
  if (facts.password_set) base::Raise(base::FailureKind::kInvalidPassword, db);
  const bool office_encrypted = format.header_encryption_description != 0 &&
                                header.U16(format.header_encryption_description) != 0;
  if (office_encrypted || (facts.page_key != 0 && !format.page_key_is_rc4)) {
    // Encrypted under a password: without one nothing can decrypt it.
    base::Raise(base::FailureKind::kCannotDecrypt, db);
  }

  uint16_t text_code_page = facts.code_page != 0 ? facts.code_page
                                                 : CodePageOfSortOrder(facts.sort_order);
  state->text = std::make_unique<TextDecoder>(format.text_in_code_page, text_code_page);
  facts.encrypted = facts.page_key != 0;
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

namespace jetstruct::jet {
namespace {

constexpr std::u16string_view kCatalogColumns[] = {
    u"Id",         u"ParentId", u"Name",    u"Type",        u"Flags",  u"DateCreate",
    u"DateUpdate", u"Database", u"Connect", u"ForeignName", u"LvProp",
};
enum CatalogColumn : size_t {
  kId, kParentId, kName, kType, kFlags, kDateCreate, kDateUpdate, kDatabase, kConnect,
  kForeignName, kLvProp,
};

// Whether a catalog column has the type its values are read as (a column
// the table lacks is Null throughout, which any reading takes).
bool CatalogTypeFits(CatalogColumn column, uint8_t type) {
  if (type == 0) return true;
  switch (column) {
    case kId: case kParentId: case kType: case kFlags:
      return type == kTypeByte || type == kTypeInteger || type == kTypeLong ||
             type == kTypeComplex;
    case kDateCreate: case kDateUpdate:
      return type == kTypeDateTime;
    case kName: case kDatabase: case kConnect: case kForeignName:
      return type == kTypeText || type == kTypeMemo;
    case kLvProp:
      return type == kTypeBinary || type == kTypeOle;
  }
  return false;
}

}  // namespace

std::vector<CatalogEntry> Database::ReadCatalog(std::span<const int16_t> types) const {
  if (!state_->catalog_definition) {
    state_->catalog_definition = DecodeTableDefinition(*state_, CatalogPage(*state_));
  }
  const TableDefinition& table = *state_->catalog_definition;
  ByteReader context({}, state_->name);
  for (std::u16string_view required : {u"Id", u"Name", u"Type"}) {
    context.Check(table.FindColumn(required).has_value());
  }
  std::vector<CatalogEntry> entries;
  entries.reserve(std::min<size_t>(table.row_count, 4096));
  bool types_checked = false;
  VisitRows(table, kCatalogColumns, [&](const RowView& row) {
    if (!types_checked) {
      for (size_t k = 0; k < std::size(kCatalogColumns); ++k) {
        context.Check(CatalogTypeFits(static_cast<CatalogColumn>(k), row.Type(k)));
      }
      types_checked = true;
    }
    const auto type = static_cast<int16_t>(row.Integer(kType).value_or(0));
    if (!types.empty() && std::find(types.begin(), types.end(), type) == types.end()) return;
    CatalogEntry& entry = entries.emplace_back();
    entry.type = type;
    entry.id = row.Integer(kId).value_or(0);
    entry.parent_id = row.Integer(kParentId).value_or(0);
    row.TextInto(kName, entry.name);
    entry.flags = row.Integer(kFlags).value_or(0);
    entry.date_create = row.Date(kDateCreate);
    entry.date_update = row.Date(kDateUpdate);
    row.TextInto(kDatabase, entry.database);
    row.TextInto(kConnect, entry.connect);
    row.TextInto(kForeignName, entry.foreign_name);
    row.BytesInto(kLvProp, entry.lv_prop);
  });
  return entries;
}

}  // namespace jetstruct::jet
