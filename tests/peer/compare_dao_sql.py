#!/usr/bin/env python3
"""Compares the SQL text the object model rebuilds for each query of the
dao-sql fixtures with the text Access itself exported for it
(peer-views/dao-sql/<file>.json, SaveAsText's QueryDef.SQL), byte for byte.

The exported value has every line end written as one LF, a lone CR of the
stored text (which the export keeps as \\015) included; each line end of
either text, CR LF, CR or LF, is therefore compared as CR LF. Prints every
query that differs and fails when any does, or when an exported query is
missing from the model. Exits 77 (a skip) when the fixtures or the exported
texts are absent.
"""

import argparse
import json
import pathlib
import re
import subprocess
import sys

SKIPPED = 77
LINE_END = re.compile(r"\r\n|\r|\n")


def in_crlf(text):
    return LINE_END.sub("\r\n", text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dump", required=True, help="the peer_model_dump program")
    parser.add_argument("--fixtures", type=pathlib.Path, required=True)
    parser.add_argument("--exported", type=pathlib.Path, required=True,
                        help="the folder of exported texts (peer-views/dao-sql)")
    args = parser.parse_args()
    for folder in (args.fixtures, args.exported):
        if not folder.is_dir():
            print(f"no ../shared fixtures (no folder {folder})")
            return SKIPPED

    compared, differing = 0, 0
    for exported_file in sorted(args.exported.glob("*.json")):
        exported = json.loads(exported_file.read_text(encoding="utf-8"))
        run = subprocess.run([args.dump, str(args.fixtures / exported["file"])],
                             capture_output=True, text=True, encoding="utf-8", check=True)
        model = {query["name"]: query for query in json.loads(run.stdout)["queries"]}
        for query in exported["queries"]:
            compared += 1
            mine = model.get(query["query"], {})
            if "sql" not in mine or in_crlf(mine["sql"]) != in_crlf(query["sql"]):
                differing += 1
                print(f"{exported['file']} | query {query['query']}\n"
                      f"  Access {in_crlf(query['sql'])!r}\n  model  {mine!r}")
    print(f"{compared} exported queries, {differing} differing")
    return 1 if differing or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
