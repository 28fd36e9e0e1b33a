#!/usr/bin/env bash
# Builds everything and runs every test: first the ordinary build, then the
# same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   bash tests/run_all.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

run() {
  local build=$1
  shift
  cmake -S "$root" -B "$build" "$@" >/dev/null
  cmake --build "$build" -j"$jobs"
  (cd "$build" && ctest --output-on-failure -j"$jobs" --timeout 600)
}

echo "== tests"
run "$root/build"
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
run "$root/build-sanitize" -DBBS_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
echo "== fuzzing, a bounded run of each target"
bash "$root/fuzz/run.sh"
