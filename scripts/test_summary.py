#!/usr/bin/env python3
"""Sums up one ctest run from its JUnit file, for a person to read.

    scripts/test_summary.py LABEL JUNIT_FILE

Prints the tests run, passed, failed and skipped; each failure by name with
the lines that say why; the skips counted by their reason. The last line is
"LABEL: N passed, N failed, N skipped". Exits 1 when a test failed.
"""

import collections
import re
import sys
import xml.etree.ElementTree as ET

# What a failure prints that says why: GoogleTest's failure lines and the
# text under them, or the last lines of any other test's output.
FAILURE_LINES = 12


def failure_lines(output):
    lines = output.splitlines()
    picked = []
    for i, line in enumerate(lines):
        if re.search(r": Failure$|^Failure$|: error: ", line):
            picked.extend(lines[i:i + 6])
    if not picked:
        picked = [line for line in lines if line.strip()][-FAILURE_LINES:]
    return picked[:FAILURE_LINES]


def skip_reason(output):
    lines = output.splitlines()
    for i, line in enumerate(lines):
        # GoogleTest: "file.cpp:12: Skipped" and the message on the next line.
        if line.endswith(": Skipped") or line == "Skipped":
            reason = lines[i + 1].strip() if i + 1 < len(lines) else ""
            return reason if reason and not reason.startswith("[  SKIPPED ]") else "no reason given"
    # Other tests say why in their last line before exiting with the skip code.
    rest = [line.strip() for line in lines if line.strip()]
    return rest[-1] if rest else "no reason given"


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    label, junit = sys.argv[1], sys.argv[2]
    cases = ET.parse(junit).getroot().iter("testcase")
    passed, failed, skipped = 0, [], collections.Counter()
    for case in cases:
        output = case.findtext("system-out") or ""
        if case.find("skipped") is not None or case.get("status") == "notrun":
            skipped[skip_reason(output)] += 1
        elif case.find("failure") is not None or case.get("status") == "fail":
            failed.append((case.get("name"), failure_lines(output)))
        else:
            passed += 1
    for name, lines in failed:
        print(f"FAILED {name}")
        for line in lines:
            print(f"    {line}")
    if skipped:
        print(f"skipped, by reason:")
        for reason, count in skipped.most_common():
            print(f"  {count:5}  {reason}")
    total = passed + len(failed) + sum(skipped.values())
    print(f"{total} tests run")
    print(f"{label}: {passed} passed, {len(failed)} failed, {sum(skipped.values())} skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
