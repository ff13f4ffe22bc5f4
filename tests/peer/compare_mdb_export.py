#!/usr/bin/env python3
"""Compares the tables of a few shared fixtures, cell by cell, with libmdb's
`mdb-export` (mdbtools), a second reader of the rows, where it is right:
the columns of types it writes exactly (Yes/No, Byte, Integer, Long, Text,
Memo, Date/Time to the second, Binary and OLE as hex). Single, Double,
Currency and Decimal it writes in forms of its own (`%g`-like, rounded),
so they are left to the peer rows walk. mdb-export lists a table's columns
in the order of their entries, not of Fields: they are matched by name. Each
table's rows are compared as a multiset. Exits 77 (a skip) when the fixtures or mdb-export are absent.
"""

import argparse
import collections
import json
import pathlib
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from compare_peer_rows import SKIPPED, csv_records  # noqa: E402

# DAO's Field.Type of the columns compared: Boolean, Byte, Integer, Long,
# Date/Time, Binary, Text, OLE Object, Memo.
DB_BOOLEAN, DB_DATE, DB_BINARY, DB_LONG_BINARY = 1, 8, 9, 11
COMPARED = {1, 2, 3, 4, 8, 9, 10, 11, 12}

# Small files of each version whose every table libmdb reads: Access 97's
# Northwind (Jet 3), deleted columns (Jet 3, Jet 4, ACE), Unicode
# compression. (Dates before 1900 libmdb writes as 1900-01-00: none here.)
FILES = [
    "northwind-editor/Nwind.mdb",
    "mdb-reader/numericV2000.mdb",
    "mdb-reader/withdeletedcolV2016.accdb",
    "jackcess/delColTestV1997.mdb",
    "jackcess/delColTestV2000.mdb",
    "jackcess/testUnicodeCompV2003.mdb",
    "jackcess/test2V2000.mdb",
]


def cell(kind, value):
    """A value of either reader in one form: Null as None, dates to the
    second, hex in lower case."""
    if value is None:
        return None
    if kind == DB_DATE:
        return value[:19]
    if kind in (DB_BINARY, DB_LONG_BINARY):
        return value.lower()
    return value


def compare_table(dump, path, table, differences):
    kinds = [f["Type"] for f in table["fields"]]
    names = [f["Name"] for f in table["fields"]]
    ours = subprocess.run([dump, "--csv", str(path), table["Name"]], capture_output=True, check=False)
    theirs = subprocess.run(["mdb-export", "-b", "hex", "-T", "%Y-%m-%d %H:%M:%S", str(path),
                             table["Name"]], capture_output=True, check=False)
    where = f"{path.name}: {table['Name']}"
    if ours.returncode != 0 or theirs.returncode != 0:
        differences.append(f"{where}: status {ours.returncode}, mdb-export {theirs.returncode}")
        return 0
    our_rows, their_rows = csv_records(ours.stdout), csv_records(theirs.stdout)
    if our_rows[0] != names or sorted(their_rows[0]) != sorted(names):
        differences.append(f"{where}: header {our_rows[0]}, mdb-export {their_rows[0]}")
        return 0
    kept = [k for k, kind in enumerate(kinds) if kind in COMPARED]
    theirs_at = [their_rows[0].index(names[k]) for k in kept]

    def key(row, at):
        return tuple(cell(kinds[k], row[a]) for k, a in zip(kept, at))

    a = collections.Counter(key(r, kept) for r in our_rows[1:])
    b = collections.Counter(key(r, theirs_at) for r in their_rows[1:])
    for row in list((a - b).elements())[:3]:
        differences.append(f"{where}: row {row} not in mdb-export's")
    for row in list((b - a).elements())[:3]:
        differences.append(f"{where}: mdb-export's row {row} not in ours")
    return sum(a.values()) * len(kept)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dump", required=True)
    parser.add_argument("--fixtures", type=pathlib.Path, required=True)
    args = parser.parse_args()
    if not args.fixtures.is_dir():
        print(f"no ../shared fixtures (no folder {args.fixtures})")
        return SKIPPED
    if shutil.which("mdb-export") is None:
        print("mdbtools (mdb-export) is not installed")
        return SKIPPED
    differences, cells, tables = [], 0, 0
    for name in FILES:
        path = args.fixtures / name
        structure = json.loads(subprocess.run([args.dump, str(path)], capture_output=True,
                                              check=True).stdout)
        for table in structure["tableDefs"]:
            if table["Attributes"] & 0x80000002 or table["Connect"]:
                continue  # system tables and links
            table["fields"] = table.pop("fields")
            cells += compare_table(args.dump, path, table, differences)
            tables += 1
    for difference in differences:
        print(difference)
    print(f"{len(FILES)} files, {tables} tables, {cells} cells compared; "
          f"{len(differences)} differences")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
