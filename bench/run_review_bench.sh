#!/usr/bin/env bash
# Times dupreview beside dupfinder and cat on a large made-up board, and
# measures how well it finds and ranks the duplicates planted on smaller
# ones.
#
#   bash bench/run_review_bench.sh
#
# Builds the programs and the benchmark tools (Release, in their own build
# directory) and prints two tables:
#
#   SPEED    on a mkboard board of 2,000 registrations x 1,000,000 users:
#            dupreview beside dupfinder and beside cat of the two inputs,
#            as ratios; --within over the 1,000,000 users, and over as
#            many of plantboard's more varied people; --threads 1
#            against every core; the outputs of --threads 1, 2, 3 and every
#            core compared byte for byte; the peak private memory of each
#            run against BBS_MEMORY_BUDGET.
#   QUALITY  on plantboard boards (each mix of QUALITY_MIXES, seeds 1 to
#            3), for each pairing: candidate recall, candidates per new
#            record, R-precision, its ceiling (a run with --truth), average
#            precision, the expected count beside the true one, and each
#            target met or missed by how much; then the list an operator
#            reads, the pairs above the threshold: candidate recall and
#            recall split by whether the person has several records,
#            precision, the head's estimated error rates beside the
#            measured ones, candidates per new record; recall per life
#            event; the share of each kind of look-alike listed as one
#            person; and a calibration table, each figure beside its goal
#            (bench/review_quality.cc, bench/review_measures.h).
#
# After the tables come the details of each quality row: the changes of
# the true pairs the run missed or ranked low, and the comparison levels of
# the other pairs it ranked high.
#
# Settings, from the environment:
#   BUILD_DIR       build directory (default: build-bench under the
#                   repository)
#   SPEED_BOARD     REGISTRATIONSxUSERS of the speed board (default
#                   2000x1000000); SPEED_BOARD=none skips the speed table
#   SEED            mkboard's seed (default 1996)
#   QUALITY_USERS   users of each quality board (default 30000)
#   QUALITY_REGISTRATIONS  registrations, and records of userid.dup
#                   (default 1500)
#   QUALITY_SEEDS   the quality boards' seeds (default "1 2 3");
#                   QUALITY_SEEDS=none skips the quality tables
#   QUALITY_MIXES   plantboard's mixes (default "light heavy realistic";
#                   also movers, lookalikes)
#   CEILING         the boards the ceiling is measured on: "first" (the
#                   default: the first seed's), "all" or "none". A
#                   ceiling run scores every pair (450 million for --within
#                   on 30,000 users, about 20 s); the run's R-precision is
#                   compared with it on the same boards.
#   TODAY           an earlier run's figures, which the bounds on candidates
#                   a new record and on each life event's recall are set
#                   against (default bench/review_today.csv)
#   FIGURES         where to write this run's figures, in TODAY's format
#                   (default: not written)
#   SCRATCH         where the boards go (default: a new temporary directory,
#                   removed at the end; a directory given here is kept)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
speed_board=${SPEED_BOARD:-2000x1000000}
seed=${SEED:-1996}
quality_users=${QUALITY_USERS:-30000}
quality_registrations=${QUALITY_REGISTRATIONS:-1500}
quality_seeds=${QUALITY_SEEDS:-1 2 3}
quality_mixes=${QUALITY_MIXES:-light heavy realistic}
ceiling=${CEILING:-first}
today=${TODAY:-$root/bench/review_today.csv}
figures=${FIGURES:-}
budget=${BBS_MEMORY_BUDGET:-256M}
threads=$(nproc)

echo "building in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$((threads < 8 ? threads : 8))" \
  --target mkboard plantboard review_quality benchrun dupfinder dupreview \
  >/dev/null
bin=$build/bin
bench_bin=$build/bench

if [[ -n ${SCRATCH:-} ]]; then
  scratch=$SCRATCH
  mkdir -p "$scratch"
else
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/bbs-review-bench.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
fi

echo "machine: $threads CPUs, $(grep -m1 'model name' /proc/cpuinfo |
  cut -d: -f2 | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"

# The budget in MiB, as the programs read BBS_MEMORY_BUDGET (a number of
# bytes with an optional K, M or G).
budget_mib=$(awk -v b="$budget" 'BEGIN {
  n = b + 0; u = toupper(substr(b, length(b)))
  if (u == "K") n *= 1 / 1024; else if (u == "M") n *= 1;
  else if (u == "G") n *= 1024; else n /= 1048576
  printf "%.1f", n }')

field() { awk -v k="$1" '{ for (i = 1; i < NF; ++i) if ($i == k) print $(i + 1) }'; }

# run DIR PROGRAM [NAME=VALUE...] [-- ARGUMENT...]: one timed run (benchrun);
# prints its line and leaves the wall time in $wall, the CPU time (user +
# system) in $cpu, the peak private memory in $private and the exit status
# in $status.
run() {
  local dir=$1 program=$2 line
  shift 2
  [[ $program == */* ]] || program=$bin/$program
  status=0
  line=$("$bench_bin/benchrun" "$dir" "$program" "$@") || status=$?
  printf '  %s\n' "$line"
  wall=$(field wall <<<"$line")
  cpu=$(awk '{ for (i = 1; i < NF; ++i) {
      if ($i == "user") u = $(i + 1); if ($i == "sys") y = $(i + 1) }
    printf "%.3f", u + y }' <<<"$line")
  private=$(field private <<<"$line")
  if ((status != 0)); then
    echo "  ($program exited with status $status)"
  fi
}

# The head's lines on the work done: candidates, pairs scored, the values
# the cap skipped.
work() {
  [[ -f $1/dupreview.txt ]] || return 0
  sed -n '/^  Candidates:/p; /^  Pairs scored:/p; /^  Values skipped:/,/^  Model:/p' \
    "$1/dupreview.txt" | grep -v '^  Model:' | sed 's/^/    /'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
at_most() {  # at_most VALUE LIMIT: "met (by X)" or "MISSED by X"
  awk -v v="$1" -v l="$2" 'BEGIN {
    if (v <= l) printf "met (by %.2f)", l - v; else printf "MISSED by %.2f", v - l }'
}

speed_rows=()
memory_peak=0
note_memory() {
  memory_peak=$(awk -v a="$memory_peak" -v b="$private" 'BEGIN { print (b > a ? b : a) }')
}

if [[ $speed_board != none ]]; then
  registrations=${speed_board%x*}
  users=${speed_board#*x}
  dir=$scratch/speed
  mkdir -p "$dir"
  "$bench_bin/mkboard" "$dir" "$registrations" "$users" 10000 "$seed"
  echo
  echo "SPEED board: $registrations registrations x $users users (mkboard, seed $seed)"
  # One untimed run of each first: the inputs in the page cache, and last
  # night's outputs in place for the timed runs to replace.
  "$bench_bin/benchrun" "$dir" "$bin/dupfinder" >/dev/null || true
  "$bench_bin/benchrun" "$dir" "$bin/dupreview" >/dev/null || true

  run "$dir" dupfinder
  finder_wall=$wall finder_cpu=$cpu
  run "$dir" /bin/sh -- -c 'cat bbssup.txt userid.dta >/dev/null'
  cat_wall=$wall cat_cpu=$cpu
  run "$dir" dupreview
  review_wall=$wall review_cpu=$cpu review_status=$status
  note_memory
  work "$dir"
  cp "$dir/dupreview.csv" "$dir/threads-all.csv" 2>/dev/null || true
  cp "$dir/dupreview.txt" "$dir/threads-all.txt" 2>/dev/null || true
  speed_rows+=("| default, $registrations x $users | $review_wall s (CPU $review_cpu s) | dupfinder $finder_wall s (CPU $finder_cpu s) | $(ratio "$review_wall" "$finder_wall"), $(ratio "$review_cpu" "$finder_cpu") | <= dupfinder's time | $(at_most "$(ratio "$review_wall" "$finder_wall")" 1) |")
  speed_rows+=("| default, $registrations x $users | $review_wall s (CPU $review_cpu s) | cat of the inputs $cat_wall s (CPU $cat_cpu s) | $(ratio "$review_wall" "$cat_wall"), $(ratio "$review_cpu" "$cat_cpu") | - | - |")
  ((review_status == 0)) || speed_rows+=("| default run | exit status $review_status | | | 0 | MISSED |")

  run "$dir" dupreview -- --within
  within_wall=$wall
  note_memory
  work "$dir"
  speed_rows+=("| --within, $users users (mkboard) | $within_wall s (CPU $cpu s) | - | - | <= 30 s | $( ((status == 0)) && at_most "$within_wall" 30 || echo "exit status $status") |")

  # --within again on a board of as many users with the people of the
  # quality boards: names, telephones and streets as varied as a real
  # board's (plantboard, light, seed 1).
  planted=$scratch/speed-planted
  mkdir -p "$planted"
  "$bench_bin/plantboard" "$planted" light 1 "$users" "$registrations" >/dev/null
  run "$planted" dupreview -- --within
  note_memory
  work "$planted"
  speed_rows+=("| --within, $users users (plantboard) | $wall s (CPU $cpu s) | - | - | <= 30 s | $( ((status == 0)) && at_most "$wall" 30 || echo "exit status $status") |")
  rm -rf "$planted"

  run "$dir" dupreview -- --threads 1
  one_wall=$wall one_cpu=$cpu
  note_memory
  speed_rows+=("| default, --threads 1 against $threads | $one_wall s against $review_wall s | | speed-up $(ratio "$one_wall" "$review_wall") (CPU $one_cpu s against $review_cpu s) | every core used | - |")

  # The same bytes whatever the threads: the outputs of 1 thread (just
  # made), 2, 3 and every core.
  same=yes
  for n in 1 2 3; do
    if ((n > 1)); then run "$dir" dupreview -- --threads "$n"; note_memory; fi
    for out in csv txt; do
      if ! cmp -s "$dir/dupreview.$out" "$dir/threads-all.$out"; then
        echo "  dupreview.$out of --threads $n differs from that of $threads threads"
        same=no
      fi
    done
  done
  speed_rows+=("| same bytes, default, --threads 1, 2, 3, $threads | dupreview.csv, dupreview.txt | | | the same | $([[ $same == yes ]] && echo met || echo MISSED) |")

  # And --within --all (every candidate streamed to dupreview.csv) on the
  # first 100,000 users.
  part=$scratch/within-part
  mkdir -p "$part"
  cp "$dir/bbssup.txt" "$dir/userid.dup" "$part/"
  head -c $((100000 * 143)) "$dir/userid.dta" >"$part/userid.dta"
  same=yes
  for n in "$threads" 1 2 3; do
    run "$part" dupreview -- --within --all --threads "$n"
    note_memory
    if ((n == threads)); then
      within_all_wall=$wall
      cp "$part/dupreview.csv" "$part/threads-all.csv"
      cp "$part/dupreview.txt" "$part/threads-all.txt"
      continue
    fi
    ((n == 1)) && within_one_wall=$wall
    for out in csv txt; do
      if ! cmp -s "$part/dupreview.$out" "$part/threads-all.$out"; then
        echo "  dupreview.$out of --within --all --threads $n differs from that of $threads threads"
        same=no
      fi
    done
  done
  speed_rows+=("| --within --all, 100000 users, --threads 1 against $threads | $within_one_wall s against $within_all_wall s | | speed-up $(ratio "$within_one_wall" "$within_all_wall") | every core used | - |")
  speed_rows+=("| same bytes, --within --all on 100000 users, --threads 1, 2, 3, $threads | dupreview.csv ($(($(wc -l <"$part/threads-all.csv") - 1)) rows), dupreview.txt | | | the same | $([[ $same == yes ]] && echo met || echo MISSED) |")
  rm -rf "$part"
  speed_rows+=("| private memory, peak of the runs above | $memory_peak MiB | BBS_MEMORY_BUDGET $budget_mib MiB | $(ratio "$memory_peak" "$budget_mib") | <= budget | $(at_most "$memory_peak" "$budget_mib") |")
  rm -rf "$dir"
fi

quality_rows=()
details=()
list_tables=(threshold events lookalikes calibration)
declare -A list_rows
figure_lines=()
# TODAY's figures are of boards of given seeds and sizes: the bounds are
# set against them only on the same boards.
boards="seeds $quality_seeds, $quality_users users, $quality_registrations registrations"
today_flag=()
today_note="bounds against $today"
if [[ -f $today ]] && head -1 "$today" | grep -qF -- "$boards"; then
  today_flag=(--today "$today")
elif [[ -f $today ]]; then
  today_note="$today is of other boards ($(head -1 "$today" | sed 's/.*, [0-9-]*, //')): no bounds measured"
else
  today_note="no $today: no bounds measured"
fi
if [[ $quality_seeds != none ]]; then
  echo
  echo "QUALITY boards: $quality_users users, $quality_registrations registrations, mixes $quality_mixes, seeds $quality_seeds (plantboard)"
  start=$(date +%s.%N)
  for mix in $quality_mixes; do
    dirs=()
    for s in $quality_seeds; do
      dir=$scratch/$mix-$s
      mkdir -p "$dir"
      "$bench_bin/plantboard" "$dir" "$mix" "$s" "$quality_users" \
        "$quality_registrations" | sed 's/^/  /'
      dirs+=("$dir")
      for pairing in default users within; do
        flag=()
        [[ $pairing == default ]] || flag=("--$pairing")
        run "$dir" dupreview -- "${flag[@]}" --all
        note_memory
        if ((status == 0)); then
          mv "$dir/dupreview.csv" "$dir/review_$pairing.csv"
          mv "$dir/dupreview.txt" "$dir/review_$pairing.txt"
        fi
        # The ceiling: m from the truth, every pair scored. Enough rows
        # for the first k ranks: a threshold low enough to list them,
        # lowered again where it was not.
        [[ $ceiling == all || ($ceiling == first && ${#dirs[@]} == 1) ]] ||
          continue
        k=$(($(wc -l <"$dir/truth_$pairing.csv") - 1))
        for threshold in 0.001 0.000001; do
          run "$dir" dupreview -- "${flag[@]}" --truth "truth_$pairing.csv" \
            --threshold "$threshold"
          ((status == 0)) || break
          mv "$dir/dupreview.csv" "$dir/ceiling_$pairing.csv"
          (($(wc -l <"$dir/ceiling_$pairing.csv") - 1 >= k)) && break
        done
      done
    done
    for pairing in default users within; do
      if [[ -f ${dirs[0]}/review_$pairing.csv ]]; then
        quality_rows+=("$("$bench_bin/review_quality" --row --mix "$mix" --pairing "$pairing" "${dirs[@]}")")
        details+=("$("$bench_bin/review_quality" --mix "$mix" --pairing "$pairing" "${dirs[@]}")")
        for table in "${list_tables[@]}"; do
          list_rows[$table]+=$("$bench_bin/review_quality" --table "$table" \
            --mix "$mix" "${today_flag[@]}" --pairing "$pairing" "${dirs[@]}")$'\n'
        done
        figure_lines+=("$("$bench_bin/review_quality" --figures --mix "$mix" --pairing "$pairing" "${dirs[@]}")")
      else
        quality_rows+=("| $mix | $pairing | dupreview failed |")
      fi
    done
  done
  quality_seconds=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.0f", e - s }')
  if [[ -n $figures ]]; then
    { echo "# mix,pairing,figure,value: bash bench/run_review_bench.sh, $(date -u +%Y-%m-%d), $boards"
      printf '%s\n' "${figure_lines[@]}"; } >"$figures"
  fi
fi

echo
if ((${#speed_rows[@]})); then
  echo "SPEED ($threads CPUs, load $(cut -d' ' -f1-3 /proc/loadavg); times wall, ratios wall and CPU)"
  echo
  echo "| measure | dupreview | beside | ratio | target | result |"
  echo "|---|---|---|---|---|---|"
  printf '%s\n' "${speed_rows[@]}"
  echo
fi
if ((${#quality_rows[@]})); then
  echo "QUALITY (mixes $quality_mixes, seeds $quality_seeds, $quality_users users and $quality_registrations registrations each; $quality_seconds s in all)"
  echo
  echo "| mix | pairing | true pairs | candidate recall | candidates a new record | R-precision | ceiling | average precision | expected / true | recall target | R-precision target | candidates target | expected target |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
  printf '%s\n' "${quality_rows[@]}"
  echo
  echo "Targets: light recall >= 0.999, R-precision >= 0.99; other mixes recall"
  echo ">= 0.97, R-precision >= ceiling - 0.03; <= 1000 candidates a new record;"
  echo "expected count within 10% of the true count."
  echo
  titles=("AT THE THRESHOLD (the listed pairs: probability above 0.5)"
    "LIFE EVENTS (recall at the threshold; a pair counts under each event of its later records)"
    "LOOK-ALIKES (pairs of different people; the share listed as one person)"
    "CALIBRATION (the listed pairs by probability: the share of true pairs)")
  for i in "${!list_tables[@]}"; do
    echo "${titles[i]}"
    echo
    "$bench_bin/review_quality" --table "${list_tables[i]}" --header
    printf '%s' "${list_rows[${list_tables[i]}]}"
    echo
  done
  echo "Goals: candidate recall >= 0.99 (>= 0.97 with several records a person);"
  echo "at the threshold recall >= 0.95 at precision >= 0.99 (>= 0.85 with several"
  echo "records), a realistic board precision >= 0.95 and recall >= 0.90; movers"
  echo ">= 0.85; each look-alike kind <= 5% listed; the head's error rates within"
  echo "the larger of a quarter of the measured rate and half a point; against"
  echo "TODAY's figures, candidates a new record at most 10% more and no life"
  echo "event's recall more than 0.02 lower ($today_note)."
  echo
  printf '%s\n\n' "${details[@]}"
fi
