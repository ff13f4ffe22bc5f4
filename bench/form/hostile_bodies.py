#!/usr/bin/env python3
"""Peak resident memory of one request for hostile POST bodies.

    python3 bench/form/hostile_bodies.py PROGRAM [MEGABYTES]

PROGRAM is the CGI program (build/src/program/jetstruct). Each body is
MEGABYTES (default 10) of one pattern, sent as an url-encoded POST body from
a file. For each it prints the body's size, the peak resident set of the
process (getrusage of the child; MB are 10^6 bytes throughout), the bound 4 x body + 8 MB, and what the
page says (the error number, or "report"/"prompt").

With PAGES_DIR set in the environment, each page is also written there (one
file per body, 1.html to 11.html in the table's order), to compare two
builds' pages with cmp.
"""
import os
import re
import resource
import subprocess
import sys
import tempfile


# Each body as (name, head, piece, length): `head`, then `piece` repeated,
# cut at `length` bytes in all.
def bodies(size):
    return [
        ("all '='", b"", b"=", size),
        ("all '&'", b"", b"&", size),
        ("'a=&' fields", b"", b"a=&", size),
        ("one value", b"v=", b"x", size),
        ("'%41' repeated", b"v=", b"%41", size),
        ("2.6 M short fields", b"", b"ab=c&", min(size, 2_600_000 * 4)),
        # Names no file: its failure text holds the name (README).
        ("one dbname value", b"dbname=", b"x", size),
        # Longer than any path: refused before the name is copied (3055),
        # whatever its characters cost on the page.
        ("dbname of 'y'", b"dbname=", b"y", size),
        ("dbname of '\"'", b"dbname=", b'"', size),
        ("50 MB dbname of 'y'", b"dbname=", b"y", 50_000_000),
        ("50 MB dbname of '\"'", b"dbname=", b'"', 50_000_000),
    ]


def write_body(out, head, piece, length):
    # Written in blocks, so that this process never holds the body: the peak
    # measured for the child is at least this process's own (the kernel
    # keeps the high-water mark of the process image that exec replaces).
    block = piece * (65536 // len(piece) + 1)
    out.write(head[:length])
    left = length - min(len(head), length)
    while left > 0:
        out.write(block[:left])
        left -= min(left, len(block))


def run(program, head, piece, length):
    with tempfile.TemporaryFile() as stdin:
        write_body(stdin, head, piece, length)
        stdin.seek(0)
        env = {"REQUEST_METHOD": "POST", "CONTENT_TYPE": "application/x-www-form-urlencoded",
               "CONTENT_LENGTH": str(length), "SCRIPT_NAME": "/cgi-bin/jetstruct.cgi",
               "PATH": "/usr/bin:/bin"}
        page = subprocess.run([program], stdin=stdin, env=env, capture_output=True).stdout
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    # ru_maxrss of the children is the largest so far, so each body is run
    # from a process of its own (main below).
    return peak, page


def outcome(page):
    number = re.search(rb"Error Number = +(-?\d+)", page)
    if number:
        return "error " + number.group(1).decode()
    prompt = "データーベース名を入力して下さい。".encode("cp932")
    return "prompt" if prompt in page else "report"


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = sys.argv[1]
    size = int(float(sys.argv[2]) * 1_000_000) if len(sys.argv) > 2 else 10_000_000
    if len(sys.argv) > 3:  # one body, in this process: its peak alone
        name = sys.argv[3]
        index, (head, piece, length) = next((i, b[1:]) for i, b in enumerate(bodies(size)) if b[0] == name)
        peak_kb, page = run(program, head, piece, length)
        pages_dir = os.environ.get("PAGES_DIR")
        if pages_dir:
            with open(os.path.join(pages_dir, f"{index + 1}.html"), "wb") as out:
                out.write(page)
        print(f"{name}\t{length}\t{peak_kb}\t{outcome(page)}")
        return 0
    print(f"{'body':<22}{'bytes':>12}{'peak RSS MB':>14}{'bound MB':>10}  page")
    for name, *_ in bodies(size):
        line = subprocess.run([sys.executable, __file__, program, str(size / 1e6), name],
                              capture_output=True, text=True, check=True).stdout
        _, length, peak_kb, result = line.rstrip("\n").split("\t")
        bound = (4 * int(length) + 8_000_000) / 1e6
        print(f"{name:<22}{int(length):>12,}{int(peak_kb) * 1024 / 1e6:>14.1f}{bound:>10.1f}  {result}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
