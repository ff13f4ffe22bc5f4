#include "sample_pages.h"

#include "page_capture.h"

namespace jetstruct::report::testing {

Lines SalesSummary() {
  return Concat({PageHead("C:\\db\\sales.mdbの構造"),
                {
                    "C:\\db\\sales.mdbの構造",
                    "<br>",
                    "<br>--- DATABASE ---",
                    "<br>",
                    "<br>Name:C:\\db\\sales.mdb",
                    "<br>Connect string:",
                    "<br>Transactons supported?:True",
                    "<br>Updatable?:True",
                    "<br>Sort order:1041",
                    "<br>Query time-out:60",
                    "<br>Records Affected:0",
                    "<br>Version:3.0",
                }});
}

Lines TableLines(const std::string& name, const std::string& attributes_hex) {
  return {
      "<br>",
      "<br>--- TABLEDEFS ---",
      "<br>",
      "<br>Name:" + name,
      "<br>DateCreated:1997/03/05 9:07:00",
      "<br>LastUpdated:1997/03/05",
      "<br>Updatable",
      "<br>ConflictTable(3.0):",
      "<br>Connect:",
      "<br>RecordCount:0",
      "<br>SourceTableName:",
      "<br>ValidationRule:",
      "<br>ValidationText:",
      "<br>Attributes: " + attributes_hex,
  };
}

Lines FieldLines(const std::string& name, const std::string& type, const std::string& type_line,
                 const std::string& default_value) {
  return {
      "<br>",
      "<br>Name:" + name,
      "<br>Type:" + type,
      type_line,
      "<br>Size:4",
      "<br>Attribute Bits:21",
      "<br>Collating Order:1033",
      "<br>Ordinal Position:0",
      "<br>Source Field:",
      "<br>Source Table:",
      "<br>AllowZeroLength:False",
      "<br>DataUpdatable:False",
      "<br>DefaultValue:" + default_value,
      "<br>Required:False",
      "<br>ValidationRule:",
      "<br>ValidationText:",
  };
}

Lines QueryLines(const std::string& name, const std::string& type, const std::string& type_line) {
  return {
      "<br>",
      "<br>--- QUERYDEFS ---",
      "<br>",
      "<br>Name:" + name,
      "<br>DateCreated:1997/03/05 9:07:00",
      "<br>LastUpdated:1997/03/05",
      "<br>Updatable",
      "<br>Connect:",
      "<br>ODBCTimeout:60",
      "<br>RecordsAffected:0",
      "<br>ReturnsRecords:True",
      "<br>SQL:",
      "<br>Type:" + type,
      type_line,
  };
}

Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

DatabaseData OneOfEverything() {
  return DatabaseData{
      .tabledefs = {{.name = u"Customers",
                     .record_count = 91,
                     .fields = {{.name = u"CustomerID", .default_value = Text(u"0")}},
                     .indexes = {{.name = u"PrimaryKey", .fields = {{.name = u"CustomerID"}}}}}},
      .relations = {{.name = u"CustomersOrders",
                     .table = u"Customers",
                     .foreign_table = u"Orders",
                     .fields = {{.name = u"CustomerID", .foreign_name = u"CustID"}}}},
      .querydefs = {{.name = u"Invoices", .sql = u"SELECT 1;"}},
  };
}

Lines OneOfEverythingPage() {
  return Concat({SalesSummary(),
                 {
                     "<br>",
                     "<br>--- TABLEDEFS ---",
                     "<br>",
                     "<br>Name:Customers",
                     "<br>DateCreated:1997/03/05 9:07:00",
                     "<br>LastUpdated:1997/03/05",
                     "<br>Updatable",
                     "<br>ConflictTable(3.0):",
                     "<br>Connect:",
                     "<br>RecordCount:91",
                     "<br>SourceTableName:",
                     "<br>ValidationRule:",
                     "<br>ValidationText:",
                     "<br>Attributes: 0",
                 },
                 kFieldsHeading, FieldLines("CustomerID", "4", kLongTypeLine, "0"), kIndexesHeading,
                 {
                     "<br>",
                     "<br>Name:PrimaryKey",
                     "<br>Clustered:False",
                     "<br>Foreign:False",
                     "<br>IgnoreNulls:False",
                     "<br>Primary:False",
                     "<br>Unique:False",
                     "<br>Required:False",
                     "<br>DistinctCount:0",
                     "<br>Name:CustomerID",
                     "<br>",
                     "<br>--- RELATIONS ---",
                     "<br>",
                     "<br>Name:CustomersOrders",
                     "<br>attributes:0",
                     "<br>Table:Customers",
                     "<br>Foriegntable:Orders",
                     "<br>",
                     "<br>Name:CustomerID",
                     "<br>ForeignName:CustID",
                     "<br>",
                     "<br>--- QUERYDEFS ---",
                     "<br>",
                     "<br>Name:Invoices",
                     "<br>DateCreated:1997/03/05 9:07:00",
                     "<br>LastUpdated:1997/03/05",
                     "<br>Updatable",
                     "<br>Connect:",
                     "<br>ODBCTimeout:60",
                     "<br>RecordsAffected:0",
                     "<br>ReturnsRecords:True",
                     "<br>SQL:SELECT 1;",
                     "<br>Type:0",
                     "<br>dbQSelect 選択クエリー",
                 },
                 kFoot});
}

}  // namespace jetstruct::report::testing
