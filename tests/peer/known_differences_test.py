"""Each documented kind takes exactly its own departure: a case it explains
and a near case it must leave unexplained."""

import unittest

from compare_peer_views import Difference
from known_differences import classify

SQL_CASES = [
    # name, model's SQL, peer's SQL (in Access's line ends), kinds
    ("non-ASCII name bracketed", "SELECT a\r\nFROM 商品;\r\n", "SELECT a\r\nFROM [商品];\r\n",
     ["sql-brackets"]),
    ("ASCII name bracketed", "SELECT a\r\nFROM t;\r\n", "SELECT a\r\nFROM [t];\r\n", []),
    ("insert list", "INSERT INTO t ( a, b )\r\nSELECT a, b\r\nFROM s;\r\n",
     "INSERT INTO t (a, b)\r\nSELECT a, b\r\nFROM s;\r\n", ["sql-insert-list"]),
    ("parameter size", "PARAMETERS p Text ( 255 );\r\nSELECT p;\r\n",
     "PARAMETERS p Text(255);\r\nSELECT p;\r\n", ["sql-parameter-size"]),
    ("call outside PARAMETERS", "SELECT Left ( a, 2 )\r\nFROM t;\r\n",
     "SELECT Left(a, 2)\r\nFROM t;\r\n", []),
    ("update set", "UPDATE t SET t.a = 1;\r\n", "UPDATE t\r\nSET t.a = 1;\r\n",
     ["sql-update-set"]),
    ("parameter brackets", "PARAMETERS [Forms]![F]![x] DateTime;\r\nSELECT a\r\nFROM t;\r\n",
     "PARAMETERS Forms!F!x DateTime;\r\nSELECT a\r\nFROM t;\r\n", ["sql-parameter-brackets"]),
    ("brackets outside PARAMETERS", "SELECT [a b]\r\nFROM t;\r\n", "SELECT a b\r\nFROM t;\r\n",
     []),
    ("TOP dropped", "SELECT TOP 10 a\r\nFROM t;\r\n", "SELECT a\r\nFROM t;\r\n",
     ["sql-top-dropped"]),
    ("another TOP", "SELECT TOP 10 a\r\nFROM t;\r\n", "SELECT TOP 5 a\r\nFROM t;\r\n", []),
    ("delete star", "DELETE *\r\nFROM t;\r\n", "DELETE \r\nFROM t;\r\n", ["sql-delete-star"]),
    ("delete of a table's columns", "DELETE t.*\r\nFROM t;\r\n", "DELETE \r\nFROM t;\r\n", []),
    ("union blank line", "SELECT a\r\nFROM t;\r\n\r\nUNION SELECT a\r\nFROM s;\r\n",
     "SELECT a\r\nFROM t;\r\nUNION SELECT a\r\nFROM s;\r\n", ["sql-union-blank-line"]),
    ("stored NUL", "DROP TABLE t;", "DROP TABLE t;\x00", ["sql-stored-nul"]),
    ("two departures", "PARAMETERS [a b] Long;\r\nUPDATE t SET t.x = [a b];\r\n",
     "PARAMETERS a b Long;\r\nUPDATE t\r\nSET t.x = [a b];\r\n",
     ["sql-update-set", "sql-parameter-brackets"]),
    ("columns in another order", "SELECT t.a, Year(t.d) AS [Year], Left(t.b, 2)\r\nFROM t;\r\n",
     "SELECT Left(t.b, 2), t.a, Year(t.d) AS [Year]\r\nFROM t;\r\n", ["sql-column-order"]),
    ("other columns", "SELECT t.a, t.b\r\nFROM t;\r\n", "SELECT t.a, t.c\r\nFROM t;\r\n", []),
    ("join conditions in another order", "SELECT *\r\nFROM a INNER JOIN b ON (a.x = b.x) AND "
     "(a.y = b.y);\r\n", "SELECT *\r\nFROM a INNER JOIN b ON (a.y = b.y) AND (a.x = b.x);\r\n",
     []),
]

ODBC_LINK = {"attributes": 0x20000000}
ODBC_VIEW = {"kind": "linkedODBC", "fields": [], "indexes": []}
PRIMARY_SIDE = {"foreign": True, "reference": {"isPrimaryTable": True}}

OBJECT_CASES = [
    # name, object, what, model value, peer value, context, kinds
    ("password refused", "database", "read", "failure 3031 Not a valid password.", "read",
     {"model_database": {"failure": {"number": 3031}}}, ["password-opened"]),
    ("damaged file refused", "database", "read", "failure 3049 Can't open database", "read",
     {"model_database": {"failure": {"number": 3049}}}, []),
    ("primary-side index", "table a index .rB", "presence", "absent", "present",
     {"peer_item": PRIMARY_SIDE}, ["primary-side-fk-index"]),
    ("referencing-side index", "table b index ab", "presence", "absent", "present",
     {"peer_item": {"foreign": True, "reference": {"isPrimaryTable": False}}}, []),
    ("ODBC link's field", "table l field x", "presence", "present", "absent",
     {"model_table": ODBC_LINK, "peer_table": ODBC_VIEW}, ["odbc-link-definition"]),
    ("local table's field", "table t field x", "presence", "present", "absent",
     {"model_table": {"attributes": 0}, "peer_table": dict(ODBC_VIEW, kind="local")}, []),
    ("unknown type byte", "table t field x", "Type", 72, 255,
     {"peer_item": {"typeName": "UNSUPPORTED_VARLEN"}}, ["unknown-type-byte"]),
    ("complex type", "table t field x", "Type", 18, 101,
     {"peer_item": {"typeName": "COMPLEX_TYPE"}}, []),
    ("version history not listed", "table t field VersionHistory_X", "presence", "absent",
     "present", {"peer_item": {"complexType": "VERSION_HISTORY"}}, ["version-history-hidden"]),
    ("attachment not listed", "table t field a", "presence", "absent", "present",
     {"peer_item": {"complexType": "ATTACHMENT"}}, []),
    ("calculated size", "table t field c", "Size", 8, 39,
     {"peer_item": {"calculated": True, "type": 7, "size": 39}, "model_item": {"size": 8}},
     ["calculated-size"]),
    ("plain size", "table t field c", "Size", 8, 39,
     {"peer_item": {"calculated": False, "type": 7, "size": 39}, "model_item": {"size": 8}}, []),
    ("calculated text size", "table t field c", "Size", 254, 243,
     {"peer_item": {"calculated": True, "type": 10, "size": 486}, "model_item": {"size": 254}},
     []),
    ("unsupported complex", "table t field x", "Type", 18, "complex UNSUPPORTED",
     {"peer_item": {"complexType": "UNSUPPORTED"}}, ["unknown-complex-type"]),
    ("pass-through unread", "query q", "read", "read", "failure java.lang.Unsupported",
     {"model_item": {"type": 144}, "peer_item": {"typeName": "UNKNOWN"}},
     ["pass-through-no-records"]),
    ("select unread", "query q", "read", "read", "failure java.lang.Unsupported",
     {"model_item": {"type": 0}, "peer_item": {"typeName": "UNKNOWN"}}, []),
    ("multi-valued answered 18", "table t field x", "Type", 18, 104,
     {"peer_item": {"complexType": "MULTI_VALUE"}}, []),
]


class KindsTest(unittest.TestCase):
    def test_sql(self):
        for name, model, peer, kinds in SQL_CASES:
            with self.subTest(name):
                difference = Difference("f", "query q", "SQL", model, peer, {})
                self.assertEqual(classify(difference), kinds)

    def test_objects(self):
        for name, obj, what, model, peer, context, kinds in OBJECT_CASES:
            with self.subTest(name):
                self.assertEqual(classify(Difference("f", obj, what, model, peer, context)), kinds)


if __name__ == "__main__":
    unittest.main()
