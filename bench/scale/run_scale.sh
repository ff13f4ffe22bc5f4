#!/bin/sh
# Cost over the size of the database (see README.md).
#   bench/scale/run_scale.sh BUILD_DIR [SMALL LARGE]
# BUILD_DIR: a Release build with jetstruct, jetstruct-dump and jetstruct-mkdb.
# Writes two Jet 4 files of SMALL and LARGE tables (default 1,000 and 10,000;
# a relationship for every second table), counts the instructions of the
# report request and of jetstruct-dump on each, and times jetstruct-dump
# beside mdb-schema on each, side by side.
set -eu
build=$1
small=${2:-1000}
large=${3:-10000}
runs=${RUNS:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
program=$build/src/program/jetstruct
dump=$build/src/dump/jetstruct-dump

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

for n in "$small" "$large"; do
  "$build/tools/jetwrite/jetstruct-mkdb" --tables "$n" --format jet4 -o "$work/t$n.mdb"
  report=$(REQUEST_METHOD=GET QUERY_STRING="dbname=$work/t$n.mdb" instructions "$program")
  json=$(instructions "$dump" "$work/t$n.mdb")
  echo "$n tables: report $report, dump $json instructions"
  eval "report_$n=$report json_$n=$json"
done
eval "echo \"growth $small to $large tables: report \$(echo \"scale=2; \$report_$large / \$report_$small\" | bc)x, dump \$(echo \"scale=2; \$json_$large / \$json_$small\" | bc)x\""

# Wall time: hyperfine runs the two commands in turn, so load from elsewhere
# on the machine falls on both; its JSON export gives the means and spreads.
for n in "$small" "$large"; do
  # Each writes into a file, as a user keeps what it gives (hyperfine takes
  # off the shell's own start-up).
  hyperfine --warmup 3 --runs "$runs" --export-json "$work/h$n.json" \
    "$dump $work/t$n.mdb > $work/dump.json" "mdb-schema $work/t$n.mdb > $work/schema.sql" >/dev/null
  python3 - "$work/h$n.json" "$n" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
d, m = r[0], r[1]
print(f"{sys.argv[2]} tables: jetstruct-dump {d['mean']*1e3:.1f} ms (sd {d['stddev']*1e3:.1f}, "
      f"median {d['median']*1e3:.1f}), mdb-schema {m['mean']*1e3:.1f} ms (sd {m['stddev']*1e3:.1f}, "
      f"median {m['median']*1e3:.1f}); ratio of medians {d['median']/m['median']:.2f}")
PY
done
