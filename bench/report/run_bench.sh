#!/bin/sh
# Whole-process cost of report requests (see README.md).
#   bench/report/run_bench.sh BUILD_DIR DATABASE [DATABASE...]
# BUILD_DIR: a Release build with the benchmarks (the jetstruct program). For each
# database: the wall time of one request to a pipe beside its floor, and the
# instructions of the request beside those of mdb-schema on the same file.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$1
shift
program=$build/src/jetstruct
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

for database in "$@"; do
  echo "== $database"
  export REQUEST_METHOD=GET QUERY_STRING="dbname=$database"
  strace -e trace=write -xx -s 100000000 -o "$work/trace" "$program" >/dev/null
  python3 "$here/make_floor.py" "$work/trace" "$work/floor.c"
  cc -O2 -static -o "$work/floor" "$work/floor.c"
  "$work/floor" >"$work/floor.out"
  "$program" | cmp - "$work/floor.out"
  # Rounds in alternating order, so that load from elsewhere on the machine
  # falls on both sides alike; the round of the median ratio counts.
  timed() {  # round, then the two commands in the order of that round
    hyperfine -N --output=pipe --warmup 20 --runs "${RUNS:-200}" --export-json "$work/round$1.json" \
      -n "$2" "$3" -n "$4" "$5" >/dev/null
  }
  for round in 1 2 3 4 5; do
    if [ $((round % 2)) -eq 1 ]; then
      timed "$round" report "$program" floor "$work/floor"
    else
      timed "$round" floor "$work/floor" report "$program"
    fi
  done
  python3 - "$work"/round*.json <<'PY'
import json, sys
rounds = []
for path in sys.argv[1:]:
    results = {r["command"]: r for r in json.load(open(path))["results"]}
    report, floor = results["report"], results["floor"]
    cpu = lambda r: r["user"] + r["system"]
    rounds.append((report["median"] / floor["median"], report, floor, cpu(report) / cpu(floor)))
rounds.sort(key=lambda r: r[0])
ratio, report, floor, cpu_ratio = rounds[len(rounds) // 2]
print("wall, median round of %d: report median %.1f us, floor median %.1f us, ratio %.2f" % (
    len(rounds), report["median"] * 1e6, floor["median"] * 1e6, ratio))
print("wall ratios of the rounds: " + " ".join("%.2f" % r[0] for r in rounds))
print("cpu (user+system) in that round: ratio %.2f" % cpu_ratio)
PY
  ours=$(instructions "$program")
  theirs=$(instructions mdb-schema "$database")
  echo "instructions: report $ours, mdb-schema $theirs, ratio $(echo "scale=3; $ours / $theirs" | bc)"
done
