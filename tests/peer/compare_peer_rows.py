#!/usr/bin/env python3
"""Compares every row of every local table of every shared fixture, cell by
cell, with the rows an independent reader (Jackcess, peer-views/jackcess-rows/)
reads from it.

`jetstruct-dump --csv-dir` writes each file's tables into a scratch folder
(removed afterwards); each table's header must be the peer's field names, and
its rows, as a multiset (the peer lists them in its scan order), the peer's:
integers and exact decimals as their exact text, Single and Double by binary
value, dates to the millisecond, text and bytes exactly. Every difference is
printed and sorted into one of the kinds of ROW_KINDS (docs/rows.md lists
each); the run fails on a difference of no documented kind, and on a kind
documented that no difference needs. Exits 77 (a skip) when the fixtures or
the peer rows are absent.
"""

import argparse
import collections
import concurrent.futures
import json
import re
import pathlib
import struct
import subprocess
import sys
import tempfile

SKIPPED = 77
JET_SINGLE, JET_DOUBLE, JET_DATE, JET_EXT_DATE = 6, 7, 8, 20

# The documented kinds of difference (docs/rows.md, "Against the peer's
# rows"), each with its predicate over one difference: (where, what, detail,
# cells), cells the differing (field, ours, peer's) of a row.
CP1252_UNASSIGNED = "\x81\x8d\x8f\x90\x9d"


def unassigned_1252(d):
    return d[1] == "cell" and all(
        isinstance(ours, str) and isinstance(theirs, str)
        and ours.translate({ord(c): "\ufffd" for c in CP1252_UNASSIGNED}) == theirs
        for _, ours, theirs in d[3])


ROW_KINDS = {
    "version-history": (
        "the peer lists an append-only memo's version-history column, which DAO's Fields and "
        "Access leave out; the export lists the fields DAO does",
        lambda d: d[1] == "version-history"),
    "password": (
        "the peer reads a file with a database password, which the export refuses (3031) "
        "as Access does without the password",
        lambda d: d[1] == "failure" and "(error 3031)" in d[2]),
    "unassigned-1252": (
        "bytes 81, 8D, 8F, 90, 9D of Jet 3 text in code page 1252: the peer reads them as "
        "U+FFFD, the export as Windows does, U+0081, U+008D, U+008F, U+0090, U+009D",
        unassigned_1252),
}


def csv_records(data):
    """RFC 4180 records of `data` (bytes, UTF-8), each field a str, or None
    for an empty unquoted field (Null)."""
    text = data.decode("utf-8")
    records, field, record, at, quoted = [], [], [], 0, False
    started = False
    while at < len(text):
        c = text[at]
        if quoted:
            if c == '"':
                if at + 1 < len(text) and text[at + 1] == '"':
                    field.append('"')
                    at += 1
                else:
                    quoted = False
            else:
                field.append(c)
        elif c == '"':
            quoted, started = True, True
        elif c == ",":
            record.append("".join(field) if field or started else None)
            field, started = [], False
        elif c == "\n":
            record.append("".join(field) if field or started else None)
            records.append(record)
            field, record, started = [], [], False
        else:
            field.append(c)
        at += 1
    if record or field:
        raise ValueError("a record without its line end")
    return records


def csv_name(table):
    """The file name jetstruct-dump writes the table into, without .csv."""
    out = bytearray()
    for b in table.encode("utf-8", errors="replace"):
        out += f"%{b:02X}".encode() if b < 0x20 or b == 0x7F or b in b"/%" else bytes([b])
    return out.decode("utf-8")


def peer_cell(field, value):
    """The peer's value in the export's form, as a comparable key."""
    if value is None:
        return None
    kind = field["type"]
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, dict):
        if "hex" in value:
            return value["hex"]
        if "complexId" in value:
            return str(value["complexId"])
    if kind == JET_SINGLE:
        return ("single", struct.pack("<f", float(value)))
    if kind == JET_DOUBLE:
        return ("double", struct.pack("<d", float(value)))
    if kind == JET_DATE and not field.get("calculated_text"):
        return value.replace("T", " ")[:23]
    if kind == JET_EXT_DATE:
        return value.replace("T", " ")
    return value


def our_cell(field, value):
    if value is None:
        return None
    kind = field["type"]
    if kind == JET_SINGLE:
        try:
            return ("single", struct.pack("<f", float(value)))
        except (ValueError, OverflowError):
            return value
    if kind == JET_DOUBLE:
        return ("double", struct.pack("<d", float(value)))
    if kind == JET_DATE and len(value) >= 19 and value[10] == " ":
        return value if len(value) == 23 else value + ".000"
    return value


def compare_table(path, peer_table, our_rows, differences):
    where = f"{path}: {peer_table['name']}"
    kept = [k for k, f in enumerate(peer_table["fields"])
            if f.get("complexType") != "VERSION_HISTORY"]
    if len(kept) != len(peer_table["fields"]):
        differences.append((where, "version-history", "a version-history column", []))
    fields = [peer_table["fields"][k] for k in kept]
    header, rows = our_rows[0], our_rows[1:]
    names = [f["name"] for f in fields]
    if header != names:
        differences.append((where, "header", f"{header} != {names}", []))
        return 0
    ours = collections.Counter(
        tuple(our_cell(f, v) for f, v in zip(fields, row)) for row in rows)
    theirs = collections.Counter(
        tuple(peer_cell(f, row[k]) for f, k in zip(fields, kept)) for row in peer_table["rows"])
    if peer_table.get("truncated"):
        missing = theirs - ours
        if missing:
            differences.append((where, "rows", f"peer rows not read: {list(missing)[:2]}", []))
        return sum(theirs.values()) * len(fields)
    if len(rows) != peer_table["rowCount"]:
        differences.append((where, "count", f"{len(rows)} rows, peer {peer_table['rowCount']}",
                            []))
    unmatched = theirs - ours
    for row in (ours - theirs):
        partner = min(unmatched, default=None,
                      key=lambda other: sum(a != b for a, b in zip(row, other)))
        if partner is None:
            differences.append((where, "row", f"extra row {row}", []))
            continue
        unmatched[partner] -= 1
        unmatched += collections.Counter()
        cells = [(names[k], a, b) for k, (a, b) in enumerate(zip(row, partner)) if a != b]
        differences.append((where, "cell", f"{cells[:3]}", cells))
    for row in unmatched.elements():
        differences.append((where, "row", f"peer row not read {row}", []))
    return sum(theirs.values()) * len(fields)


# The peer's columns of a complex field's values that the export leaves out:
# an attachment's own bookkeeping and its value as stored, before unwrapping.
PEER_ONLY_VALUES = {"FileFlags", "FileDataStored"}


def value_table(values):
    """A complex field's values from the peer's `complex` entry, as the
    table TABLE.FIELD the export writes: the id (named as the field), then
    the value columns. A kind the peer does not know gives its values as one
    object of them."""
    columns = values["columns"]
    rows = values["rows"]
    if columns[1:] == ["values"]:
        names = list(dict.fromkeys(k for row in rows for k in (row[1] or {})))
        rows = [[row[0]] + [(row[1] or {}).get(n) for n in names] for row in rows]
        columns = columns[:1] + names
    kept = [k for k, c in enumerate(columns) if c not in PEER_ONLY_VALUES]
    fields = [{"name": values["field"], "type": None}]
    fields += [{"name": columns[k], "type": JET_DATE if columns[k] == "FileTimeStamp" else None}
               for k in kept[1:]]
    return {"name": f"{values['table']}.{values['field']}", "fields": fields,
            "rowCount": values["rowCount"], "truncated": values["truncated"],
            "rows": [[row[k] for k in kept] for row in rows]}


def compare_file(dump, fixtures, peer_file, peer_root):
    rel = peer_file.relative_to(peer_root).as_posix()[: -len(".json")]
    peer = json.loads(peer_file.read_text("utf-8"))
    differences, cells = [], 0
    with tempfile.TemporaryDirectory(prefix="jetstruct-rows-") as scratch:
        run = subprocess.run([dump, "--csv-dir", scratch, str(fixtures / rel)],
                             stderr=subprocess.PIPE, check=False)
        if run.returncode != 0:
            if peer["tables"]:
                differences.append((rel, "failure", run.stderr.decode(errors="replace").strip(),
                                    []))
            return rel, differences, 0
        for table in peer["tables"]:
            file = pathlib.Path(scratch) / (csv_name(table["name"]) + ".csv")
            if not file.exists():
                differences.append((f"{rel}: {table['name']}", "missing", "no CSV written", []))
                continue
            cells += compare_table(rel, table, csv_records(file.read_bytes()), differences)
        for values in peer.get("complex") or []:
            where = f"{rel}: {values['table']}.{values['field']}"
            if values["kind"] == "VERSION_HISTORY":
                differences.append((where, "version-history", "a version history's values", []))
                continue
            table = value_table(values)
            file = pathlib.Path(scratch) / (csv_name(table["name"]) + ".csv")
            if not file.exists():
                differences.append((where, "missing", "no CSV written", []))
                continue
            cells += compare_table(rel, table, csv_records(file.read_bytes()), differences)
    return rel, differences, cells


def kind_of(difference):
    for kind, (_, matches) in ROW_KINDS.items():
        if matches(difference):
            return kind
    return None


def check_doc(doc):
    """Each kind has its line in the document ("- `id`: ..."), and no other."""
    listed = set(re.findall(r"^- `([a-z0-9-]+)`:", doc.read_text("utf-8"), re.M))
    if listed != set(ROW_KINDS):
        print(f"{doc}: kinds listed {sorted(listed)}, known {sorted(ROW_KINDS)}")
        return 1
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dump")
    parser.add_argument("--fixtures", type=pathlib.Path)
    parser.add_argument("--peer-rows", type=pathlib.Path)
    parser.add_argument("--check-doc", type=pathlib.Path)
    args = parser.parse_args()
    if args.check_doc:
        return check_doc(args.check_doc)
    for folder in (args.fixtures, args.peer_rows):
        if not folder.is_dir():
            print(f"no ../shared fixtures (no folder {folder})")
            return SKIPPED
    peer_files = sorted(args.peer_rows.rglob("*.json"))
    unexplained, kinds_seen, total_cells = 0, collections.Counter(), 0
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        results = pool.map(lambda f: compare_file(args.dump, args.fixtures, f, args.peer_rows),
                           peer_files)
        for rel, differences, cells in results:
            total_cells += cells
            for difference in differences:
                kind = kind_of(difference)
                kinds_seen[kind] += 1
                if kind is None:
                    unexplained += 1
                print(f"{kind or 'UNEXPLAINED'}: {difference[0]}: {difference[1]}: "
                      f"{difference[2][:300]}")
    print(f"{len(peer_files)} files, {total_cells} cells compared; "
          f"{unexplained} unexplained differences; kinds {dict(kinds_seen)}")
    unused = set(ROW_KINDS) - set(kinds_seen)
    if unused:
        print(f"kinds no difference needs: {sorted(unused)}")
    return 1 if unexplained or unused else 0


if __name__ == "__main__":
    sys.exit(main())
