// The header page (page 0): which version of the format the file is, and
// what the header says of it. Jet 1/2 is tried first (jet2_header.cpp);
// else the header is Jet 3, Jet 4 or ACE's.
#include <algorithm>
#include <array>
#include <cmath>

#include "jet/internal/engine_internal.h"
#include "jet/rc4.h"

namespace jetstruct::jet {
namespace {

// The header page of Jet 3 on (offsets in format.h, the version-dependent
// ones in the format table); one offset where the versions agree.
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

// The format a Jet 3 on header names, by its signature and version byte.
const FormatTable& FormatOf(const ByteReader& probe, HeaderFacts& facts,
                            const std::u16string& db) {
  const std::string_view signature = probe.Chars(kSignatureOffset, 16);
  const bool ace = signature == kAceSignature;
  const bool jet = signature == kJetSignature || signature == kWorkgroupSignature;
  if (probe.U32(0) != kHeaderStart || !(ace || jet)) base::Raise(base::FailureKind::kUnrecognizedFormat, db);
  const uint8_t version = probe.U8(kVersionOffset);
  facts.version_byte = version;
  if (jet && version == kJet3Version) {
    facts.format = Format::kJet3;
    return Jet3Format();
  }
  if (jet && version == kJet4Version) {
    facts.format = Format::kJet4;
    return Jet4Format();
  }
  if (ace && version >= kAceFirstVersion && version <= kAceLastVersion) {
    facts.format = Format::kAce;
    return AceFormat();
  }
  base::Raise(base::FailureKind::kUnrecognizedFormat, db);
}

}  // namespace

HeaderReading ReadHeader(const ByteSource& source, const std::u16string& db) {
  std::vector<uint8_t> head(std::min<uint64_t>(source.size(), kJet2PageSize));
  if (head.size() < kShortestHeader) base::Raise(base::FailureKind::kUnrecognizedFormat, db);
  if (!source.Read(0, head)) base::Raise(base::FailureKind::kCannotOpen, db);
  if (std::optional<HeaderReading> jet2 = ReadJet2Header(head, db)) return std::move(*jet2);

  HeaderReading reading;
  HeaderFacts& facts = reading.facts;
  const FormatTable& format = FormatOf(ByteReader(head, db, 0), facts, db);
  reading.format = &format;

  std::vector<uint8_t> page(format.page_size);
  if (source.size() < page.size()) base::Raise(base::FailureKind::kCorruptDatabase, db);
  if (!source.Read(0, page)) base::Raise(base::FailureKind::kCannotOpen, db);
  ApplyRc4(kHeaderMaskKey, std::span(page).subspan(kHeaderMaskStart, format.header_mask_length));
  ByteReader header(page, db, 0);

  facts.code_page = header.U16(format.header_code_page);
  facts.page_key = header.U32(format.header_page_key);
  facts.encrypted = facts.page_key != 0;
  const auto password = header.Bytes(format.header_password, format.password_length);
  reading.password.assign(password.begin(), password.end());
  facts.sort_order = header.U16(format.header_sort_order);
  if (format.header_sort_order_version != 0) {
    facts.sort_order_version = header.U8(format.header_sort_order_version);
  }
  if (format.header_creation_date != 0) {
    facts.creation_date = header.F64(format.header_creation_date);
    auto mask = PasswordMask(facts.creation_date);
    for (size_t i = 0; i < reading.password.size(); ++i) reading.password[i] ^= mask[i % 4];
  }
  reading.office_encrypted = format.header_encryption_description != 0 &&
                             header.U16(format.header_encryption_description) != 0;
  return reading;
}

}  // namespace jetstruct::jet
