#!/usr/bin/env bash
# What watching the inputs costs a run: the programs of this tree side by
# side with those of an earlier revision, on one mkboard board, each run
# in turn so that both meet the same load.
#
#   bash bench/run_watch_bench.sh [REVISION]
#
# REVISION (default HEAD~1) is exported with git archive and built beside
# this tree's build (both Release). For each program (dupfinder, crosscheck
# with the 100 records of userid.dup, dupreview) it prints the best of
# ROUNDS runs of each build, wall and CPU time, and the ratio this tree /
# REVISION. The first run of each leaves outputs of full size for the
# timed ones to replace, and brings the inputs into the page cache.
#
# Settings, from the environment:
#   BUILD_DIR  this tree's build directory (default: build-bench)
#   SIZE       the board as REGISTRATIONSxUSERS (default 2000x1000000)
#   ROUNDS     timed runs of each build (default 5)
#   SCRATCH    where the boards and the other build go (default: a new
#              temporary directory, removed at the end)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
revision=${1:-HEAD~1}
build=${BUILD_DIR:-$root/build-bench}
size=${SIZE:-2000x1000000}
rounds=${ROUNDS:-5}
jobs=$(($(nproc) < 8 ? $(nproc) : 8))
targets=(mkboard benchrun dupfinder crosscheck dupreview)

if [[ -n ${SCRATCH:-} ]]; then
  scratch=$SCRATCH
  mkdir -p "$scratch"
else
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/bbs-watch-bench.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
fi

echo "building this tree in $build and $revision in $scratch/other"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]}" >/dev/null
mkdir -p "$scratch/other/src"
git -C "$root" archive "$revision" | tar -x -C "$scratch/other/src"
cmake -S "$scratch/other/src" -B "$scratch/other/build" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$scratch/other/build" -j"$jobs" --target "${targets[@]}" \
  >/dev/null

echo "machine: $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
board=$scratch/board
mkdir -p "$board"
"$build/bench/mkboard" "$board" "${size%x*}" "${size#*x}" 100 1996
echo "board $size: userid.dta $(stat -c %s "$board/userid.dta") bytes"

field() { awk -v k="$1" '{ for (i = 1; i < NF; ++i) if ($i == k) print $(i + 1) }'; }
cpu() { awk '{ for (i = 1; i < NF; ++i) {
    if ($i == "user") u = $(i + 1); if ($i == "sys") s = $(i + 1) }
  printf "%.3f", u + s }'; }
least() { sort -g | head -1; }

# compare PROGRAM: the best wall and CPU time of each build, and ratios.
compare() {
  local program=$1 name wall cpu_time
  declare -A walls cpus
  for name in this other; do
    walls[$name]="" cpus[$name]=""
  done
  for dir in "$build" "$scratch/other/build"; do
    "$build/bench/benchrun" "$board" "$dir/bin/$program" >/dev/null
  done
  for ((round = 0; round < rounds; ++round)); do
    for name in this other; do
      local dir=$build
      [[ $name == other ]] && dir=$scratch/other/build
      line=$("$build/bench/benchrun" "$board" "$dir/bin/$program")
      [[ $(field status <<<"$line") == 0 ]] || { echo "$line" >&2; exit 1; }
      walls[$name]+="$(field wall <<<"$line") "
      cpus[$name]+="$(cpu <<<"$line") "
    done
  done
  local tw ow tc oc
  tw=$(tr ' ' '\n' <<<"${walls[this]}" | grep . | least)
  ow=$(tr ' ' '\n' <<<"${walls[other]}" | grep . | least)
  tc=$(tr ' ' '\n' <<<"${cpus[this]}" | grep . | least)
  oc=$(tr ' ' '\n' <<<"${cpus[other]}" | grep . | least)
  awk -v p="$program" -v tw="$tw" -v ow="$ow" -v tc="$tc" -v oc="$oc" 'BEGIN {
    printf "  %-10s this wall %7.3f s cpu %7.3f s | before wall %7.3f s cpu %7.3f s | %.3fx wall %.3fx cpu\n",
      p, tw, tc, ow, oc, (ow > 0 ? tw / ow : 0), (oc > 0 ? tc / oc : 0) }'
}

echo "best of $rounds runs each; ratio: this tree / $revision"
compare dupfinder
compare crosscheck
compare dupreview
