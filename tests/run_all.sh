#!/usr/bin/env bash
# Builds everything and runs every test: first the ordinary build, then the
# same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
# Stops at the first stage that fails, saying which one and, for the tests,
# how many of them failed.
#
#   bash tests/run_all.sh
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

# fail STAGE WHAT: ends the script with a failure status.
fail() {
  echo "run_all.sh: stage '$1' failed: $2" >&2
  exit 1
}

# run STAGE BUILD_DIR CMAKE_ARGS...: configures, builds and tests one build.
run() {
  local stage=$1 build=$2
  shift 2
  echo "== $stage"
  cmake -S "$root" -B "$build" "$@" >/dev/null || fail "$stage" "configuring"
  cmake --build "$build" -j"$jobs" || fail "$stage" "building"
  local log="$build/run_all-ctest.log"
  if (cd "$build" && ctest --output-on-failure -j"$jobs" --timeout 600) |
    tee "$log"; then
    return
  fi
  local summary
  summary=$(grep -Eo '[0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  fail "$stage" "${summary:-the test run did not finish}"
}

run "tests" "$root/build"
run "tests under AddressSanitizer and UndefinedBehaviorSanitizer" \
  "$root/build-sanitize" -DBBS_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
echo "run_all.sh: all stages passed"
