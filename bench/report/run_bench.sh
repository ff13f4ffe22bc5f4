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
  hyperfine -N --output=pipe --warmup 5 --min-runs 20 --export-json "$work/times.json" \
    -n report "$program" -n floor "$work/floor" >/dev/null
  python3 - "$work/times.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
report, floor = results["report"], results["floor"]
print("wall: report %.1f us (+- %.1f, median %.1f), floor %.1f us (+- %.1f, median %.1f), ratio %.2f (medians %.2f)" % (
    report["mean"] * 1e6, report["stddev"] * 1e6, report["median"] * 1e6,
    floor["mean"] * 1e6, floor["stddev"] * 1e6, floor["median"] * 1e6,
    report["mean"] / floor["mean"], report["median"] / floor["median"]))
print("wall minimum: report %.1f us, floor %.1f us, ratio %.2f" % (
    report["min"] * 1e6, floor["min"] * 1e6, report["min"] / floor["min"]))
cpu = lambda r: r["user"] + r["system"]
print("cpu (user+system): report %.1f us, floor %.1f us, ratio %.2f" % (
    cpu(report) * 1e6, cpu(floor) * 1e6, cpu(report) / cpu(floor)))
PY
  ours=$(instructions "$program")
  theirs=$(instructions mdb-schema "$database")
  echo "instructions: report $ours, mdb-schema $theirs, ratio $(echo "scale=3; $ours / $theirs" | bc)"
done
