#include "jetwrite/sample_database.h"

#include <utility>

namespace jetstruct::jetwrite {
namespace {

constexpr double kApril2024 = 45383;  // 2024-04-01, an OLE date

Column Key(std::u16string name) {
  Column c = MakeColumn(std::move(name), ColumnType::kLong);
  c.autoincrement = true;
  return c;
}

Value Yen(int64_t yen) { return yen * 10000; }  // Currency is kept in ten-thousandths

Table Customers() {
  Table t;
  t.name = u"顧客";
  Column company = MakeColumn(u"会社名", ColumnType::kText, 40);
  company.properties = {BoolProperty(u"Required", true), BoolProperty(u"AllowZeroLength", false)};
  Column since = MakeColumn(u"登録日", ColumnType::kDateTime);
  since.properties = {MemoProperty(u"DefaultValue", u"Date()")};
  Column note = MakeColumn(u"備考", ColumnType::kMemo);
  note.properties = {MemoProperty(u"Description", u"取引上の注意", false)};
  Column site = MakeColumn(u"ホームページ", ColumnType::kMemo);
  site.hyperlink = true;
  t.columns = {Key(u"顧客ID"),
               company,
               MakeColumn(u"担当者名", ColumnType::kText, 30),
               MakeColumn(u"電話番号", ColumnType::kText, 24),
               MakeColumn(u"住所", ColumnType::kText, 60),
               since,
               note,
               site};
  Index by_name;
  by_name.name = u"会社名";
  by_name.columns = {{u"会社名", false}};
  t.indexes = {PrimaryKeyIndex({u"顧客ID"}), by_name};
  t.properties = {MemoProperty(u"Description", u"得意先の一覧", false)};
  t.rows = {
      {int64_t{1}, u"株式会社さくら商事", u"山田 太郎", u"03-1234-5678", u"東京都千代田区丸の内1-1",
       kApril2024, u"月末締め翌月払い", u"さくら商事#http://sakura.example.jp/#"},
      {int64_t{2}, u"有限会社みどり屋", u"鈴木 花子", u"06-2345-6789", u"大阪府大阪市北区梅田2-2",
       kApril2024 + 3, std::monostate{}, std::monostate{}},
      {int64_t{3}, u"ひかり電機株式会社", u"佐藤 一郎", u"052-345-6789", u"愛知県名古屋市中区栄3-3",
       kApril2024 + 10.5, u"", std::monostate{}},
  };
  return t;
}

Table Products() {
  Table t;
  t.name = u"商品";
  Column name = MakeColumn(u"商品名", ColumnType::kText, 40);
  name.properties = {BoolProperty(u"Required", true)};
  Column price = MakeColumn(u"単価", ColumnType::kCurrency);
  price.properties = {MemoProperty(u"DefaultValue", u"0"), TextProperty(u"ValidationRule", u">=0"),
                      TextProperty(u"ValidationText", u"単価は 0 円以上にしてください。")};
  Column code = MakeColumn(u"商品コード", ColumnType::kText, 8);
  code.fixed = true;
  t.columns = {Key(u"商品ID"),
               name,
               code,
               price,
               MakeColumn(u"在庫数", ColumnType::kInteger),
               MakeColumn(u"販売中止", ColumnType::kBoolean),
               MakeColumn(u"写真", ColumnType::kOle)};
  Index unique_name;
  unique_name.name = u"商品名";
  unique_name.columns = {{u"商品名", false}};
  unique_name.unique = true;
  Index by_code;
  by_code.name = u"商品コード";
  by_code.columns = {{u"商品コード", false}};
  by_code.ignore_nulls = true;
  t.indexes = {PrimaryKeyIndex({u"商品ID"}), unique_name, by_code};
  t.properties = {TextProperty(u"ValidationRule", u"[在庫数]>=0"),
                  TextProperty(u"ValidationText", u"在庫数が負になっています。")};
  t.rows = {
      {int64_t{1}, u"緑茶 500ml", u"D0000001", Yen(120), int64_t{240}, false, std::monostate{}},
      {int64_t{2}, u"ほうじ茶 2L", u"D0000002", Yen(280), int64_t{60}, false, std::monostate{}},
      {int64_t{3}, u"煎餅 詰め合わせ", u"F0000001", Yen(1500), int64_t{0}, true,
       Bytes{std::string("\x01\x02\x03\x04", 4)}},
  };
  return t;
}

Table Orders() {
  Table t;
  t.name = u"受注";
  Column shipped = MakeColumn(u"出荷済み", ColumnType::kBoolean);
  shipped.properties = {MemoProperty(u"DefaultValue", u"No")};
  t.columns = {Key(u"受注ID"), MakeColumn(u"顧客ID", ColumnType::kLong),
               MakeColumn(u"受注日", ColumnType::kDateTime), shipped,
               MakeColumn(u"送料", ColumnType::kCurrency)};
  Index by_date;
  by_date.name = u"受注日";
  by_date.columns = {{u"受注日", true}};
  t.indexes = {PrimaryKeyIndex({u"受注ID"}), by_date};
  t.rows = {
      {int64_t{1}, int64_t{1}, kApril2024 + 1, true, Yen(500)},
      {int64_t{2}, int64_t{2}, kApril2024 + 4, false, Yen(0)},
      {int64_t{3}, int64_t{1}, kApril2024 + 12, false, Yen(800)},
  };
  return t;
}

Table OrderLines() {
  Table t;
  t.name = u"受注明細";
  Column quantity = MakeColumn(u"数量", ColumnType::kInteger);
  quantity.properties = {
      MemoProperty(u"DefaultValue", u"1"), TextProperty(u"ValidationRule", u">0"),
      TextProperty(u"ValidationText", u"数量は 1 以上です。"), BoolProperty(u"Required", true)};
  t.columns = {MakeColumn(u"受注ID", ColumnType::kLong), MakeColumn(u"商品ID", ColumnType::kLong),
               quantity, MakeColumn(u"単価", ColumnType::kCurrency),
               MakeColumn(u"割引", ColumnType::kSingle)};
  t.indexes = {PrimaryKeyIndex({u"受注ID", u"商品ID"})};
  t.rows = {
      {int64_t{1}, int64_t{1}, int64_t{24}, Yen(120), 0.0},
      {int64_t{1}, int64_t{3}, int64_t{2}, Yen(1500), 0.1},
      {int64_t{2}, int64_t{2}, int64_t{6}, Yen(280), 0.0},
      {int64_t{3}, int64_t{1}, int64_t{48}, Yen(115), 0.05},
  };
  return t;
}

Relationship Relate(std::u16string table, std::u16string foreign, std::u16string column,
                    bool cascade_updates, bool cascade_deletes) {
  Relationship r;
  r.name = table + foreign;
  r.table = std::move(table);
  r.foreign_table = std::move(foreign);
  r.columns = {{column, column}};
  r.cascade_updates = cascade_updates;
  r.cascade_deletes = cascade_deletes;
  return r;
}

std::vector<Query> Queries() {
  std::vector<Query> qs;
  {
    Query q;
    q.name = u"顧客別受注一覧";
    q.parameters = {{u"開始日", ParameterType::kDateTime, 0}};
    q.tables = {{u"顧客", u"", u""}, {u"受注", u"", u""}};
    q.columns = {{u"[顧客].[会社名]", u"", u"", 0},
                 {u"[受注].[受注日]", u"", u"", 0},
                 {u"[受注].[送料]", u"送料合計", u"", 0}};
    q.joins = {{u"顧客", u"受注", JoinKind::kInner, u"[顧客].[顧客ID]=[受注].[顧客ID]"}};
    q.where = u"((([受注].[受注日])>=[開始日]))";
    q.order_by = {{u"[顧客].[会社名]", false}, {u"[受注].[受注日]", true}};
    q.properties = {LongProperty(u"ODBCTimeout", 60, false)};
    qs.push_back(q);
  }
  {
    Query q;
    q.name = u"月別商品売上";
    q.type = QueryType::kCrosstab;
    q.tables = {{u"受注", u"", u""}, {u"受注明細", u"", u""}, {u"商品", u"", u""}};
    q.joins = {{u"受注", u"受注明細", JoinKind::kInner, u"[受注].[受注ID]=[受注明細].[受注ID]"},
               {u"商品", u"受注明細", JoinKind::kInner, u"[商品].[商品ID]=[受注明細].[商品ID]"}};
    q.columns = {{u"Sum([受注明細].[数量])", u"数量の合計", u"", 0},
                 {u"[商品].[商品名]", u"", u"", kCrosstabRowHeading},
                 {u"Format([受注].[受注日],\"yyyy/mm\")", u"", u"", kCrosstabPivot}};
    q.group_by = {{u"[商品].[商品名]", kCrosstabRowHeading},
                  {u"Format([受注].[受注日],\"yyyy/mm\")", 0}};
    qs.push_back(q);
  }
  {
    Query q;
    q.name = u"単価値上げ";
    q.type = QueryType::kUpdate;
    q.tables = {{u"商品", u"", u""}};
    q.columns = {{u"[単価]*1.05", u"", u"[商品].[単価]", 0}};
    q.where = u"((([商品].[販売中止])=No))";
    qs.push_back(q);
  }
  {
    Query q;
    q.name = u"受注履歴追加";
    q.type = QueryType::kAppend;
    q.target = u"受注履歴";
    q.tables = {{u"受注", u"", u""}};
    q.columns = {{u"[受注].[受注ID]", u"", u"受注ID", 0}, {u"[受注].[受注日]", u"", u"受注日", 0}};
    q.where = u"((([受注].[出荷済み])=Yes))";
    qs.push_back(q);
  }
  {
    Query q;
    q.name = u"受注履歴作成";
    q.type = QueryType::kMakeTable;
    q.target = u"受注履歴";
    q.tables = {{u"受注", u"", u""}};
    q.select_options = kSelectAllFields;
    qs.push_back(q);
  }
  {
    Query q;
    q.name = u"出荷済み受注削除";
    q.type = QueryType::kDelete;
    q.tables = {{u"受注", u"", u""}};
    q.columns = {{u"[受注].[出荷済み]", u"", u"", 0}};
    q.where = u"((([受注].[出荷済み])=Yes))";
    qs.push_back(q);
  }
  {
    Query q;
    q.name = u"取引先一覧";
    q.type = QueryType::kUnion;
    q.select_options = kSelectDistinct;  // UNION, not UNION ALL
    q.union_left = u"SELECT [会社名] FROM [顧客]";
    q.union_right = u"SELECT [仕入先名] FROM [仕入先]";
    q.order_by = {{u"[会社名]", false}};
    qs.push_back(q);
  }
  {
    Query q;
    q.name = u"上位商品";
    q.select_options = kSelectDistinct | kSelectTop;
    q.top = u"2";
    q.tables = {{u"商品", u"p", u""}};
    q.columns = {{u"p.商品名", u"", u"", 0}, {u"p.単価", u"", u"", 0}};
    q.order_by = {{u"p.単価", true}};
    qs.push_back(q);
  }
  return qs;
}

}  // namespace

Database SampleDatabase(Format format) {
  Database db;
  db.format = format;
  db.code_page = 932;
  db.sort_order = 1041;
  db.creation_date = kApril2024 + 0.375;  // 2024-04-01 09:00
  db.properties = {TextProperty(u"Title", u"受注管理", false)};
  db.tables = {Customers(), Products(), Orders(), OrderLines()};
  db.relationships = {Relate(u"顧客", u"受注", u"顧客ID", true, false),
                      Relate(u"受注", u"受注明細", u"受注ID", false, true),
                      Relate(u"商品", u"受注明細", u"商品ID", false, false)};
  LinkedTable suppliers;
  suppliers.name = u"仕入先";
  suppliers.database = u"C:\\データ\\仕入管理.mdb";
  suppliers.foreign_name = u"仕入先";
  db.linked_tables = {suppliers};
  db.queries = Queries();
  return db;
}

}  // namespace jetstruct::jetwrite
