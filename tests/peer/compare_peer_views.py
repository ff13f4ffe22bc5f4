#!/usr/bin/env python3
"""Compares what the object model reads from every shared fixture with what
an independent reader (Jackcess, peer-views/jackcess/) reads from it.

For each fixture that has a peer view, peer_model_dump writes the model's
reading as JSON; the peer's representation is mapped to DAO's (type bytes to
DAO types, text sizes in characters, SQL line ends), then tables, fields,
indexes, relations and queries are compared. Every difference is printed and
sorted into one of the documented kinds of known_differences.KINDS; the run
fails when any difference is of no documented kind. Exits 77 (a skip) when
the fixtures or the peer views are absent.
"""

import argparse
import collections
import concurrent.futures
import json
import pathlib
import re
import subprocess
import sys

import known_differences

SKIPPED = 77

# Jackcess's complexType → DAO Type; a multi-valued field's DAO Type follows
# the type byte of its flat table's Value column.
ATTACHMENT_TYPE = 101
MULTI_VALUE_TYPES = {2: 102, 3: 103, 4: 104, 6: 105, 7: 106, 0x0F: 107, 0x10: 108, 0x0A: 109}
# Jet type bytes whose DAO constant is not the byte.
TYPE_BYTES = {0x0F: 15, 0x10: 20, 0x13: 16, 0x14: 26}
JET_TEXT = 0x0A
JET_COMPLEX = 0x12
# Data-definition, pass-through, pass-through returning no records.
STORED_TEXT_TYPES = {96, 112, 144}


def flat_value_type(peer_tables, table_name, field_name):
    """Type byte of the Value column of the flat table that holds a
    multi-valued field's values: the f_ table keyed by _<field>, the one
    whose foreign key <table>_<field> names the table where several are."""
    own_key, foreign_key = f"_{field_name}"[:64], f"{table_name}_{field_name}"[:64]
    candidates = [table for table in peer_tables if table["name"].startswith("f_")
                  and any(f["name"] == own_key for f in table["fields"])]
    named = [table for table in candidates
             if any(f["name"] == foreign_key for f in table["fields"])]
    found = {f["type"] for table in (named or candidates) for f in table["fields"]
             if f["name"] == "Value"}
    return found.pop() if len(found) == 1 else None


def peer_type(peer_tables, table, field):
    """The DAO Type for the peer's field, or its own description when no DAO
    number is known for it."""
    byte = field["type"]
    if byte != JET_COMPLEX:
        return TYPE_BYTES.get(byte, byte)
    complex_type = field.get("complexType")
    if complex_type == "ATTACHMENT":
        return ATTACHMENT_TYPE
    if complex_type == "MULTI_VALUE":
        value = MULTI_VALUE_TYPES.get(flat_value_type(peer_tables, table["name"], field["name"]))
        if value:
            return value
    return f"complex {complex_type}"


def access_sql(peer_sql, query_type):
    """Jackcess's SQL with Access's line ends: CR LF where Jackcess breaks a
    line (a line end within a stored expression is already CR LF), and after
    the last line of a text it rebuilds; the stored text of a data-definition
    or pass-through query is given as stored by both."""
    if query_type in STORED_TEXT_TYPES:
        return peer_sql
    return re.sub(r"(?<!\r)\n", "\r\n", peer_sql) + "\r\n"


# context: the objects the difference was found on, for the kinds' matchers.
Difference = collections.namedtuple("Difference", "fixture object what model peer context")


class Comparison:
    """The differences of one fixture."""

    def __init__(self, fixture, model, peer):
        self.fixture = fixture
        self.model = model
        self.peer = peer
        self.differences = []

    def add(self, obj, what, model, peer, **context):
        context.setdefault("model_database", self.model)
        self.differences.append(Difference(self.fixture, obj, what, model, peer, context))

    def named(self, obj, model_items, peer_items, **context):
        """Pairs the two sides' items by name; one side's extras are differences."""
        model_by_name = {item["name"]: item for item in model_items}
        peer_by_name = {item["name"]: item for item in peer_items}
        for name, item in model_by_name.items():
            if name not in peer_by_name:
                self.add(f"{obj} {name}", "presence", "present", "absent", model_item=item, **context)
        for name, item in peer_by_name.items():
            if name not in model_by_name:
                self.add(f"{obj} {name}", "presence", "absent", "present", peer_item=item, **context)
        return [(name, item, peer_by_name[name]) for name, item in model_by_name.items()
                if name in peer_by_name]

    def same(self, obj, what, model, peer, **context):
        if model != peer:
            self.add(obj, what, model, peer, **context)

    def failed(self, obj, item, **context):
        """True, after noting it, when the model's reading of `item` failed."""
        if "failure" not in item:
            return False
        failure = item["failure"]
        self.add(obj, "read", f"failure {failure['number']} {failure['description']}", "read",
                 **context)
        return True

    def run(self):
        if self.failed("database", self.model):
            return self.differences
        self.tables()
        for name, model, peer in self.named("relation", self.model["relations"],
                                            self.peer["relations"]):
            self.relation(f"relation {name}", model, peer)
        for name, model, peer in self.named("query", self.model["queries"], self.peer["queries"]):
            self.query(f"query {name}", model, peer)
        return self.differences

    def tables(self):
        for name, model, peer in self.named("table", self.model["tables"], self.peer["tables"]):
            obj = f"table {name}"
            context = {"model_table": model, "peer_table": peer}
            if self.failed(obj, model, **context):
                continue
            self.same(obj, "kind", model["kind"], "local" if peer["kind"] == "local" else "link",
                      **context)
            if peer["kind"] == "local":
                self.same(obj, "RecordCount", model["recordCount"], peer["rowCount"], **context)
            else:
                self.same(obj, "SourceTableName", model["sourceTableName"],
                          peer["sourceTableName"], **context)
            for field_name, mf, pf in self.named(f"{obj} field", model["fields"], peer["fields"],
                                                 **context):
                fobj = f"{obj} field {field_name}"
                fcontext = dict(context, model_item=mf, peer_item=pf)
                self.same(fobj, "Type", mf["type"], peer_type(self.peer["tables"], peer, pf),
                          **fcontext)
                size = pf["sizeInUnits"] if pf["type"] == JET_TEXT else pf["size"]
                self.same(fobj, "Size", mf["size"], size, **fcontext)
                self.same(fobj, "OrdinalPosition", mf["ordinalPosition"], pf["displayIndex"],
                          **fcontext)
            for index_name, mi, pi in self.named(f"{obj} index", model["indexes"], peer["indexes"],
                                                 **context):
                iobj = f"{obj} index {index_name}"
                icontext = dict(context, model_item=mi, peer_item=pi)
                for what in ("primary", "unique", "foreign"):
                    self.same(iobj, what, mi[what], pi[what], **icontext)
                self.same(iobj, "fields", keys(mi), keys(pi), **icontext)

    def relation(self, obj, model, peer):
        context = {"model_item": model, "peer_item": peer}
        if self.failed(obj, model, **context):
            return
        for what in ("table", "foreignTable", "attributes"):
            self.same(obj, what, model[what], peer[what], **context)
        self.same(obj, "fields", pairs(model), pairs(peer), **context)

    def query(self, obj, model, peer):
        context = {"model_item": model, "peer_item": peer}
        if self.failed(obj, model, **context):
            return
        if peer["sql"] is None:
            # the peer could not rebuild the query: nothing of it to compare
            self.add(obj, "read", "read", f"failure {peer.get('sqlError')}", **context)
            return
        self.same(obj, "Type", model["type"], peer["type"], **context)
        self.same(obj, "SQL", model["sql"], access_sql(peer["sql"], peer["type"]), **context)
        if peer["connect"] is not None:
            self.same(obj, "Connect", model["connect"], peer["connect"], **context)


def keys(index):
    return [f"{'-' if key['descending'] else '+'}{key['name']}" for key in index["fields"]]


def pairs(relation):
    return [f"{pair['name']}={pair['foreignName']}" for pair in relation["fields"]]


def dump(program, fixture):
    """The model's reading of the fixture, or None and why the dump failed."""
    result = subprocess.run([program, str(fixture)], capture_output=True, check=False)
    if result.returncode != 0:
        return None, f"exit {result.returncode}: {result.stderr.decode(errors='replace')}"
    return json.loads(result.stdout.decode("utf-8")), None


def shown(value):
    return json.dumps(value, ensure_ascii=False) if isinstance(value, (str, list)) else str(value)


DOC_SECTION = "## Against the peer's view"


def documented_kinds(doc):
    """The "- `id`: explanation" lines of the doc's section on the walk."""
    text = doc.read_text(encoding="utf-8")
    if DOC_SECTION not in text:
        return []
    section = text.split(DOC_SECTION, 1)[1].split("\n## ", 1)[0]
    return re.findall(r"^- `([^`]+)`: (.*)$", section, re.M)


def check_doc(doc):
    listed = documented_kinds(doc)
    expected = [(kind.id, kind.explanation) for kind in known_differences.KINDS]
    if listed == expected:
        print(f"{doc}: the {len(expected)} kinds are documented")
        return 0
    print(f"{doc}, section \"{DOC_SECTION[3:]}\", should list the kinds of known_differences.py:")
    for kind_id, explanation in expected:
        print(f"- `{kind_id}`: {explanation}")
    return 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check-doc", type=pathlib.Path,
                        help="only check that this document lists the kinds")
    parser.add_argument("--dump", help="the peer_model_dump program")
    parser.add_argument("--fixtures", type=pathlib.Path)
    parser.add_argument("--peer-views", type=pathlib.Path)
    arguments = parser.parse_args()
    if arguments.check_doc:
        return check_doc(arguments.check_doc)
    if not (arguments.dump and arguments.fixtures and arguments.peer_views):
        parser.error("--dump, --fixtures and --peer-views are needed for the walk")
    views = arguments.peer_views / "jackcess"
    for folder in (arguments.fixtures, views):
        if not folder.is_dir():
            print(f"no ../shared fixtures (no folder {folder})")
            return SKIPPED

    fixtures = {}
    for view in sorted(views.rglob("*.json")):
        name = view.relative_to(views).with_suffix("").as_posix()
        fixtures[name] = view
    differences = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        dumps = {name: pool.submit(dump, arguments.dump, arguments.fixtures / name)
                 for name in fixtures if (arguments.fixtures / name).is_file()}
        for name, view in fixtures.items():
            if name not in dumps:
                differences.append(Difference(name, "database", "fixture", "absent", "present", {}))
                continue
            model, error = dumps[name].result()
            if error:
                differences.append(Difference(name, "database", "dump", error, "read", {}))
                continue
            peer = json.loads(view.read_text(encoding="utf-8"))
            differences += Comparison(name, model, peer).run()

    counts = collections.Counter()
    unexplained = 0
    for difference in differences:
        kinds = known_differences.classify(difference)
        counts.update(kinds)
        unexplained += not kinds
        print(f"{difference.fixture} | {difference.object} | {difference.what} | "
              f"model {shown(difference.model)} | peer {shown(difference.peer)} | "
              f"{' + '.join(kinds) if kinds else 'UNEXPLAINED'}")

    print(f"\n{len(fixtures)} fixtures with a peer view, {len(differences)} differences\n")
    width = max([len("unexplained")] + [len(kind.id) for kind in known_differences.KINDS])
    print(f"{'kind':<{width}}  count  explanation")
    for kind in known_differences.KINDS:
        print(f"{kind.id:<{width}}  {counts[kind.id]:5}  {kind.explanation}")
    print(f"{'unexplained':<{width}}  {unexplained:5}")
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main())
