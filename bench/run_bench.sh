#!/usr/bin/env bash
# Times dupfinder and crosscheck on made-up boards, each way they can run,
# side by side with the floor: reading the inputs and writing a file of the
# report's size.
#
#   bash bench/run_bench.sh
#
# Builds the programs and the benchmark tools (Release, in their own build
# directory), has mkboard write each board into a scratch directory and
# runs, for dupfinder and for crosscheck with 100 and with 10,000 records
# in userid.dup:
#
#   indexed   the default run: userid.dta indexed within the memory budget
#             (crosscheck indexes a userid.dup under half the size of
#             userid.dta instead and reads userid.dta through)
#   fallback  the budget lowered to 64 KiB, too small for any index: every
#             pair compared, userid.dta read in blocks of 64 KiB
#   walk      the budget below one record: every pair compared, one read
#             per record of userid.dta (the way the programs used to run)
#   floor     cat of the input files to /dev/null, then dd of a file of
#             the report's size over an existing one in the same directory
#
# Where a full walk would take minutes, it runs on the first records of the
# outer file (a slice) and its time is scaled up by the outer records'
# ratio; those lines say so. Every full run's report is compared with the
# indexed one, a slice's with the start of it. Each line gives wall, user
# and system time, peak resident and peak private memory (benchrun.cc).
#
# Settings, from the environment:
#   BUILD_DIR  build directory (default: build-bench under the repository)
#   SIZES      boards as REGISTRATIONSxUSERS (default "1000x100000
#              2000x1000000")
#   SEED       mkboard's seed (default 1996)
#   SCRATCH    where the boards and reports go (default: a new temporary
#              directory, removed at the end; a directory given here is kept)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
sizes=${SIZES:-1000x100000 2000x1000000}
seed=${SEED:-1996}
dup_users=10000
# A walk one read per record runs in full up to 1e8 pairs (about 40 s) on
# boards of up to 200,000 users, else on a slice of 1e7 pairs; a walk in
# blocks in full up to 2e8 pairs, else on a slice of 1e8.
walk_full=100000000 walk_slice=10000000 walk_full_users=200000
fallback_full=200000000 fallback_slice=100000000

echo "building in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(($(nproc) < 8 ? $(nproc) : 8))" \
  --target mkboard benchrun dupfinder crosscheck >/dev/null
bin=$build/bin
bench_bin=$build/bench

if [[ -n ${SCRATCH:-} ]]; then
  scratch=$SCRATCH
  mkdir -p "$scratch"
else
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/bbs-bench.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
fi

echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo |
  cut -d: -f2 | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"

size() { stat -c %s "$1"; }
mib() { awk -v b="$1" 'BEGIN { printf "%.1f MiB", b / 1048576 }'; }
field() { awk -v k="$1" '{ for (i = 1; i < NF; ++i) if ($i == k) print $(i + 1) }'; }

# run LABEL SCALE DIR PROGRAM [NAME=VALUE...] [-- ARGUMENT...]: one timed
# run; prints its line (times scaled by SCALE for a slice) and leaves the
# wall time in $seconds and the CPU time (user + system) in $cpu.
run() {
  local label=$1 scale=$2 dir=$3 program=$4 line status=0
  shift 4
  [[ $program == */* ]] || program=$bin/$program
  line=$("$bench_bin/benchrun" "$dir" "$program" "$@") || status=$?
  if ((status != 0)); then
    echo "$line"
    echo "$program failed (status $status)" >&2
    exit 1
  fi
  seconds=$(field wall <<<"$line" | awk -v s="$scale" '{ printf "%.3f", $1 * s }')
  cpu=$(awk -v s="$scale" '{ for (i = 1; i < NF; ++i) {
      if ($i == "user") u = $(i + 1); if ($i == "sys") y = $(i + 1) }
    printf "%.3f", (u + y) * s }' <<<"$line")
  local note=""
  if [[ $scale != 1 ]]; then note="  (slice: x$scale = $seconds s)"; fi
  printf '  %-9s %s%s\n' "$label" "${line#* }" "$note"
}

# floor DIR REPORT INPUT...: cat of the inputs to /dev/null, then dd of
# REPORT over a copy of it; leaves the times in $seconds and $cpu.
floor() {
  local dir=$1 report=$2
  shift 2
  cp "$report" "$dir/floor.out"
  run floor 1 "$dir" /bin/sh -- -c \
    'cat "$@" >/dev/null && dd if="$0" of=floor.out bs=1M status=none' \
    "$report" "$@"
  rm -f "$dir/floor.out"
}

# slice DIR OUTER RECORDS LENGTH: a directory whose OUTER file holds the
# first RECORDS records of DIR's and whose other files are DIR's.
slice() {
  local dir=$1 outer=$2 records=$3 length=$4 cut=$1/slice-$2-$3
  mkdir -p "$cut"
  for file in bbssup.txt userid.dta userid.dup; do ln -sf "$dir/$file" "$cut/$file"; done
  rm -f "$cut/$outer"
  head -c $((records * length)) "$dir/$outer" >"$cut/$outer"
  echo "$cut"
}

same() {  # same FULL OTHER: OTHER holds FULL's bytes, or their beginning
  if [[ $(size "$2") == "$(size "$1")" ]]; then
    cmp -s "$1" "$2" || { echo "  REPORTS DIFFER: $2" >&2; exit 1; }
  else
    cmp -s -n "$(size "$2")" "$1" "$2" || { echo "  REPORT IS NOT A PREFIX: $2" >&2; exit 1; }
  fi
}

# ratio TEXT WALL_A WALL_B CPU_A CPU_B
ratio() {
  awk -v t="$1" -v a="$2" -v b="$3" -v c="$4" -v d="$5" 'BEGIN {
    printf "    %-18s %8.1fx wall  %8.1fx cpu\n", t, (b > 0 ? a / b : 0),
      (d > 0 ? c / d : 0) }'
}

# measure PROGRAM DIR OUTER OUTER_RECORDS LENGTH INNER_RECORDS REPORT INPUTS...
measure() {
  local program=$1 dir=$2 outer=$3 records=$4 length=$5 inner=$6 report=$7
  shift 7
  local indexed fallback walk floor_time cut keep=$dir/$report.indexed
  local indexed_cpu fallback_cpu walk_cpu floor_cpu
  # A first run leaves a report of the right size for the timed ones to
  # replace, as on a board where the programs run every night.
  "$bench_bin/benchrun" "$dir" "$bin/$program" >/dev/null
  run indexed 1 "$dir" "$program"
  indexed=$seconds indexed_cpu=$cpu
  cp "$dir/$report" "$keep"
  echo "    report $(mib "$(size "$keep")"), $(grep -c '^Old user' "$keep" || true) groups"
  floor "$dir" "$keep" "$@"
  floor_time=$seconds floor_cpu=$cpu

  local part=$records scale=1 target=$dir
  if ((records * inner > fallback_full)); then
    part=$((fallback_slice / inner)); ((part > 0)) || part=1
    scale=$(awk -v a="$records" -v b="$part" 'BEGIN { printf "%g", a / b }')
    target=$(slice "$dir" "$outer" "$part" "$length")
  fi
  run fallback "$scale" "$target" "$program" BBS_MEMORY_BUDGET=64K
  fallback=$seconds fallback_cpu=$cpu
  same "$keep" "$target/$report"

  part=$records scale=1 target=$dir
  if ((records * inner > walk_full || inner > walk_full_users)); then
    part=$((walk_slice / inner)); ((part > 0)) || part=1
    scale=$(awk -v a="$records" -v b="$part" 'BEGIN { printf "%g", a / b }')
    target=$(slice "$dir" "$outer" "$part" "$length")
  fi
  run walk "$scale" "$target" "$program" BBS_MEMORY_BUDGET=1
  walk=$seconds walk_cpu=$cpu
  same "$keep" "$target/$report"
  cp "$keep" "$dir/$report"
  rm -f "$keep"

  ratio "walk / indexed" "$walk" "$indexed" "$walk_cpu" "$indexed_cpu"
  ratio "walk / fallback" "$walk" "$fallback" "$walk_cpu" "$fallback_cpu"
  ratio "indexed / floor" "$indexed" "$floor_time" "$indexed_cpu" "$floor_cpu"
}

for board in $sizes; do
  registrations=${board%x*}
  users=${board#*x}
  dir=$scratch/$board
  mkdir -p "$dir"
  "$bench_bin/mkboard" "$dir" "$registrations" "$users" "$dup_users" "$seed"
  # The same board with 100 records in userid.dup, in a directory of its own.
  small=$(slice "$dir" userid.dup 100 143)

  echo
  echo "board $registrations registrations x $users users (seed $seed):" \
    "bbssup.txt $(mib "$(size "$dir/bbssup.txt")"), userid.dta $(mib "$(size "$dir/userid.dta")")"
  echo "dupfinder: $registrations x $users"
  measure dupfinder "$dir" bbssup.txt "$registrations" 1018 "$users" possdup.rpt \
    "$dir/bbssup.txt" "$dir/userid.dta"
  echo "crosscheck: 100 x $users"
  measure crosscheck "$small" userid.dup 100 143 "$users" cuposdup.rpt \
    "$small/userid.dup" "$dir/userid.dta"
  echo "crosscheck: $dup_users x $users"
  measure crosscheck "$dir" userid.dup "$dup_users" 143 "$users" cuposdup.rpt \
    "$dir/userid.dup" "$dir/userid.dta"
  rm -rf "$dir"
done
