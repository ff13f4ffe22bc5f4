#include <cstdint>
#include <string_view>

#include "gateway/response_writer.h"
#include "report/listings.h"
#include "report/value_forms.h"

namespace jetstruct::report {
namespace {

std::u16string_view QueryTypeLine(int16_t type) {
  switch (type) {
    case 0: return u"<br>dbQSelect 選択クエリー";
    case 16: return u"<br>dbQCrosstab クロス集計クエリー";
    case 32: return u"<br>dbQDelete 削除クエリー";
    case 48: return u"<br>dbQUpdate 更新クエリー";
    case 64: return u"<br>dbQAppend 追加クエリー";
    case 80: return u"<br>dbQMakeTable テーブル作成クエリー";
    case 96: return u"<br>dbQDDL データ定義クエリー";
    case 112: return u"<br>dbQSQLPassThrough パススルー &  クエリー";
    case 128: return u"<br>dbQSetOperation ユニオン クエリー";
    case 144: return u"<br>dbQSPTBulk";
    case 240: return u"<br>dbQAction アクション クエリー";
    default: return u"<br>????? その他のクエリー";
  }
}

void WriteRelationField(const dbmodel::Field& field) {
  gateway::WriteLine(u"<br>");
  WriteValueLine(u"<br>Name:", field.Name());
  WriteValueLine(u"<br>ForeignName:", field.ForeignName());
}

void WriteRelation(const dbmodel::Relation& relation) {
  gateway::WriteLine(u"<br>");
  WriteValueLine(u"<br>Name:", relation.Name());
  WriteValueLine(u"<br>attributes:", DecimalText(relation.Attributes()));
  WriteValueLine(u"<br>Table:", relation.Table());
  WriteValueLine(u"<br>Foriegntable:", relation.ForeignTable());
  ForEachItem(*relation.Fields(), WriteRelationField);
}

void WriteQueryDef(const dbmodel::QueryDef& querydef) {
  gateway::WriteLine(u"<br>");
  gateway::WriteLine(u"<br>--- QUERYDEFS ---");
  gateway::WriteLine(u"<br>");
  WriteValueLine(u"<br>Name:", querydef.Name());
  WriteValueLine(u"<br>DateCreated:", DateTimeText(querydef.DateCreated()));
  WriteValueLine(u"<br>LastUpdated:", DateTimeText(querydef.LastUpdated()));
  WriteUpdatableLine(querydef.Updatable());
  WriteValueLine(u"<br>Connect:", ConnectText(querydef.Connect()));
  WriteValueLine(u"<br>ODBCTimeout:", DecimalText(querydef.ODBCTimeout()));
  WriteValueLine(u"<br>RecordsAffected:", DecimalText(querydef.RecordsAffected()));
  WriteValueLine(u"<br>ReturnsRecords:", TruthWord(querydef.ReturnsRecords()));
  WriteValueLine(u"<br>SQL:", querydef.SQL());
  WriteValueLine(u"<br>Type:", DecimalText(querydef.Type()));
  gateway::WriteLine(QueryTypeLine(querydef.Type()));
}

}  // namespace

void WriteRelationsListing(const dbmodel::Database& database) {
  gateway::WriteLine(u"<br>");
  gateway::WriteLine(u"<br>--- RELATIONS ---");
  ForEachItem(*database.Relations(), WriteRelation);
}

void WriteQueryDefsListing(const dbmodel::Database& database) {
  ForEachItem(*database.QueryDefs(), WriteQueryDef);
}

}  // namespace jetstruct::report
