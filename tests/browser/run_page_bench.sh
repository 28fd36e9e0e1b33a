#!/usr/bin/env bash
# Runs the review page's benchmark (page_bench.mjs) in Debian's chromium:
# writes a plantboard board big enough to list 10,000 pairs, has dupreview
# write its page with at most 2,000 pairs (the default) and with
# --html-pairs 10000, and prints the page bench's figures for both. A
# benchmark: it fails on no figure, only where it cannot run.
#
#   bash tests/browser/run_page_bench.sh BUILD_DIR [--smoke]
#
# BUILD_DIR holds bin/dupreview and bench/plantboard (bash
# bench/run_page_bench.sh builds them, Release, and runs this). --smoke: a
# board of 3,000 users and 300 registrations and 3 presses of each key,
# checking in a few seconds only that the bench runs through (ctest
# review_page_bench_smoke).
#
# Skips (status 77) where chromium, node or the node packages are missing
# and it is not root, as run_test.sh does.
#
# Settings, from the environment: USERS (150000) and REGISTRATIONS (32000)
# of the board, MIX (light) and SEED (1) of plantboard, LIMITS (the
# --html-pairs of the pages, "2000 10000"), PRESSES (50), RUNS (5) and
# OPENS (3) as page_bench.mjs takes them, LAYOUT_ONLY (set: the layout
# figures alone, page_bench.mjs --layout-only), SCRATCH (where the board and the
# pages go; default a new temporary directory, removed at the end),
# BBS_CHROMIUM (the browser; default chromium on PATH).
set -euo pipefail

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
smoke=false
[[ ${2:-} == --smoke ]] && smoke=true

script=run_page_bench.sh
# shellcheck source=tests/browser/browser_needs.sh
source "$here/browser_needs.sh"
for program in "$build/bin/dupreview" "$build/bench/plantboard"; do
  [[ -x $program ]] || { echo "run_page_bench.sh: no $program" >&2; exit 1; }
done

if $smoke; then
  users=3000 registrations=300 presses=3 runs=1 opens=1
else
  users=${USERS:-150000} registrations=${REGISTRATIONS:-32000}
  presses=${PRESSES:-50} runs=${RUNS:-5} opens=${OPENS:-3}
fi
mix=${MIX:-light}
seed=${SEED:-1}
limits=${LIMITS:-2000 10000}

if [[ -n ${SCRATCH:-} ]]; then
  scratch=$SCRATCH
  mkdir -p "$scratch"
else
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/bbs-page-bench.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
fi
board=$scratch/board
mkdir -p "$board"

"$build/bench/plantboard" "$board" "$mix" "$seed" "$users" "$registrations" >&2
pages=()
for limit in $limits; do
  (cd "$board" && "$build/bin/dupreview" --html-pairs "$limit")
  above=$(sed -n 's/^  Pairs above it: *\([0-9,]*\).*/\1/p' \
    "$board/dupreview.txt" | tr -d ,)
  listed=$((above < limit ? above : limit))
  cp "$board/dupreview.html" "$scratch/page_$limit.html"
  label="$(sed ':a; s/\B[0-9]\{3\}\>/,&/; ta' <<<"$listed") pairs"
  ((listed == limit)) || label="$label (of $limit asked)"
  pages+=("$label=$scratch/page_$limit.html")
done
echo "board: plantboard $mix, seed $seed, $users users, $registrations" \
  "registrations; dupreview lists $above pairs above the threshold"

cd "$here"
only=()
[[ -n ${LAYOUT_ONLY:-} ]] && only=(--layout-only)
node page_bench.mjs --presses "$presses" --runs "$runs" --opens "$opens" \
  "${only[@]}" "${pages[@]}"
