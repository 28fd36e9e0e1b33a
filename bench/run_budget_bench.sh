#!/usr/bin/env bash
# Whether dupreview keeps to BBS_MEMORY_BUDGET: each case's peak private
# memory (RssAnon, sampled by benchrun; the mapped inputs are not counted)
# beside the budget plus 8 MiB.
#
#   bash bench/run_budget_bench.sh
#
# Cases: a 5-user board with --threads 256, and with a dupreview.dec of
# VERDICTS verdicts (a review, and a decide); a mkboard board of 2,000
# registrations x USERS, default and --within; --within --all on
# ALL_USERS of them. Each at the budgets of BUDGETS. A run refused as
# below the floor (exit status 1, Out of memory: its candidate index does
# not fit) shows "refused" and the budget it asked for.
#
# Settings: BUILD_DIR (default build-bench), USERS (1000000), ALL_USERS
# (200000), VERDICTS (400000), BUDGETS ("16M 64M 128M 256M"), SEED (1996),
# SCRATCH (a directory to keep the boards in).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
users=${USERS:-1000000}
all_users=${ALL_USERS:-200000}
verdicts=${VERDICTS:-400000}
budgets=${BUDGETS:-16M 64M 128M 256M}
seed=${SEED:-1996}

echo "building in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j8 --target mkboard benchrun dupreview >/dev/null
if [[ -n ${SCRATCH:-} ]]; then
  scratch=$SCRATCH
  mkdir -p "$scratch"
else
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/bbs-budget-bench.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
fi

board() {  # board NAME REGISTRATIONS USERS
  mkdir -p "$scratch/$1"
  [[ -f $scratch/$1/userid.dta ]] ||
    "$build/bench/mkboard" "$scratch/$1" "$2" "$3" 100 "$seed" >/dev/null
}
board tiny 2 5
board big 2000 "$users"
board all 2000 "$all_users"
board decided 2 5
awk -v n="$verdicts" 'BEGIN {
  print "pairing,new_record,old_record,new_user_id,old_user_id,fingerprint,levels,verdict,date"
  for (k = 0; k < n; ++k)
    printf "default,%d,%d,JON SMITH,JOHN SMITH,9f3a1c0d5e6b7a81,name=close;birthday=exact;street=blank;phone=last7;line2=blank;line4=blank,same,2026-12-24\n",
      int(k / 1000) + 1, k % 1000 + 1 }' >"$scratch/decided/dupreview.dec"

mib() {  # the budget in MiB
  awk -v b="$1" 'BEGIN { n = b + 0; u = toupper(substr(b, length(b)))
    if (u == "K") n /= 1024; else if (u == "G") n *= 1024;
    else if (u != "M") n /= 1048576; printf "%.1f", n }'
}

printf '%-8s %-34s %10s %10s %8s %s\n' budget case peak_MiB limit wall_s result
measure() {  # measure BUDGET BOARD ARGUMENT...
  local budget=$1 dir=$scratch/$2 out line private limit wall result
  shift 2
  out=$(nice "$build/bench/benchrun" "$dir" "$build/bin/dupreview" \
    "BBS_MEMORY_BUDGET=$budget" -- "$@") || true
  line=$(grep '^dupreview  status' <<<"$out" | tail -n 1)
  private=$(awk '{ for (i = 1; i < NF; ++i) if ($i == "private") print $(i + 1) }' \
    <<<"$line")
  wall=$(awk '{ for (i = 1; i < NF; ++i) if ($i == "wall") print $(i + 1) }' \
    <<<"$line")
  limit=$(awk -v b="$(mib "$budget")" 'BEGIN { printf "%.1f", b + 8 }')
  result=$(awk -v p="$private" -v l="$limit" \
    'BEGIN { print (p == "" ? "no figure" : p <= l ? "met" : "MISSED") }')
  if grep -q '^Out of memory' <<<"$out"; then
    result="$result, refused: $(sed -n 's/.*need a BBS_MEMORY_BUDGET of //p' <<<"$out")"
  fi
  printf '%-8s %-34s %10s %10s %8s %s\n' "$budget" "${*:-default} ($(basename "$dir"))" \
    "$private" "$limit" "$wall" "$result"
}

for budget in $budgets; do
  measure "$budget" tiny --threads 256
  measure "$budget" decided
  measure "$budget" decided decide 1 1 different
  measure "$budget" big
  measure "$budget" big --within
  measure "$budget" all --within --all
done
