#!/bin/bash
# How far the reviewer's verdicts move dupreview's model. On plantboard
# boards (MIX, default realistic; SEEDS 1 2 3; USERS 30000; REGISTRATIONS
# 1500), for each number of verdicts of COUNTS ("10:3 200:40": 10 verdicts,
# 3 of them near the threshold, the rest from the top of the list): the
# verdicts are decided from the board's truth and given with `dupreview
# decide`, and the model learned with them is compared with the one learned
# without (the largest change of a weight) and with the m counted from the
# truth (`dupreview --truth`). Settings: BUILD_DIR (build), SCRATCH (a
# directory to keep the boards in; else a temporary one, removed).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-$root/build}
mix=${MIX:-realistic}
seeds=${SEEDS:-1 2 3}
users=${USERS:-30000}
registrations=${REGISTRATIONS:-1500}
counts=${COUNTS:-10:3 200:40}
if [[ -n ${SCRATCH:-} ]]; then
  scratch=$SCRATCH
  mkdir -p "$scratch"
else
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
fi
cmake --build "$build" --target plantboard dupreview >/dev/null
dupreview=$build/bin/dupreview
plantboard=$build/bench/plantboard

echo "verdicts against the model: $mix boards of $users users and $registrations registrations, seeds $seeds"
for seed in $seeds; do
  dir=$scratch/$mix-$seed
  rm -rf "$dir"
  mkdir -p "$dir"
  "$plantboard" "$dir" "$mix" "$seed" "$users" "$registrations" >/dev/null
  (
    cd "$dir"
    "$dupreview" --truth truth_default.csv --threshold 0.999
    cp dupreview.model truth.model
    "$dupreview" --all
    cp dupreview.model base.model
    cp dupreview.csv base.csv
    for entry in $counts; do
      count=${entry%%:*} near=${entry##*:}
      rm -f dupreview.dec
      python3 "$here/verdict_nudge.py" pick base.csv truth_default.csv \
        "$count" "$near" >verdicts.txt
      same=$(grep -c ' same$' verdicts.txt || true)
      while read -r n m verdict; do
        "$dupreview" decide "$n" "$m" "$verdict" >/dev/null
      done <verdicts.txt
      "$dupreview"
      echo "seed $seed, $count verdicts ($near near the threshold, $same same): $(
        python3 "$here/verdict_nudge.py" compare base.model dupreview.model truth.model)"
    done
  )
done
