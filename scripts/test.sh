#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then the same with
# AddressSanitizer and UndefinedBehaviorSanitizer in a second build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
# CI sets VELOMAR_WERROR=ON so a new warning fails it; elsewhere warnings stay warnings.
werror=${VELOMAR_WERROR:-OFF}

build_and_test() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOMAR_WERROR="$werror" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

echo "== build and tests =="
build_and_test build
echo "== sanitizer build and tests =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build_and_test build-asan -DVELOMAR_SANITIZE=ON
echo "== fuzzing the JSON reader (one minute) =="
bash scripts/fuzz-json.sh 60
