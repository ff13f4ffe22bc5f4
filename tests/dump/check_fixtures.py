#!/usr/bin/env python3
"""jetstruct-dump over every shared fixture, against the CGI program.

For each file: `--page FILE` equals the CGI response to dbname=FILE written
to a pipe, byte for byte; the JSON parses, and the names of its tables,
fields, indexes, relations and queries and the queries' SQL, written as the
page writes them, are the page's own lines in the page's order; a file whose
page ends in the internal-error page gives status 1, no JSON, and that
page's description and number on standard error. Exits 77 (a skip) when the
fixtures folder is absent.
"""

import html
import json
import pathlib
import re
import subprocess
import sys
import urllib.parse

SKIPPED = 77
ERROR_LINE = re.compile(rb"<PRE>(.*) Error Number = (.)(\d+)</PRE><hr>\r\n")


def cgi_page(cgi, path):
    query = "dbname=" + urllib.parse.quote(str(path).encode("cp932"), safe="")
    return subprocess.run([cgi], env={"QUERY_STRING": query, "REQUEST_METHOD": "GET"},
                          stdout=subprocess.PIPE, check=False).stdout


def page_line(label, text):
    """A report line as the page writes it: Shift-JIS, '?' where it has no
    character, HTML-escaped."""
    return label + html.escape(text, quote=True).replace("&#x27;", "'").encode(
        "cp932", errors="replace")


def expected_lines(model):
    """The Name, ForeignName and SQL lines the page shows for the model."""
    lines = []
    for table in model["tableDefs"]:
        lines.append(page_line(b"<br>Name:", table["Name"]))
        if table["Attributes"] & 0x80000002:
            continue  # a system object is listed without its fields and indexes
        lines += [page_line(b"<br>Name:", field["Name"]) for field in table["fields"]]
        for index in table["indexes"]:
            lines.append(page_line(b"<br>Name:", index["Name"]))
            lines += [page_line(b"<br>Name:", key["Name"]) for key in index["fields"]]
    for relation in model["relations"]:
        lines.append(page_line(b"<br>Name:", relation["Name"]))
        for pair in relation["fields"]:
            lines.append(page_line(b"<br>Name:", pair["Name"]))
            lines.append(page_line(b"<br>ForeignName:", pair["ForeignName"]))
    for query in model["queryDefs"]:
        lines.append(page_line(b"<br>Name:", query["Name"]))
        lines.append(page_line(b"<br>SQL:", query["SQL"]))
    return lines


def page_lines(page):
    """The page's own Name, ForeignName and SQL lines, without their CR LF
    and the DATABASE section's Name left out. Each report line starts with
    <br>: a line break within an SQL text does not end its line."""
    lines = [line for line in re.split(rb"\r\n(?=<br>|</BODY>)", page)
             if line.startswith((b"<br>Name:", b"<br>ForeignName:", b"<br>SQL:"))]
    return lines[1:]


def check(dump, cgi, path):
    """The differences found for one file, as text."""
    page = cgi_page(cgi, path)
    problems = []
    shown = subprocess.run([dump, "--page", str(path)], capture_output=True, check=False)
    if shown.stdout != page:
        problems.append("--page differs from the CGI response")
    result = subprocess.run([dump, str(path)], capture_output=True, check=False)
    error = ERROR_LINE.search(page)
    if error:
        description = error.group(1).decode("cp932")
        number = ("-" if error.group(2) == b"-" else "") + error.group(3).decode()
        expected = f"jetstruct-dump: {description} (error {number})\n".encode()
        if result.returncode != 1 or result.stdout or result.stderr != expected:
            problems.append(f"failure: status {result.returncode}, {len(result.stdout)} bytes of output, "
                            f"{result.stderr!r} instead of {expected!r}")
        if shown.returncode != 1 or shown.stderr != expected:
            problems.append(f"--page failure: status {shown.returncode}, {shown.stderr!r}")
        return problems
    if result.returncode != 0 or shown.returncode != 0:
        return problems + [f"status {result.returncode} / {shown.returncode}: {result.stderr!r}"]
    model = json.loads(result.stdout.decode("utf-8"))
    if not result.stdout.endswith(b"}\n"):
        problems.append("the JSON does not end with a newline")
    expected, shown_lines = expected_lines(model), page_lines(page)
    if expected != shown_lines:
        first = next((i for i, (a, b) in enumerate(zip(expected, shown_lines)) if a != b),
                     min(len(expected), len(shown_lines)))
        problems.append(f"names or SQL differ from the page's at line {first} of "
                        f"{len(expected)}/{len(shown_lines)}: {expected[first:first + 1]!r} "
                        f"{shown_lines[first:first + 1]!r}")
    return problems


def main():
    dump, cgi, fixtures = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3])
    if not fixtures.is_dir():
        print(f"no ../shared fixtures (no folder {fixtures})")
        return SKIPPED
    files = sorted(path for path in fixtures.rglob("*") if path.is_file()
                   and path.suffix.lower() in (".mdb", ".accdb", ".mde"))
    failed = 0
    for path in files:
        problems = check(dump, cgi, path.resolve())
        for problem in problems:
            print(f"{path.relative_to(fixtures)}: {problem}")
        failed += bool(problems)
    print(f"{len(files)} fixtures, {failed} with differences")
    return 1 if failed or not files else 0


if __name__ == "__main__":
    sys.exit(main())
