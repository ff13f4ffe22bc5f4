#include <cstdint>
#include <memory>
#include <string_view>

#include "gateway/response_writer.h"
#include "report/listings.h"
#include "report/value_forms.h"

namespace jetstruct::report {
namespace {

// A system object is marked by bit 31 or bit 1; either alone is enough.
constexpr uint32_t kSystemObjectMask = 0x80000002;

struct AttributeFlagLine {
  uint32_t mask;
  std::u16string_view line;
};
// Tested in this order; the last one also ends the table's entry.
constexpr AttributeFlagLine kTableFlagLines[] = {
    {0x40000000, u"<br>Attached Table"},
    {0x20000000, u"<br>ODBC Attached Table"},
    {0x10000, u"<br>Exclusive Attached Table"},
    {kSystemObjectMask, u"<br>System Object"},
};

bool HasBits(int32_t attributes, uint32_t mask) {
  return (static_cast<uint32_t>(attributes) & mask) != 0;
}

std::u16string_view FieldTypeLine(int16_t type) {
  switch (type) {
    case 1: return u"<br>dbBoolean    Yes/No 型";
    case 2: return u"<br>dbByte       バイト型 (Byte)";
    case 3: return u"<br>dbInteger    整数型 (Integer)";
    case 4: return u"<br>dbLong       長整数型 (Long)";
    case 5: return u"<br>dbCurrency   通貨型 (Currency)";
    case 6: return u"<br>dbSingle     単精度浮動小数点数型 (Single)";
    case 7: return u"<br>dbDouble     倍精度浮動小数点数型 (Double)";
    case 8: return u"<br>dbDate       日付 / 時刻型";
    case 10: return u"<br>dbText       テキスト型";
    case 11: return u"<br>dbLongBinary OLE オブジェクト型";
    case 12: return u"<br>dbMemo       メモ型";
    default: return u"<br>??????       その他のデータ型";
  }
}

void WriteField(const dbmodel::Field& field) {
  gateway::WriteLine(u"<br>");
  WriteValueLine(u"<br>Name:", field.Name());
  WriteValueLine(u"<br>Type:", DecimalText(field.Type()));
  gateway::WriteLine(FieldTypeLine(field.Type()));
  WriteValueLine(u"<br>Size:", DecimalText(field.Size()));
  WriteValueLine(u"<br>Attribute Bits:", HexText(field.Attributes()));
  WriteValueLine(u"<br>Collating Order:", DecimalText(field.CollatingOrder()));
  WriteValueLine(u"<br>Ordinal Position:", DecimalText(field.OrdinalPosition()));
  WriteValueLine(u"<br>Source Field:", field.SourceField());
  WriteValueLine(u"<br>Source Table:", field.SourceTable());
  if (HasBits(field.Attributes(), kSystemObjectMask)) gateway::WriteLine(u"<br>System Object");
  WriteValueLine(u"<br>AllowZeroLength:", TruthWord(field.AllowZeroLength()));
  WriteValueLine(u"<br>DataUpdatable:", TruthWord(field.DataUpdatable()));
  WriteValueLine(u"<br>DefaultValue:", ValueText(field.DefaultValue()));
  WriteValueLine(u"<br>Required:", TruthWord(field.Required()));
  WriteValueLine(u"<br>ValidationRule:", field.ValidationRule());
  WriteValueLine(u"<br>ValidationText:", field.ValidationText());
}

using IndexTruth = dbmodel::Truth (dbmodel::Index::*)() const;
struct IndexTruthLine {
  std::u16string_view label;
  IndexTruth property;
};
constexpr IndexTruthLine kIndexTruthLines[] = {
    {u"<br>Clustered:", &dbmodel::Index::Clustered},
    {u"<br>Foreign:", &dbmodel::Index::Foreign},
    {u"<br>IgnoreNulls:", &dbmodel::Index::IgnoreNulls},
    {u"<br>Primary:", &dbmodel::Index::Primary},
    {u"<br>Unique:", &dbmodel::Index::Unique},
    {u"<br>Required:", &dbmodel::Index::Required},
};

void WriteIndex(const dbmodel::Index& index) {
  gateway::WriteLine(u"<br>");
  WriteValueLine(u"<br>Name:", index.Name());
  for (const IndexTruthLine& truth_line : kIndexTruthLines) {
    WriteValueLine(truth_line.label, TruthWord((index.*truth_line.property)()));
  }
  WriteValueLine(u"<br>DistinctCount:", DecimalText(index.DistinctCount()));
  ForEachItem(*index.Fields(),
              [](const dbmodel::Field& field) { WriteValueLine(u"<br>Name:", field.Name()); });
}

void WriteTableDef(const dbmodel::TableDef& tabledef) {
  gateway::WriteLine(u"<br>");
  gateway::WriteLine(u"<br>--- TABLEDEFS ---");
  gateway::WriteLine(u"<br>");
  WriteValueLine(u"<br>Name:", tabledef.Name());
  WriteValueLine(u"<br>DateCreated:", DateTimeText(tabledef.DateCreated()));
  WriteValueLine(u"<br>LastUpdated:", DateTimeText(tabledef.LastUpdated()));
  WriteUpdatableLine(tabledef.Updatable());
  WriteValueLine(u"<br>ConflictTable(3.0):", tabledef.ConflictTable());
  WriteValueLine(u"<br>Connect:", ConnectText(tabledef.Connect()));
  WriteValueLine(u"<br>RecordCount:", DecimalText(tabledef.RecordCount()));
  WriteValueLine(u"<br>SourceTableName:", tabledef.SourceTableName());
  WriteValueLine(u"<br>ValidationRule:", tabledef.ValidationRule());
  WriteValueLine(u"<br>ValidationText:", tabledef.ValidationText());
  WriteValueLine(u"<br>Attributes: ", HexText(tabledef.Attributes()));
  for (const AttributeFlagLine& flag : kTableFlagLines) {
    if (!HasBits(tabledef.Attributes(), flag.mask)) continue;
    gateway::WriteLine(flag.line);
    // A system object is listed without its fields and indexes.
    if (flag.mask == kSystemObjectMask) return;
  }

  gateway::WriteLine(u"<br>");
  gateway::WriteLine(u"<br>--- FIELDS ---");
  ForEachItem(*tabledef.Fields(), WriteField);

  gateway::WriteLine(u"<br>");
  gateway::WriteLine(u"<br>--- INDEXES ---");
  ForEachItem(*tabledef.Indexes(), WriteIndex);
}

}  // namespace

void WriteTableDefsListing(const dbmodel::Database& database) {
  ForEachItem(*database.TableDefs(), WriteTableDef);
}

}  // namespace jetstruct::report
