"""jetstruct-dump --sql loaded by the real databases.

  check_sql.py DUMP FIXTURES_DIR

For every shared fixture that opens, and both dialects: the script loads
(sqlite3 NEW.db < SCRIPT; psql -v ON_ERROR_STOP=1 -f SCRIPT into a
PostgreSQL server of the test's own), and the target's catalog (tables,
columns, types, NOT NULL, primary keys, indexes with uniqueness, order and
descending columns, foreign keys with their cascades) is the structure that
jetstruct-dump's JSON gives, less the rules the rows break (a Null in a
Required field, a key shared in a unique index, a child row with no parent:
found here from the CSV, key by key); and every cell read back from the
target is jetstruct-dump --csv's, by the rows' rules: integers and decimals
exactly, floats by binary value, dates to the millisecond, text and bytes
exactly (PostgreSQL's text without U+0000, each such value noted; SQLite
keeps no sign of a zero). A complex field's table (TABLE.FIELD) is checked
as a table is, against jetstruct-dump --csv FILE TABLE.FIELD, and its key to
the parent row too. SQLite loads each script with its foreign keys on, so
that every key is checked at COMMIT; PostgreSQL checks each as it is added.
Then a multi-column cascading relation is enforced by both on the written
rows, and an attachment's key to its row in a fixture; a damaged file's
partial script loads nothing.

The server is made by initdb in a scratch folder as an unprivileged user,
listens on a socket in that folder only, and is stopped and removed with the
folder however the run ends. Exits 77 (skipped) when the fixtures or both
databases are absent; a dialect whose database is absent is skipped with its
reason.
"""

import collections
import decimal
import glob
import json
import os
import pwd
import re
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile

SKIPPED = 77

# The README's type table: DAO type -> (SQLite declared type, PostgreSQL
# format_type). Text takes its size, Decimal its precision and scale.
TYPES = {
    1: ("BOOLEAN", "boolean"),
    2: ("SMALLINT", "smallint"),
    3: ("SMALLINT", "smallint"),
    4: ("INTEGER", "integer"),
    5: ("TEXT", "numeric(19,4)"),
    6: ("REAL", "real"),
    7: ("DOUBLE", "double precision"),
    8: ("TIMESTAMP", "timestamp without time zone"),
    9: ("BLOB", "bytea"),
    10: ("VARCHAR({size})", "character varying({size})"),
    11: ("BLOB", "bytea"),
    12: ("TEXT", "text"),
    15: ("TEXT", "uuid"),
    16: ("BIGINT", "bigint"),
    17: ("BLOB", "bytea"),
    20: ("TEXT", "numeric"),
    26: ("TEXT", "text"),
    # an ACE complex field of a kind Access does not name: its complex id
    18: ("INTEGER", "integer"),
}
COMPLEX = range(101, 110)
# A complex field's type table, as Access names it, by the field's type.
COMPLEX_TYPE_TABLES = {101: "MSysComplexType_Attachment", 102: "MSysComplexType_UnsignedByte",
                       103: "MSysComplexType_Short", 104: "MSysComplexType_Long",
                       105: "MSysComplexType_IEEESingle", 106: "MSysComplexType_IEEEDouble",
                       107: "MSysComplexType_GUID", 108: "MSysComplexType_Decimal",
                       109: "MSysComplexType_Text"}
ATTACHMENT_COLUMNS = ["FileName", "FileType", "FileURL", "FileTimeStamp", "FileData"]

SYSTEM_OBJECT = 0x80000002
LINKED = 0x40000000 | 0x20000000
AUTONUMBER = 16
DONT_ENFORCE, INHERITED = 2, 4
CASCADE_UPDATES, CASCADE_DELETES = 0x100, 0x1000

failures = []


def fail(where, text):
    failures.append(f"{where}: {text}")


def key(name):
    return name.lower()


def catalog_key(name, dialect):
    return key(pg_name(name) if dialect == 1 else name)


def type_of(field, dialect):
    form = TYPES.get(field["Type"], ("INTEGER", "integer") if field["Type"] in COMPLEX else ("BLOB", "bytea"))
    return form[dialect].format(size=max(field["Size"], 1))


def local_tables(structure):
    return [t for t in structure["tableDefs"]
            if not (t["Attributes"] & SYSTEM_OBJECT or t["Name"].startswith("MSysNavPane") or t["Connect"]
                    or t["Attributes"] & LINKED)]


def value_tables(structure):
    """Each complex field's table TABLE.FIELD as a table definition of the
    JSON's form (the complex id, a Long named as the field, then the type
    table's columns; an attachment's that Access gives back), with its
    parent and field."""
    by_name = {key(t["Name"]): t for t in structure["tableDefs"]}
    tables = []
    for t in local_tables(structure):
        for f in t["fields"]:
            if f["Type"] not in COMPLEX:
                continue
            type_table = by_name[key(COMPLEX_TYPE_TABLES[f["Type"]])]
            values = {key(v["Name"]): v for v in type_table["fields"]}
            names = ATTACHMENT_COLUMNS if f["Type"] == 101 else [v["Name"] for v in type_table["fields"]]
            fields = [{"Name": f["Name"], "Type": 4, "Size": 4, "Required": True}]
            fields += [values[key(n)] for n in names if key(n) in values]
            tables.append({"Name": f"{t['Name']}.{f['Name']}", "fields": fields, "parent": t, "field": f["Name"]})
    return tables


def expected_structure(structure, dialect, rows=None):
    """The catalog the script must make, from the JSON and, where given, the
    tables' rows as the CSV has them (header, rows) by key(table)."""
    tabledefs = structure["tableDefs"]
    by_name = {key(t["Name"]): t for t in tabledefs}
    tables = {}

    def add(name, columns, indexes):
        tables[name] = {"columns": columns, "indexes": indexes, "foreign_keys": []}

    for t in local_tables(structure):
        required = {key(f["Name"]) for i in t["indexes"] if i["Primary"] or i["Required"] for f in i["fields"]}
        identity = {key(f["Name"]) for f in t["fields"]
                    if dialect == 1 and f["Type"] == 4 and f["Attributes"] & AUTONUMBER}
        columns = [(f["Name"], type_of(f, dialect),
                    bool(f["Required"]) or key(f["Name"]) in required or key(f["Name"]) in identity)
                   for f in t["fields"]]
        listed = {key(f["Name"]) for f in t["fields"]}
        # an index over a field the model does not list (an append-only
        # memo's history) has no column to go on
        indexes = [(bool(i["Primary"]), bool(i["Primary"] or i["Unique"]),
                    tuple((f["Name"], f["Descending"]) for f in i["fields"])) for i in t["indexes"]
                   if all(key(f["Name"]) in listed for f in i["fields"])]
        if rows and key(t["Name"]) in rows:
            columns, indexes = kept_rules(t, columns, indexes, *rows[key(t["Name"])])
        add(t["Name"], columns, indexes)
    # a complex field's table refers to its parent's row, where Access's
    # unique index on the complex id is kept, and the rows keep to it
    for v in value_tables(structure):
        child = [(c["Name"], type_of(c, dialect), bool(c["Required"])) for c in v["fields"]]
        if rows and key(v["Name"]) in rows:
            child, _ = kept_rules(v, child, [], *rows[key(v["Name"])])
        add(v["Name"], child, [])
        relation = {"Table": v["parent"]["Name"], "ForeignTable": v["Name"],
                    "fields": [{"Name": v["field"], "ForeignName": v["field"]}]}
        parent = tables[v["parent"]["Name"]]
        if any(i[1] and i[2] == ((v["field"], False),) for i in parent["indexes"]) and not (
                rows and key(v["parent"]["Name"]) in rows and key(v["Name"]) in rows
                and broken(relation, parent, rows, by_name)):
            tables[v["Name"]]["foreign_keys"].append(((v["field"],), v["parent"]["Name"], (v["field"],), False, True))
    names = {key(n): n for n in tables}
    for r in structure["relations"]:
        if r["Attributes"] & (DONT_ENFORCE | INHERITED):
            continue
        parent, child = names.get(key(r["Table"])), names.get(key(r["ForeignTable"]))
        if parent is None or child is None:
            continue
        if rows and key(parent) in rows and key(child) in rows and broken(r, tables[parent], rows, by_name):
            continue
        tables[child]["foreign_keys"].append((
            tuple(f["ForeignName"] for f in r["fields"]), parent, tuple(f["Name"] for f in r["fields"]),
            bool(r["Attributes"] & CASCADE_UPDATES), bool(r["Attributes"] & CASCADE_DELETES)))
    return tables


def fold(text):
    """A text key as Access compares it: without regard to ASCII case."""
    return text.translate(ASCII_LOWER)


ASCII_LOWER = str.maketrans("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz")


def key_values(header, rows, names, text):
    """Each row's key in the named columns (text folded), None when a value is Null."""
    at = [[key(h) for h in header].index(key(n)) for n in names]
    return [None if any(row[i] is None for i in at) else
            tuple(fold(row[i]) if text[j] else row[i] for j, i in enumerate(at)) for row in rows]


def kept_rules(tabledef, columns, indexes, header, rows):
    """Columns and indexes less the rules the rows break: NOT NULL where a
    row holds Null, uniqueness where two rows share a key (or a primary key
    holds Null)."""
    types = {key(f["Name"]): f["Type"] for f in tabledef["fields"]}
    at = {key(h): i for i, h in enumerate(header)}
    nulls = {key(h) for h in header if any(row[at[key(h)]] is None for row in rows)}
    columns = [(c, ty, nn and key(c) not in nulls) for c, ty, nn in columns]
    kept = []
    for primary, unique, fields in indexes:
        if unique:
            names = [f for f, _ in fields]
            keys = key_values(header, rows, names, [types[key(n)] in (10, 12) for n in names])
            present = [k for k in keys if k is not None]
            if len(set(present)) != len(present) or (primary and len(present) != len(keys)):
                primary = unique = False
        kept.append((primary, unique, fields))
    return columns, kept


def broken(relation, parent_table, rows, tabledefs):
    """Whether the rows break the relation, or its parent's columns lost their
    unique index."""
    parent_names = [f["Name"] for f in relation["fields"]]
    if not any(i[1] and sorted(map(key, (f for f, _ in i[2]))) == sorted(map(key, parent_names))
               for i in parent_table["indexes"]):
        return True
    types = {key(f["Name"]): f["Type"] for f in tabledefs[key(relation["Table"])]["fields"]}
    text = [types[key(n)] in (10, 12) for n in parent_names]
    parents = set(key_values(*rows[key(relation["Table"])], parent_names, text))
    children = key_values(*rows[key(relation["ForeignTable"])], [f["ForeignName"] for f in relation["fields"]], text)
    return any(k is not None and k not in parents for k in children)


CSV_FIELD = re.compile(r'"((?:[^"]|"")*)"|([^,\n]*)')


def parse_csv(data):
    """(header, rows) of jetstruct-dump's CSV; a Null (an empty field not in
    quotes) is None."""
    lines, at = [], 0
    while at < len(data):
        row = []
        while True:
            m = CSV_FIELD.match(data, at)
            row.append(m.group(1).replace('""', '"') if m.group(1) is not None else (m.group(2) or None))
            at = m.end() + 1
            if data[m.end()] == "\n":
                break
        lines.append(row)
    return lines[0], lines[1:]


def csv_file_name(table):
    return "".join(f"%{b:02X}" if b < 0x20 or b == 0x7F or b in b"/%" else chr(b) for b in table.encode()
                   ).encode("latin-1").decode() + ".csv"


def read_csv_folder(dump_program, path, structure, folder):
    """Every local table's rows as the CSV gives them, by key(table)."""
    os.mkdir(folder)
    try:
        run = dump(dump_program, "--csv-dir", folder, path)
        if run.returncode != 0:
            return None
        rows = {}
        for t in structure["tableDefs"] + value_tables(structure):
            name = os.path.join(folder, csv_file_name(t["Name"]))
            if os.path.exists(name):
                with open(name, encoding="utf-8", newline="") as f:
                    rows[key(t["Name"])] = parse_csv(f.read())
        return rows
    finally:
        shutil.rmtree(folder)


def float_bits(value, single):
    return struct.pack("<f" if single else "<d", value)


def csv_cell(kind, text):
    """A CSV cell in the form both sides are compared in."""
    if text is None:
        return None
    if kind in (1, 2, 3, 4, 16, 18) or kind in COMPLEX:
        return int(text)
    if kind in (5, 20):
        return decimal.Decimal(text)
    if kind in (6, 7):
        return float_bits(float(text), kind == 6)
    if kind == 8:
        return text
    if kind == 15:
        return text
    if kind in (9, 11, 17) or kind not in (10, 12, 26):
        try:
            return bytes.fromhex(text)
        except ValueError:
            raise ValueError(f"kind {kind} {text[:40]!r}")
    return text


def target_cell(kind, value, dialect):
    """A cell read back from the target in the form of csv_cell."""
    if value is None:
        return None
    if kind == 1:
        return int(value)
    if kind in (2, 3, 4, 16, 18) or kind in COMPLEX:
        return int(value)
    if kind in (5, 20):
        return decimal.Decimal(str(value))
    if kind in (6, 7):
        value = float(value)
        if dialect == 0 and kind == 6 and struct.unpack("<f", float_bits(value, True))[0] != value:
            return ("no Single's value", value)  # SQLite keeps a Single as the double it is
        return float_bits(value, kind == 6)
    if kind == 8:
        if dialect == 1:
            value = value.replace("T", " ")
            if "." in value:
                whole, fraction = value.split(".")
                ms = int(fraction.ljust(6, "0")) / 1000
                value = whole + (f".{round(ms):03d}" if round(ms) else "")
        return value
    if kind == 15:
        return value if dialect == 0 else "{" + value.upper() + "}"
    if kind in (9, 11, 17) or kind not in (10, 12, 26):
        return bytes(value) if dialect == 0 else bytes.fromhex(value[2:])
    return value


def read_target(targets, dialect, target, table):
    """The rows of `table` in the target, each a list of its values."""
    if dialect == 0:
        db = sqlite3.connect(target)
        db.text_factory = lambda b: b.decode("utf-8")
        rows = [list(r) for r in db.execute(f'SELECT * FROM "{table.replace(chr(34), chr(34) * 2)}"')]
        db.close()
        return rows
    quoted = '"' + pg_name(table).replace('"', '""') + '"'
    out = targets.server.psql(target, "-At", "-c", f"SELECT row_to_json(t) FROM {quoted} t").stdout
    return [json.loads(line, parse_float=decimal.Decimal, parse_int=decimal.Decimal, object_pairs_hook=lambda pairs: [v for _, v in pairs])
            for line in out.split("\n") if line]


cells_compared = collections.Counter()
value_cells_compared = collections.Counter()  # of the complex fields' tables, among them
value_tables_compared = collections.Counter()


def compare_cells(where, structure, rows, targets, dialect, target):
    """Every table's cells in the target against the CSV's; the number of
    values that lost U+0000 on the way (PostgreSQL)."""
    changed = 0
    values = value_tables(structure)
    for t in structure["tableDefs"] + values:
        if key(t["Name"]) not in rows:
            continue
        header = rows[key(t["Name"])][0]
        cells_compared[dialect] += sum(len(r) for r in rows[key(t["Name"])][1])
        if t in values:
            if [key(h) for h in header] != [key(f["Name"]) for f in t["fields"]]:
                fail(where, f"table {t['Name']!r}: the CSV's fields {header}")
                continue
            value_cells_compared[dialect] += sum(len(r) for r in rows[key(t["Name"])][1])
            value_tables_compared[dialect] += 1
        header, csv_rows = rows[key(t["Name"])]
        kinds = [f["Type"] for f in t["fields"]]
        expected = []
        for row in csv_rows:
            cells = []
            for kind, text in zip(kinds, row):
                if dialect == 1 and text is not None and kind in (10, 12, 26) and "\0" in text:
                    text = text.replace("\0", "")
                    changed += 1
                if dialect == 0 and kind in (6, 7) and text in ("-0", "nan"):
                    text = "0" if text == "-0" else None  # SQLite keeps no -0.0 and no NaN
                cells.append(csv_cell(kind, text))
            expected.append(tuple(cells))
        actual = [tuple(target_cell(kind, v, dialect) for kind, v in zip(kinds, row))
                  for row in read_target(targets, dialect, target, t["Name"])]
        e, a = collections.Counter(expected), collections.Counter(actual)
        if e != a:
            csv_only, target_only = list((e - a).elements()), list((a - e).elements())
            columns = sorted({header[i] for x, y in zip(csv_only, target_only) for i in range(len(x)) if x[i] != y[i]})
            fail(where, f"table {t['Name']!r} cells: {len(csv_only)} rows differ, in the columns {columns}: "
                        f"{csv_only[:1]!r:.300} in the CSV, {target_only[:1]!r:.300} in the target")
    return changed


def pg_name(name):
    """A name as PostgreSQL keeps it: at most 63 bytes of UTF-8."""
    data = name.encode()
    return name if len(data) <= 63 else data[:63].decode(errors="ignore")


def normalized(tables, dialect):
    """A structure in the form both the expectation and the catalog can take:
    lower-case names where Jet ignores case; indexes as a multiset; SQLite's
    INTEGER PRIMARY KEY column counted NOT NULL, as it is."""
    result = {}
    for name, t in tables.items():
        primary = [i for i in t["indexes"] if i[0]]
        k = lambda n: catalog_key(n, dialect)
        others = collections.Counter((i[1], tuple((k(c), d) for c, d in i[2])) for i in t["indexes"] if not i[0])
        # the JSON gives no Decimal precision: the written database's check names it
        columns = [(k(c), "numeric" if ty.startswith("numeric(") and ty != "numeric(19,4)" else ty, nn)
                   for c, ty, nn in t["columns"]]
        result[k(name)] = {
            "columns": columns,
            # PostgreSQL keeps a primary key ascending.
            "primary": [tuple((k(c), d and dialect == 0) for c, d in p[2]) for p in primary],
            "indexes": others,
            "foreign_keys": collections.Counter(
                (tuple(map(k, f[0])), k(f[1]), tuple(map(k, f[2])), f[3], f[4]) for f in t["foreign_keys"]),
        }
    return result


def sqlite_catalog(path):
    db = sqlite3.connect(path)
    tables = {}
    for (name,) in db.execute("SELECT name FROM sqlite_schema WHERE type = 'table'"):
        quoted = '"' + name.replace('"', '""') + '"'
        info = db.execute(f"PRAGMA table_info({quoted})").fetchall()
        rowid = [c for c in info if c[5] == 1 and c[2] == "INTEGER" and sum(1 for x in info if x[5]) == 1]
        columns = [(c[1], c[2], bool(c[3]) or bool(rowid and c[1] == rowid[0][1])) for c in info]
        indexes = []
        for _, index, unique, origin, _ in db.execute(f"PRAGMA index_list({quoted})"):
            iq = '"' + index.replace('"', '""') + '"'
            fields = tuple((x[2], bool(x[3])) for x in db.execute(f"PRAGMA index_xinfo({iq})") if x[5])
            indexes.append((origin == "pk", bool(unique), fields))
        if rowid:
            indexes.append((True, True, ((rowid[0][1], False),)))
        groups = collections.OrderedDict()
        for row in db.execute(f"PRAGMA foreign_key_list({quoted})"):
            groups.setdefault(row[0], []).append(row)
        fks = [(tuple(r[3] for r in rows), rows[0][2], tuple(r[4] for r in rows),
                rows[0][5] == "CASCADE", rows[0][6] == "CASCADE") for rows in groups.values()]
        tables[name] = {"columns": columns, "indexes": indexes, "foreign_keys": fks}
    db.close()
    return tables


PG_CATALOG = r"""
SELECT json_object_agg(c.relname, json_build_object(
  'columns', (SELECT json_agg(json_build_array(a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull)
                              ORDER BY a.attnum)
              FROM pg_attribute a WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped),
  'indexes', (SELECT coalesce(json_agg(json_build_array(x.indisprimary, x.indisunique,
                (SELECT json_agg(json_build_array(a.attname, (x.indoption[k.n - 1] & 1) = 1) ORDER BY k.n)
                 FROM unnest(x.indkey) WITH ORDINALITY k(attnum, n)
                 JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.attnum))), '[]')
              FROM pg_index x WHERE x.indrelid = c.oid),
  'foreign_keys', (SELECT coalesce(json_agg(json_build_array(
                (SELECT json_agg(a.attname ORDER BY k.n) FROM unnest(f.conkey) WITH ORDINALITY k(attnum, n)
                 JOIN pg_attribute a ON a.attrelid = f.conrelid AND a.attnum = k.attnum),
                (SELECT relname FROM pg_class WHERE oid = f.confrelid),
                (SELECT json_agg(a.attname ORDER BY k.n) FROM unnest(f.confkey) WITH ORDINALITY k(attnum, n)
                 JOIN pg_attribute a ON a.attrelid = f.confrelid AND a.attnum = k.attnum),
                f.confupdtype = 'c', f.confdeltype = 'c')), '[]')
              FROM pg_constraint f WHERE f.conrelid = c.oid AND f.contype = 'f')))
FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE n.nspname = 'public' AND c.relkind = 'r'
"""


def pg_catalog(server, database):
    text = server.psql(database, "-At", "-c", PG_CATALOG).stdout
    tables = json.loads(text) if text.strip() else {}
    return {name: {"columns": [tuple(c) for c in t["columns"]],
                   "indexes": [(i[0], i[1], tuple(tuple(f) for f in i[2])) for i in t["indexes"]],
                   "foreign_keys": [(tuple(f[0]), f[1], tuple(f[2]), f[3], f[4]) for f in t["foreign_keys"]]}
            for name, t in (tables or {}).items()}


def program(name):
    found = shutil.which(name)
    if found:
        return found
    candidates = sorted(glob.glob(f"/usr/lib/postgresql/*/bin/{name}"))
    return candidates[-1] if candidates else None


class PostgresServer:
    """A server of this run's own: initdb into `folder` as an unprivileged
    user (nobody when run as root), a socket in that folder only."""

    def __init__(self, folder):
        self.folder = folder
        self.data = os.path.join(folder, "data")
        self.started = False
        self.as_user = []
        if os.getuid() == 0:
            user = pwd.getpwnam("nobody")
            os.chown(folder, user.pw_uid, user.pw_gid)
            self.as_user = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups"]
        env = dict(os.environ, LC_ALL="C.UTF-8", PGHOST=folder)
        env.pop("PGDATABASE", None)
        self.env = env
        self.run(program("initdb"), "-D", self.data, "-U", "postgres", "-E", "UTF8", "--no-sync", "-A", "trust")
        self.started = True
        self.run(program("pg_ctl"), "start", "-w", "-D", self.data, "-l", os.path.join(folder, "log"), "-o",
                 f"-c listen_addresses='' -k {folder} -c fsync=off -c full_page_writes=off")

    def run(self, *command, check=True, **kwargs):
        return subprocess.run(self.as_user + list(command), env=self.env, check=check, capture_output=True,
                              text=True, cwd=self.folder, **kwargs)

    def psql(self, database, *arguments, check=True):
        return self.run(program("psql"), "-X", "-q", "-U", "postgres", "-d", database, *arguments, check=check)

    def stop(self):
        if self.started:
            self.run(program("pg_ctl"), "stop", "-m", "immediate", "-D", self.data, check=False)
            self.started = False


def dump(dump_program, *arguments):
    return subprocess.run([dump_program, *arguments], capture_output=True)


def compare(where, expected, actual):
    if expected == actual:
        return
    for name in sorted(set(expected) | set(actual)):
        e, a = expected.get(name), actual.get(name)
        if e is None or a is None:
            fail(where, f"table {name!r}: expected {'present' if e else 'absent'}")
            continue
        for part in e:
            if e[part] != a[part]:
                fail(where, f"table {name!r} {part}: expected {e[part]}, target has {a[part]}")


class Targets:
    """Loads a script into each database there is and reads its catalog."""

    def __init__(self, scratch, server):
        self.scratch = scratch
        self.server = server
        self.count = 0

    def load(self, dialect, script):
        """(catalog or None, error text) after loading `script` into a new database."""
        self.count += 1
        path = os.path.join(self.scratch, f"script{self.count}.sql")
        with open(path, "wb") as out:
            out.write(script)
        os.chmod(path, 0o644)
        if dialect == 0:
            # with its foreign keys on, SQLite checks each (DEFERRABLE) key at COMMIT
            db = os.path.join(self.scratch, f"new{self.count}.db")
            run = subprocess.run([program("sqlite3"), db], input=b"PRAGMA foreign_keys = ON;\n" + script,
                                 capture_output=True)
            error = run.stderr.decode(errors="replace") if run.returncode or run.stderr else ""
            return db, error
        name = f"d{self.count}"
        self.server.psql("postgres", "-c", f'CREATE DATABASE "{name}"')
        run = self.server.psql(name, "-v", "ON_ERROR_STOP=1", "-f", path, check=False)
        # only errors fail a load: PostgreSQL notes each name it shortens
        errors = [line for line in run.stderr.splitlines()
                  if line.strip() and "NOTICE:" not in line and not line.startswith(("DETAIL:", "HINT:"))]
        error = run.stderr if run.returncode or errors else ""
        return name, error

    def catalog(self, dialect, target):
        return sqlite_catalog(target) if dialect == 0 else pg_catalog(self.server, target)

    def discard(self, dialect, target):
        if dialect == 0:
            os.remove(target)
        else:
            self.server.psql("postgres", "-c", f'DROP DATABASE "{target}"')


def check_fixtures(dump_program, fixtures, targets, dialects):
    loaded = collections.Counter()
    for path in sorted(glob.glob(os.path.join(fixtures, "**", "*.*db"), recursive=True)):
        check_file(dump_program, path, os.path.relpath(path, fixtures), targets, dialects, loaded)
    return loaded


# What the written database's script notes on standard error, by dialect.
WRITTEN_NOTES = [
    "jetstruct-dump: relation OrdersOrphans is written as a comment: rows of Orphans refer to no row of "
    '受注 "見出し" (rows: 1)\n',
    "jetstruct-dump: table Awkward, column M, row 1: U+0000 dropped, as PostgreSQL text cannot hold it\n",
]


def compare_written(dump_program, written, targets, dialects):
    loaded = collections.Counter()
    check_file(dump_program, written, "written database", targets, dialects, loaded)
    for dialect in dialects:
        name = ['sqlite', 'postgresql'][dialect]
        notes = dump(dump_program, f"--sql={name}", written).stderr.decode()
        if notes != "".join(WRITTEN_NOTES[:dialect + 1]):
            fail(f"written database ({name})", f"notes {notes!r}")
        if loaded[dialect]:
            print(f"{name}: the written database loaded, catalog and cells as the JSON and the CSV")


def check_file(dump_program, path, shown, targets, dialects, loaded):
    structure = dump(dump_program, path)
    if structure.returncode != 0:
        return  # a fixture that does not open
    structure = json.loads(structure.stdout)
    rows = read_csv_folder(dump_program, path, structure, os.path.join(targets.scratch, "csv"))
    if rows is None:
        fail(shown, "--csv-dir failed")
        return
    for dialect in dialects:
        where = f"{shown} ({['sqlite', 'postgresql'][dialect]})"
        script = dump(dump_program, f"--sql={['sqlite', 'postgresql'][dialect]}", path)
        if script.returncode != 0 or not script.stdout.endswith(b"COMMIT;\n"):
            fail(where, f"the script: status {script.returncode}, {script.stderr.decode()!r}")
            continue
        target, error = targets.load(dialect, script.stdout)
        if error:
            fail(where, f"the script does not load: {error[:600]}")
        else:
            compare(where, normalized(expected_structure(structure, dialect, rows), dialect),
                    normalized(targets.catalog(dialect, target), dialect))
            changed = compare_cells(where, structure, rows, targets, dialect, target)
            noted = script.stderr.decode().count("U+0000 dropped")
            if noted != changed:
                fail(where, f"{changed} values lost U+0000, {noted} noted")
            loaded[dialect] += 1
        targets.discard(dialect, target)


# The written database's two-column relation, cascading both ways, as one
# foreign key each target enforces on the rows the file holds (parents
# (A, 1) and (A, 2), children (A, 1, 5) and (a, 2, 6), Line 1 and 2):
# statements run in the loaded database after its script, and what each
# must give.
PARENT = '"受注 ""見出し"""'
ENFORCED_STEPS = [
    ("SELECT \"Line\", \"Code\", \"Nr\", \"Qty\" FROM \"Order-Lines\" ORDER BY \"Line\";", "1|A|1|5\n2|a|2|6\n"),
    # the identity goes on past the rows loaded
    ("INSERT INTO \"Order-Lines\" (\"Code\", \"Nr\", \"Qty\") VALUES ('A', 2, 7);", None),
    ("SELECT max(\"Line\") FROM \"Order-Lines\";", "3\n"),
    ("DELETE FROM \"Order-Lines\" WHERE \"Line\" = 3;", None),
    # the pair (A, 3) is no parent row, though each column alone is in one
    ("INSERT INTO \"Order-Lines\" (\"Code\", \"Nr\", \"Qty\") VALUES ('A', 3, 7);", "FOREIGN KEY"),
    (f"UPDATE {PARENT} SET \"Nr\" = 10 WHERE \"Nr\" = 1;", None),
    ("SELECT \"Code\", \"Nr\", \"Qty\" FROM \"Order-Lines\" ORDER BY \"Qty\";", "A|10|5\na|2|6\n"),
    (f"DELETE FROM {PARENT} WHERE \"Nr\" = 2;", None),
    ("SELECT count(*) FROM \"Order-Lines\";", "1\n"),
]


def run_step(dialect, targets, target, statement):
    if dialect == 0:
        run = subprocess.run([program("sqlite3"), "-bail", target], input=f"PRAGMA foreign_keys = ON;\n{statement}\n",
                             capture_output=True, text=True)
        return run.stdout, run.stderr
    run = targets.server.psql(target, "-At", "-v", "ON_ERROR_STOP=1", "-c", statement, check=False)
    return run.stdout, run.stderr


def loaded(dump_program, path, targets, dialect, where):
    """The target with `path`'s script loaded into it; None, after noting
    the failure, when the script or its load fails."""
    script = dump(dump_program, f"--sql={['sqlite', 'postgresql'][dialect]}", path)
    target, error = targets.load(dialect, script.stdout)
    if script.returncode != 0 or error:
        fail(where, f"status {script.returncode}, load error {error[:600]}")
        return None
    return target


def check_enforced(dump_program, written, targets, dialects):
    for dialect in dialects:
        name = ["sqlite", "postgresql"][dialect]
        where = f"written database ({name})"
        target = loaded(dump_program, written, targets, dialect, where)
        if target is None:
            continue
        amount = [c for c in targets.catalog(dialect, target)['受注 "見出し"']["columns"] if c[0] == "Amount"]
        if amount != [("Amount", ["TEXT", "numeric(12,3)"][dialect], False)]:
            fail(where, f"Decimal(12,3) is {amount}")
        if run_steps(where, dialect, targets, target, ENFORCED_STEPS):
            print(f"{name}: the two-column cascading relation is one enforced foreign key")
        targets.discard(dialect, target)


def run_steps(where, dialect, targets, target, steps):
    """Runs each (statement, what it must give) in the loaded target: None
    nothing, "FOREIGN KEY" a refusal by a foreign key. Whether all did."""
    good = True
    for statement, want in steps:
        out, err = run_step(dialect, targets, target, statement)
        if want == "FOREIGN KEY":
            if "foreign key" not in err.lower():
                fail(where, f"{statement} was not refused: {out!r} {err!r}")
                good = False
        elif err or (want is not None and out != want):
            fail(where, f"{statement} gave {out!r} {err!r}, not {want!r}")
            good = False
    return good


# An attachment's table and its parent in a fixture (rows 1, 2, 3 holding
# 0, 1 and 3 files): the key from the files to their row is enforced, and
# deleting a row takes its files.
VALUE_KEY_FIXTURE = "mdb-reader/attachmentsV2016.accdb"
VALUE_KEY_STEPS = [
    ('SELECT "Attachments", count(*) FROM "Table1.Attachments" GROUP BY 1 ORDER BY 1;', "2|1\n3|3\n"),
    ('INSERT INTO "Table1.Attachments" ("Attachments", "FileName") VALUES (99, \'x.txt\');', "FOREIGN KEY"),
    ('INSERT INTO "Table1.Attachments" ("Attachments", "FileName") VALUES (1, \'x.txt\');', None),
    ('DELETE FROM "Table1" WHERE "ID" = 3;', None),
    ('SELECT "Attachments", count(*) FROM "Table1.Attachments" GROUP BY 1 ORDER BY 1;', "1|1\n2|1\n"),
]


def check_value_key(dump_program, fixtures, targets, dialects):
    path = os.path.join(fixtures, VALUE_KEY_FIXTURE)
    if not os.path.exists(path):
        fail("complex field's key", f"{VALUE_KEY_FIXTURE} is absent")
        return
    for dialect in dialects:
        name = ["sqlite", "postgresql"][dialect]
        where = f"{VALUE_KEY_FIXTURE} ({name})"
        target = loaded(dump_program, path, targets, dialect, where)
        if target is None:
            continue
        if run_steps(where, dialect, targets, target, VALUE_KEY_STEPS):
            print(f"{name}: an attachment's files refer to their row by an enforced, cascading foreign key")
        targets.discard(dialect, target)


# Nwind.mdb with page 4, read only for the queries, made no page of its
# table: the tables are written before the queries are read, so the script
# stops part-way, with no COMMIT.
DAMAGED_FIXTURE, DAMAGED_PAGE, PAGE_SIZE = "northwind-editor/Nwind.mdb", 4, 2048


def check_damaged(dump_program, fixtures, targets, dialects):
    source = os.path.join(fixtures, DAMAGED_FIXTURE)
    if not os.path.exists(source):
        fail("damaged file", f"{DAMAGED_FIXTURE} is absent")
        return
    copy = os.path.join(targets.scratch, "damaged.mdb")
    with open(source, "rb") as f:
        data = bytearray(f.read())
    data[DAMAGED_PAGE * PAGE_SIZE] = 0x7F
    with open(copy, "wb") as f:
        f.write(data)
    for dialect in dialects:
        name = ["sqlite", "postgresql"][dialect]
        where = f"damaged file ({name})"
        script = dump(dump_program, f"--sql={name}", copy)
        if script.returncode != 1 or b"(error 3049)" not in script.stderr:
            fail(where, f"status {script.returncode}, {script.stderr!r}")
        rows = b"COPY " if dialect else b"INSERT INTO "
        if b"CREATE TABLE" not in script.stdout or rows not in script.stdout or b"COMMIT" in script.stdout:
            fail(where, "the partial script should hold tables and rows and no COMMIT")
        target, _ = targets.load(dialect, script.stdout)
        tables = targets.catalog(dialect, target)
        if tables:
            fail(where, f"the partial script left tables: {sorted(tables)[:5]}")
        else:
            print(f"{name}: a damaged file's partial script ({len(script.stdout)} bytes) loads nothing")
        targets.discard(dialect, target)


def main():
    dump_program, fixtures, write_database = sys.argv[1], sys.argv[2], sys.argv[3]
    if not os.path.isdir(fixtures):
        print("no ../shared fixtures")
        return SKIPPED
    dialects = []
    if program("sqlite3"):
        dialects.append(0)
    else:
        print("skipped for SQLite: no sqlite3 (Debian package sqlite3)")
    pg_tools = all(program(p) for p in ("initdb", "pg_ctl", "postgres", "psql"))
    if pg_tools:
        dialects.append(1)
    else:
        print("skipped for PostgreSQL: no initdb/pg_ctl/postgres/psql (Debian package postgresql)")
    if not dialects:
        return SKIPPED
    scratch = tempfile.mkdtemp(prefix="jetstruct-sql-")
    os.chmod(scratch, 0o755)
    server = None

    def stop(signum, frame):
        raise SystemExit(f"stopped by signal {signum}")

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    try:
        if 1 in dialects:
            folder = os.path.join(scratch, "pg")
            os.mkdir(folder)
            server = PostgresServer(folder)
        targets = Targets(scratch, server)
        loaded = check_fixtures(dump_program, fixtures, targets, dialects)
        for dialect in dialects:
            print(f"{['sqlite', 'postgresql'][dialect]}: {loaded[dialect]} fixtures loaded, catalog as the JSON, "
                  f"{cells_compared[dialect]} cells as the CSV, of them {value_cells_compared[dialect]} in "
                  f"{value_tables_compared[dialect]} complex fields' tables")
        written = os.path.join(scratch, "written.mdb")
        subprocess.run([write_database, written], check=True)
        os.chmod(written, 0o644)
        compare_written(dump_program, written, targets, dialects)
        check_enforced(dump_program, written, targets, dialects)
        check_value_key(dump_program, fixtures, targets, dialects)
        check_damaged(dump_program, fixtures, targets, dialects)
    finally:
        if server:
            server.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    for line in failures:
        print("FAIL", line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
