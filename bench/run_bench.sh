#!/usr/bin/env bash
# Times dupfinder and crosscheck on a large made-up board.
#
#   bash bench/run_bench.sh
#
# Builds the programs and the benchmark tools (Release, in their own build
# directory), has mkboard write a board into a scratch directory, runs each
# program there under benchrun and prints, per program, the wall and CPU
# time, the peak resident memory, the size of its report and the pairs
# compared per second.
#
# Settings, from the environment:
#   BUILD_DIR      build directory (default: build-bench under the repository)
#   REGISTRATIONS  records of bbssup.txt (default 2000)
#   USERS          records of userid.dta (default 200000)
#   DUP_USERS      records of userid.dup (default 100; crosscheck reads all
#                  of userid.dta once for each of them)
#   SEED           mkboard's seed (default 1996)
#   SCRATCH        where the board and the reports go (default: a new
#                  temporary directory, removed at the end; a directory given
#                  here is kept)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
registrations=${REGISTRATIONS:-2000}
users=${USERS:-200000}
dup_users=${DUP_USERS:-100}
seed=${SEED:-1996}

echo "building in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" \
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
rm -f "$scratch"/{bbssup.txt,userid.dta,userid.dup,possdup.rpt,cuposdup.rpt}

start=$(date +%s.%N)
"$bench_bin/mkboard" "$scratch" "$registrations" "$users" "$dup_users" "$seed"
made=$(date +%s.%N)

size() { stat -c %s "$1"; }
mib() { awk -v b="$1" 'BEGIN { printf "%.1f MiB", b / 1048576 }'; }
count() { grep -c -- "$1" "$2" || true; }

echo
echo "board in $scratch (seed $seed, made in" \
  "$(awk -v a="$start" -v b="$made" 'BEGIN { printf "%.1f s", b - a }'))"
printf '  %-11s %8d records  %s\n' \
  bbssup.txt "$registrations" "$(mib "$(size "$scratch/bbssup.txt")")" \
  userid.dta "$users" "$(mib "$(size "$scratch/userid.dta")")" \
  userid.dup "$dup_users" "$(mib "$(size "$scratch/userid.dup")")"
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo |
  cut -d: -f2 | sed 's/^ *//')"

# Runs program $1 over $2 pairs; prints benchrun's line and the ratios.
run() {
  local program=$1 pairs=$2 line wall status=0
  line=$("$bench_bin/benchrun" "$scratch" "$bin/$program") || status=$?
  echo "$line"
  if ((status != 0)); then
    echo "$program failed (status $status)" >&2
    exit 1
  fi
  wall=$(awk '{ for (i = 1; i < NF; ++i) if ($i == "wall") print $(i + 1) }' \
    <<<"$line")
  awk -v p="$pairs" -v w="$wall" 'BEGIN {
    printf "  pairs compared %d (as many single-record reads), %.2f million/s, %.3f us each\n",
      p, (w > 0 ? p / w / 1e6 : 0), (p > 0 ? w * 1e6 / p : 0)
  }'
}

report() {
  local file=$1
  printf '  %s: %d bytes (%s), %d lines\n' "$(basename "$file")" \
    "$(size "$file")" "$(mib "$(size "$file")")" "$(wc -l <"$file")"
}

echo
echo "dupfinder: $registrations registrations x $users users"
run dupfinder $((registrations * users))
rpt=$scratch/possdup.rpt
report "$rpt"
phone=$(count '^Match on Phone4: ' "$rpt")
street=$(count '^Match on Left Address (3): ' "$rpt")
pairs=$(count '^Old user: ' "$rpt")
echo "  groups: birthday $((pairs - phone - street)), phone $phone," \
  "street $street"

echo
echo "crosscheck: $dup_users users of userid.dup x $users users of userid.dta"
run crosscheck $((dup_users * users))
rpt=$scratch/cuposdup.rpt
report "$rpt"
echo "  groups: birthday $(count '^Match on Birthday ' "$rpt")," \
  "phone $(count '^Match on Phone4 ' "$rpt")," \
  "street $(count '^Match on Left Addr (4) ' "$rpt")"
