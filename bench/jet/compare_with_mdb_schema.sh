#!/bin/sh
# Instructions of the engine's full walk against mdb-schema on the same file,
# both under callgrind in the same run, and the walk's peak memory over every
# fixture. Usage: compare_with_mdb_schema.sh JET_WALK [FIXTURES_FOLDER]
set -eu
walk=$1
fixtures=${2:-$(dirname "$0")/../../../shared/fixtures}
file=$fixtures/northwind-editor/Nwind.mdb
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

instructions() {  # total Ir of a callgrind run
  valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$@" > /dev/null 2>"$out/log"
  grep '^summary:' "$out/cg" | awk '{print $2}'
}
ours=$(instructions "$walk" "$file")
schema=$(instructions "$walk" --schema-only "$file")
theirs=$(instructions mdb-schema "$file")
echo "$file: mdb-schema $theirs instructions"
echo "full walk (with the query rows): $ours"
echo "the same walk without the query rows, as mdb-schema reads: $schema"
awk -v a="$ours" -v s="$schema" -v b="$theirs" \
  'BEGIN { printf "ratios %.4f and %.4f (target at most 0.25)\n", a / b, s / b }'

peak=0
for f in $(find "$fixtures" -type f ! -name '*.md'); do
  kib=$("$walk" "$f" | awk '/^peak resident KiB/ {print $4}')
  [ "$kib" -gt "$peak" ] && peak=$kib && biggest=$f
done
echo "largest peak resident size over the fixtures: $peak KiB ($biggest); target under 8192 KiB"
