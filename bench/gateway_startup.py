#!/usr/bin/env python3
"""Whole-process cost of the prompt page and the internal-error page.

Each page is measured side by side with its floor program (a static C
program that writes the same bytes with the same number of writes): wall
time with hyperfine, both programs in each run, in alternating rounds; and
instructions under callgrind. Prints the
ratio of the CGI program to the floor; the target is at most 1.3.

usage: bench/gateway_startup.py [BUILD_DIR]   (a Release build; default build-bench)
"""
import json
import os
import re
import subprocess
import sys
import tempfile

ROUNDS = 5

PAGES = {
    "prompt": {},
    "error": {"QUERY_STRING": "dbname=x", "SCRIPT_NAME": "/cgi-bin/jetstruct"},
}


def wall_times(commands, env):
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        subprocess.run(
            ["hyperfine", "-N", "--warmup", "100", "--runs", "1000", "--style", "none",
             "--export-json", report.name, *commands],
            env=env, check=True, stdout=subprocess.DEVNULL)
        results = json.load(open(report.name))["results"]
    return [r["median"] for r in results]


def instructions(command, env):
    run = subprocess.run(
        ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", command],
        env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(re.search(r"Collected : (\d+)", run.stderr).group(1))


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
    program = os.path.join(build, "src", "jetstruct")
    print(f"{'page':8} {'program':>12} {'floor':>12} {'ratio':>6}   measure")
    for page, extra in PAGES.items():
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), **extra}
        floor = os.path.join(build, "bench", f"floor_{page}")
        # Rounds in alternating order, so that load from elsewhere on the
        # machine falls on both sides alike; the median round counts.
        rounds = []
        for i in range(ROUNDS):
            pair = [program, floor] if i % 2 == 0 else [floor, program]
            times = dict(zip(pair, wall_times(pair, env)))
            rounds.append((times[program] / times[floor], times[program], times[floor]))
        _, program_time, floor_time = sorted(rounds)[len(rounds) // 2]
        print(f"{page:8} {program_time * 1e6:10.1f}us {floor_time * 1e6:10.1f}us "
              f"{program_time / floor_time:6.2f}   median wall time")
        program_ir, floor_ir = instructions(program, env), instructions(floor, env)
        print(f"{page:8} {program_ir:12d} {floor_ir:12d} {program_ir / floor_ir:6.2f}   instructions")


if __name__ == "__main__":
    main()
