#!/usr/bin/env bash
# Times the report writing of signups and replies beside dd writing as many
# bytes, and counts the system calls welcomer makes per registration.
#
#   bash bench/run_io_bench.sh
#
# Builds the programs and the benchmark tools (Release, in their own build
# directory) and has mkboard write a board of REGISTRATIONS registrations.
#
#   signups   its run over an existing newusr.rpt, against dd of a file of
#             the report's size over an existing copy of it
#   replies   its run appending to an empty replies.rpt, against dd of a
#             file of the report's size into a new file
#   welcomer  strace -c -f of a run over WELCOMER_REGISTRATIONS
#             registrations and of a run over one; the difference divided
#             by the registrations between them is the calls a
#             registration costs
#
# Settings, from the environment: BUILD_DIR (default: build-bench under
# the repository), REGISTRATIONS (default 200000), WELCOMER_REGISTRATIONS
# (default 2000), SEED (default 1996), SCRATCH (default: a new temporary
# directory, removed at the end).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
registrations=${REGISTRATIONS:-200000}
letters=${WELCOMER_REGISTRATIONS:-2000}
seed=${SEED:-1996}

echo "building in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(($(nproc) < 8 ? $(nproc) : 8))" \
  --target mkboard benchrun signups replies welcomer >/dev/null
bin=$build/bin
bench_bin=$build/bench

if [[ -n ${SCRATCH:-} ]]; then
  scratch=$SCRATCH
  mkdir -p "$scratch"
else
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/bbs-io-bench.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
fi
echo "machine: $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"

size() { stat -c %s "$1"; }
mib() { awk -v b="$1" 'BEGIN { printf "%.1f MiB", b / 1048576 }'; }
now() { date +%s.%N; }
wall() { awk '{ for (i = 1; i < NF; ++i) if ($i == "wall") print $(i + 1) }'; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'; }

"$bench_bin/mkboard" "$scratch" "$registrations" 10 10 "$seed"
cp "$scratch/bbssup.txt" "$scratch/wgssup.txt"
echo "board: $registrations registrations, bbssup.txt $(mib "$(size "$scratch/bbssup.txt")")"

# signups: a first run leaves the report that the timed one replaces.
"$bench_bin/benchrun" "$scratch" "$bin/signups" >/dev/null
line=$("$bench_bin/benchrun" "$scratch" "$bin/signups")
echo "  ${line}"
report=$scratch/newusr.rpt
cp "$report" "$scratch/floor.out"
start=$(now)
dd if="$report" of="$scratch/floor.out" bs=1M status=none
floor=$(since "$start")
echo "  dd of $(mib "$(size "$report")") over an existing file: wall $floor s"
awk -v a="$(wall <<<"$line")" -v b="$floor" \
  'BEGIN { printf "    signups / dd %.1fx\n", a / b }'
rm -f "$scratch/floor.out"

rm -f "$scratch/replies.rpt"
line=$("$bench_bin/benchrun" "$scratch" "$bin/replies")
echo "  ${line}"
report=$scratch/replies.rpt
start=$(now)
dd if="$report" of="$scratch/floor.out" bs=1M status=none
floor=$(since "$start")
echo "  dd of $(mib "$(size "$report")") into a new file: wall $floor s"
awk -v a="$(wall <<<"$line")" -v b="$floor" \
  'BEGIN { printf "    replies / dd %.1fx\n", a / b }'
rm -f "$scratch/floor.out" "$scratch/newusr.rpt" "$scratch/replies.rpt"

# welcomer: the letter texts of the sample board, its registrations in
# drive C:'s zara6 directory.
calls() {
  local count=$1 dir=$scratch/welcomer-$1
  mkdir -p "$dir/c/zara6"
  head -c $((count * 1018)) "$scratch/bbssup.txt" >"$dir/c/zara6/bbssup.txt"
  cp "$root"/examples/board/{board.inf,letter.txt,letter2.txt} "$dir"
  (cd "$dir" && DOS_DRIVE_C="$dir/c" strace -c -f -o "$dir/strace.txt" \
    "$bin/welcomer" </dev/null)
  awk '$NF == "total" { print $4 }' "$dir/strace.txt"
}
if command -v strace >/dev/null; then
  many=$(calls "$letters")
  one=$(calls 1)
  echo "  welcomer: $many system calls for $letters registrations, $one for 1"
  awk -v m="$many" -v o="$one" -v n="$letters" 'BEGIN {
    printf "    per registration %.2f (all calls / registrations %.2f)\n",
      (m - o) / (n - 1), m / n }'
else
  echo "  welcomer: strace not installed, no count"
fi
