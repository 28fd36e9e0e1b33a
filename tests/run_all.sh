#!/usr/bin/env bash
# Builds everything and runs every test: first the ordinary build, then the
# same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   bash tests/run_all.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

# Configures, builds and tests one preset of CMakePresets.json.
run() {
  local preset=$1
  (cd "$root" && cmake --preset "$preset" >/dev/null)
  (cd "$root" && cmake --build --preset "$preset" -j"$jobs")
  (cd "$root" && ctest --preset "$preset" -j"$jobs")
}

echo "== tests"
run default
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
run sanitize
