#!/usr/bin/env bash
# Measures how fast the review page (dupreview.html) answers a reviewer in
# headless Chromium, with 2,000 pairs and with 10,000, and how its layout
# fits 390, 1024 and 1280 px: builds dupreview and plantboard (Release, in
# their own build directory), then runs tests/browser/run_page_bench.sh,
# which writes the board and the pages and prints the figures.
#
#   bash bench/run_page_bench.sh
#
# Needs Debian's chromium and the browser test's node packages (npm ci in
# tests/browser; tests/install_needs.sh installs both as root).
#
# Settings, from the environment: BUILD_DIR (default: build-bench under
# the repository), and those of tests/browser/run_page_bench.sh: USERS,
# REGISTRATIONS, MIX, SEED, LIMITS, PRESSES, RUNS, OPENS, SCRATCH,
# BBS_CHROMIUM.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}

echo "building in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(($(nproc) < 8 ? $(nproc) : 8))" \
  --target plantboard dupreview >/dev/null
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo |
  cut -d: -f2 | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"
exec bash "$root/tests/browser/run_page_bench.sh" "$build"
