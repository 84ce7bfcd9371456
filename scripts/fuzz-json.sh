#!/usr/bin/env bash
# Fuzzes the JSON reader (AnalizarJson) for at most a minute: builds the libFuzzer target with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz, runs it over the seed
# corpus in json/fuzz/corpus and fails on any crash, hang (5 s per input), leak or memory blow-up.
# Usage: scripts/fuzz-json.sh [seconds]   (default 60; build folder: VELOMAR_FUZZ_BUILD;
# VELOMAR_WERROR=ON makes warnings errors, as CI does)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${VELOMAR_FUZZ_BUILD:-$root/build-fuzz}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz-json: clang++ not found (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELOMAR_FUZZ=ON -DVELOMAR_SANITIZE=ON -DVELOMAR_WERROR="${VELOMAR_WERROR:-OFF}" \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" --target fuzz_analizar_json -j "${VELOMAR_JOBS:-4}"

# New inputs go to a scratch folder; the committed seeds are only read.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$build/json/fuzz_analizar_json" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" \
  "$work" "$root/json/fuzz/corpus"
echo "fuzz-json: no crash, hang or leak in ${seconds} s"
