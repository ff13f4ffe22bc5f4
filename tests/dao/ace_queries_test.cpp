// The stored queries of files that Access 2007 and later saved: their rows
// carry kinds that Jet 3 and Jet 4 never wrote, and every query, the
// hidden ones of forms and controls included, gets its SQL text.
#include <gtest/gtest.h>

#include <string>

#include "model_test_support.h"

namespace jetstruct::dao {
namespace {

struct AceQueryCase {
  const char* label;
  const char* fixture;
  std::u16string query;
  std::u16string sql;
};

void PrintTo(const AceQueryCase& c, std::ostream* os) { *os << c.label; }

class AceQueryTest : public testing::TestWithParam<AceQueryCase> {};

TEST_P(AceQueryTest, HasItsSqlText) {
  const auto folder = testing_support::SharedFixtures();
  if (folder.empty()) GTEST_SKIP() << "no ../shared fixtures";
  const std::filesystem::path path = folder / GetParam().fixture;
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no ../shared fixture " << GetParam().fixture;
  const auto database = testing_support::Open(path);
  const auto queries = database->QueryDefs();
  for (int32_t i = 0; i < queries->Count(); ++i) {
    const auto query = queries->Item(i);
    if (query->Name() != GetParam().query) continue;
    EXPECT_EQ(query->SQL(), GetParam().sql);
    return;
  }
  FAIL() << "no query " << testing_support::ToUtf8(GetParam().query);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, AceQueryTest,
    testing::Values(
        // A control's row source, with a mark row of kind 12.
        AceQueryCase{"ControlRowSource", "netkawai/Northwind.accdb",
                     u"~sq_cHome~sq_ccboCurrentEmployee",
                     u"SELECT [ID], [Employee Name], [Job Title]\r\nFROM [Employees Extended]\r\n"
                     u"ORDER BY [Employee Name];\r\n"},
        // A subform's source: a derived table and the link field's parameter.
        AceQueryCase{"SubformSource", "netkawai/Northwind.accdb", u"~sq_cHome~sq_csbfActiveOrders",
                     u"PARAMETERS __cboCurrentEmployee Value;\r\nSELECT DISTINCTROW *\r\n"
                     u"FROM (SELECT Orders.[Order ID], Orders.[Employee ID], Orders.[Customer ID], "
                     u"Orders.[Order Date], Orders.Taxes, [Order Price Totals].[Price Total], "
                     u"Customers.Company, Orders.[Status ID] FROM Customers INNER JOIN (Orders "
                     u"INNER JOIN [Order Price Totals] ON Orders.[Order ID]=[Order Price "
                     u"Totals].OrderID) ON Customers.ID=Orders.[Customer ID] WHERE ((Not "
                     u"(Orders.[Status ID])=3)) ORDER BY Orders.[Order Date] DESC)  AS Home\r\n"
                     u"WHERE ([__cboCurrentEmployee] = [Employee ID]);\r\n"},
        // Its row 12 names the hidden query that expands .Value.
        AceQueryCase{"MultiValuedReference", "solondon/DAOExamples_2007.accdb", u"qryMVExample2",
                     u"SELECT tblOrderMV.OrderId, tblOrderMV.Products.Value\r\nFROM tblOrderMV;\r\n"},
        // That hidden query, with rows of kinds 13 and 14.
        AceQueryCase{"ItsExpansion", "solondon/DAOExamples_2007.accdb",
                     u"qryMVExample2_1821EB54F9A04B25BD6FD87CB635BADA",
                     u"SELECT DISTINCTROW [tblOrderMV].[OrderId], "
                     u"[Products_6501FDAE6C384F2598CD29A470ECE25C].[Value], "
                     u"[Products_6501FDAE6C384F2598CD29A470ECE25C].[_Products]\r\n"
                     u"FROM tblOrderMV LEFT JOIN f_4FFD97C83C30494E82F1C218973A363C_Products AS "
                     u"Products_6501FDAE6C384F2598CD29A470ECE25C ON "
                     u"[tblOrderMV].[Products]=[Products_6501FDAE6C384F2598CD29A470ECE25C].[_Products];"
                     u"\r\n"},
        // An update whose row 12 has Flag 0.
        AceQueryCase{"UpdateWithFlagZero", "solondon/DAOExamples_2007.accdb",
                     u"qrySetZipForStateToNull",
                     u"PARAMETERS TheStateProvince Text;\r\n"
                     u"UPDATE Customers SET Customers.[ZIP/Postal Code] = Null\r\n"
                     u"WHERE (((Customers.[State/Province])=[TheStateProvince]));\r\n"}),
    [](const testing::TestParamInfo<AceQueryCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace jetstruct::dao
