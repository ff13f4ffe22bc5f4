// The Jet 1/2 header page: recognized by its page type and mark, there
// being no signature text, and decrypted first when the file is encrypted.
#include <algorithm>
#include <iterator>

#include "jet/internal/engine_internal.h"
#include "jet/rc4.h"

namespace jetstruct::jet {
namespace {

// Jet 1/2 header page (offsets in format.h):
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
    base::Raise(marked ? base::FailureKind::kUnrecognizedFormat : base::FailureKind::kCannotDecrypt, db);
  }
  if (!header.Fits(kJet2DatabaseKeyOffset, 4)) base::Raise(base::FailureKind::kCorruptDatabase, db);
  return kJet2EncryptionKey ^ header.U32(kJet2DatabaseKeyOffset);
}

}  // namespace

std::optional<HeaderReading> ReadJet2Header(std::span<uint8_t> head, const std::u16string& db) {
  ByteReader probe(head, db, 0);
  const Jet2Header jet2 = Jet2HeaderOf(probe);
  if (jet2 == Jet2Header::kNone) return std::nullopt;
  HeaderReading reading;
  reading.format = &Jet2Format();
  HeaderFacts& facts = reading.facts;
  if (jet2 == Jet2Header::kEncrypted) {
    facts.page_key = DecryptJet2Header(head, db);
    facts.encrypted = true;
  }
  facts.format = Format::kJet2;
  facts.version_byte = probe.U8(kJet2VersionOffset);
  facts.sort_order = probe.U16(reading.format->header_sort_order);
  facts.code_page = probe.U16(reading.format->header_code_page);
  return reading;
}

}  // namespace jetstruct::jet
