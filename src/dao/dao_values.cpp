#include "dao/dao_values.h"

#include <algorithm>

namespace jetstruct::dao {
namespace {

// Catalog Flags bits behind the DAO attributes (see docs/dao-model.md).
constexpr uint32_t kFlagsSystemBits = 0x80000002u;
constexpr uint32_t kFlagsEngineSystem = 0x80000000u;
constexpr uint32_t kFlagsDeeplyHidden = 0x1;
constexpr uint32_t kFlagsAttachExclusive = 0x10000;
constexpr uint32_t kFlagsSavedPassword = 0x00100000;

// Jet column type bytes whose DAO constant differs from the byte.
constexpr uint8_t kJetBoolean = 0x01;
constexpr uint8_t kJetByte = 0x02;
constexpr uint8_t kJetInteger = 0x03;
constexpr uint8_t kJetLong = 0x04;
constexpr uint8_t kJetCurrency = 0x05;
constexpr uint8_t kJetSingle = 0x06;
constexpr uint8_t kJetDouble = 0x07;
constexpr uint8_t kJetDateTime = 0x08;
constexpr uint8_t kJetText = 0x0A;
constexpr uint8_t kJetOle = 0x0B;
constexpr uint8_t kJetMemo = 0x0C;
constexpr uint8_t kJetGuid = 0x0F;
constexpr uint8_t kJetDecimal = 0x10;
constexpr uint8_t kJetBigInt = 0x13;
constexpr uint8_t kJetExtendedDateTime = 0x14;

constexpr int16_t kDbGuid = 15;
constexpr int16_t kDbBigInt = 16;
constexpr int16_t kDbDecimal = 20;
constexpr int16_t kDbDateTimeExtended = 26;

// Each result of a calculated column is stored behind a header of its own
// and followed by a few bytes more; the column's length counts them.
constexpr int32_t kCalculatedValueOverhead = 23;

// Column flags bits.
constexpr uint8_t kColumnFixed = 0x01;
constexpr uint8_t kColumnUpdatable = 0x02;
constexpr uint8_t kColumnAutoLong = 0x04;
constexpr uint8_t kColumnReplication = 0x10;
constexpr uint8_t kColumnHyperlink = 0x80;

bool StartsWithOdbc(const std::u16string& text) {
  static constexpr char16_t kPrefix[] = u"ODBC;";
  if (text.size() < 5) return false;
  for (size_t i = 0; i < 5; ++i) {
    char16_t c = text[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (c != kPrefix[i]) return false;
  }
  return true;
}

}  // namespace

bool HasOwnCollatingOrder(uint8_t jet_type) { return jet_type == kJetText || jet_type == kJetMemo; }

bool IsEngineSystemTable(int32_t flags) {
  return (static_cast<uint32_t>(flags) & kFlagsEngineSystem) != 0;
}

int32_t TableAttributes(int16_t object_type, int32_t flags) {
  const uint32_t stored = static_cast<uint32_t>(flags);
  uint32_t attributes = stored & kFlagsSystemBits;
  if (stored & kFlagsDeeplyHidden) attributes |= kDbHiddenObject;
  const bool link = object_type == kObjectLink || object_type == kObjectOdbcLink;
  if (object_type == kObjectLink) attributes |= kDbAttachedTable;
  if (object_type == kObjectOdbcLink) attributes |= kDbAttachedOdbc;
  if (link && (stored & kFlagsAttachExclusive)) attributes |= kDbAttachExclusive;
  if (link && (stored & kFlagsSavedPassword)) attributes |= kDbAttachSavePwd;
  return static_cast<int32_t>(attributes);
}

std::u16string TableConnect(int16_t object_type, const std::u16string& stored_connect,
                            const std::u16string& stored_database) {
  if (object_type == kObjectOdbcLink) {
    return StartsWithOdbc(stored_connect) ? stored_connect : u"ODBC;" + stored_connect;
  }
  if (object_type != kObjectLink) return u"";
  std::u16string connect = stored_connect;
  if (!stored_database.empty()) {
    if (connect.empty() || connect.back() != u';') connect += u';';
    connect += u"DATABASE=";
    connect += stored_database;
  }
  return connect;
}

int16_t FieldType(uint8_t jet_type) {
  switch (jet_type) {
    case kJetGuid:
      return kDbGuid;
    case kJetDecimal:
      return kDbDecimal;
    case kJetBigInt:
      return kDbBigInt;
    case kJetExtendedDateTime:
      return kDbDateTimeExtended;
    default:
      return jet_type;
  }
}

int32_t FieldSize(uint8_t jet_type, int32_t stored_length, bool unicode) {
  switch (jet_type) {
    case kJetBoolean:
    case kJetByte:
      return 1;
    case kJetInteger:
      return 2;
    case kJetLong:
    case kJetSingle:
      return 4;
    case kJetCurrency:
    case kJetDouble:
    case kJetDateTime:
    case kJetBigInt:
      return 8;
    case kJetGuid:
      return 16;
    case kJetOle:
    case kJetMemo:
      return 0;
    case kJetText:
      return unicode ? stored_length / 2 : stored_length;
    default:
      return stored_length;
  }
}

int32_t CalculatedFieldSize(uint8_t result_type, int32_t stored_length, bool unicode) {
  return FieldSize(result_type, std::max(0, stored_length - kCalculatedValueOverhead), unicode);
}

int16_t MultiValuedFieldType(uint8_t value_type) {
  switch (value_type) {
    case kJetByte:
      return 102;  // dbComplexByte
    case kJetInteger:
      return 103;  // dbComplexInteger
    case kJetLong:
      return 104;  // dbComplexLong
    case kJetSingle:
      return 105;  // dbComplexSingle
    case kJetDouble:
      return 106;  // dbComplexDouble
    case kJetGuid:
      return 107;  // dbComplexGUID
    case kJetDecimal:
      return 108;  // dbComplexDecimal
    case kJetText:
      return 109;  // dbComplexText
    default:
      return 0;
  }
}

int32_t FieldAttributes(uint8_t column_flags) {
  int32_t attributes = (column_flags & kColumnFixed) ? kDbFixedField : kDbVariableField;
  // DAO's AutoNumber attribute is the Long one's ("incremented to a unique
  // Long integer"); bit 0x40 is not used, as Jet 3 sets it on ordinary text,
  // date and currency columns too.
  const bool auto_increment = (column_flags & kColumnAutoLong) != 0;
  if (auto_increment) attributes |= kDbAutoIncrField;
  if ((column_flags & kColumnUpdatable) && !auto_increment) attributes |= kDbUpdatableField;
  if (column_flags & kColumnReplication) attributes |= kDbSystemField;
  if (column_flags & kColumnHyperlink) attributes |= kDbHyperlinkField;
  return attributes;
}

std::u16string VersionText(uint8_t format_byte) {
  switch (format_byte) {
    case 0x00:
      return u"3.0";
    case 0x01:
      return u"4.0";
    case 0x02:
      return u"12.0";
    case 0x03:
      return u"14.0";
    case 0x04:
      return u"15.0";
    case 0x07:  // Jet 1/2 (their own byte, past ACE's)
      return u"1.0";
    case 0x08:
      return u"1.1";
    case 0x09:
      return u"2.0";
    default:
      return u"16.0";
  }
}

bool QueryReturnsRecords(int16_t query_type, bool stored) {
  switch (query_type) {
    case 32:   // delete
    case 48:   // update
    case 64:   // append
    case 80:   // make-table
    case 96:   // data definition
    case 144:  // pass-through that returns nothing
      return false;
    case 112:  // pass-through
      return stored;
    default:
      return true;
  }
}

}  // namespace jetstruct::dao
