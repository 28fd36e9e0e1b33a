#!/usr/bin/env bash
# Builds everything and runs every test: first the ordinary build, then the
# same tests built with AddressSanitizer and UndefinedBehaviorSanitizer, then
# a bounded run of each fuzz target.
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

# run STAGE PRESET: configures, builds and tests one preset of
# CMakePresets.json.
run() {
  local stage=$1 preset=$2
  echo "== $stage"
  cd "$root" || fail "$stage" "entering $root"
  cmake --preset "$preset" >/dev/null || fail "$stage" "configuring"
  cmake --build --preset "$preset" -j"$jobs" || fail "$stage" "building"
  local log
  log=$(mktemp)
  if ctest --preset "$preset" -j"$jobs" | tee "$log"; then
    rm -f "$log"
    return
  fi
  local summary
  summary=$(grep -Eo '[0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  rm -f "$log"
  fail "$stage" "${summary:-the test run did not finish}"
}

bash "$root/tests/install_needs.sh" || fail "setup" "installing what the tests need"
run "tests" default
run "tests under AddressSanitizer and UndefinedBehaviorSanitizer" sanitize
echo "== fuzzing, a bounded run of each target"
bash "$root/fuzz/run.sh" || fail "fuzzing" "a fuzz target failed"
echo "run_all.sh: all stages passed"
