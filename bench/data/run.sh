#!/usr/bin/env bash
# Builds the data-access benchmark (Release) and prints its ratios against the bare SQLite API:
#   reading 1,000,000 rows x 10 columns through a streaming Recordset (target <= 1.5x, memory flat)
#   100,000 single-row UPDATEs by key in one transaction through Execute (target <= 2x)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${BENCH_BUILD_DIR:-$here/../../build-bench-data}
rows=${BENCH_ROWS:-1000000}
updates=${BENCH_UPDATES:-100000}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 >/dev/null
bin=$build/bench_data
db=$(mktemp -d)/bench.db
trap 'rm -rf "$(dirname "$db")"' EXIT

field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }

echo "generating $rows rows..."
"$bin" gen "$db" "$rows"

bare=$("$bin" read-bare "$db" "$rows")
rs=$("$bin" read-rs "$db" "$rows")
rs_small=$("$bin" read-rs "$db" $((rows / 10)))
echo "read bare:      $bare"
echo "read recordset: $rs"
echo "read recordset, a tenth of the rows: $rs_small"

ub=$("$bin" upd-bare "$db" "$updates")
ua=$("$bin" upd-ado "$db" "$updates")
echo "update bare:    $ub"
echo "update execute: $ua"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo
echo "streaming read ratio:  $(ratio "$(echo "$rs" | field seconds)" "$(echo "$bare" | field seconds)")x (target <= 1.5x)"
echo "peak memory, all rows vs a tenth: $(echo "$rs" | field maxrss_kb) KB vs $(echo "$rs_small" | field maxrss_kb) KB"
echo "update ratio:          $(ratio "$(echo "$ua" | field seconds)" "$(echo "$ub" | field seconds)")x (target <= 2x)"
