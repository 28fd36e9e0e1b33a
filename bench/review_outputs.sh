#!/usr/bin/env bash
# Saves what dupreview shows its user on three boards, so that a build can
# be held against another one byte for byte: before and after a change that
# should change nothing a user sees.
#
#   bash bench/review_outputs.sh boards  BIN_DIR BOARDS_DIR
#   bash bench/review_outputs.sh capture BIN_DIR BOARDS_DIR OUT_DIR
#   bash bench/review_outputs.sh compare [--html-ignore-key KEY]... DIR_A DIR_B
#
# BIN_DIR is a build directory (build/ of `cmake --preset default`) or its
# bin/: the programs are taken from bin/ and bench/ beside each other, the
# clock library from testing/libbbs_fake_clock.so (or FAKE_CLOCK=PATH).
#
# boards   makes the boards once, into BOARDS_DIR (which must not exist):
#            sample            the sample board of examples/board, made with
#                              BIN_DIR's bbsrec
#            light-5000x300    plantboard light, seed 7, 5,000 users, 300
#                              registrations and 300 records of userid.dup
#            heavy-40000x1500  plantboard heavy, seed 11, 40,000 users,
#                              1,500 registrations and 1,500 of userid.dup
#          Each board's inputs are in NAME/board/, plantboard's truth beside
#          them in NAME/plant/. For each pairing NAME/pairs_PAIRING.txt
#          lists 20 pairs "NEW OLD WHY", chosen from a run of BIN_DIR's
#          dupreview: the first 10 listed, 4 candidates below the threshold
#          (a quarter, half, three quarters down the --all list and its
#          last), the first and last records, two pairs that are no
#          candidate, and pairs of records that do not exist (with --within
#          also one given the wrong way round). SHA256SUMS holds every
#          file's sum; a capture checks it. Later captures reuse these boards
#          and pairs and never make them again: the generator may change.
#
# capture  runs BIN_DIR's dupreview on every board, into OUT_DIR (which must
#          not exist; written as OUT_DIR.partial and renamed when
#          complete), for each pairing (default, --users, --within), at the
#          default memory budget and at BBS_MEMORY_BUDGET=16M, into
#          OUT_DIR/BOARD/PAIRING/BUDGET/:
#            threads-1/run, threads-all/run
#                dupreview --threads 1 and --threads $(nproc), each in a
#                fresh copy of the board
#            threads-1/all, threads-all/all
#                the same with --all
#            explain/NN-NEW-OLD
#                dupreview explain of each of the 20 pairs, beside the model
#                of the threads-all run
#            explain-no-model/NN-NEW-OLD
#                the first three pairs with no dupreview.model (explain
#                learns as a run does)
#            options/threshold-1e-6, options/block-cap-50 (with
#            --html-pairs 10), options/explain-block-cap-50 (three pairs),
#            options/model-file (--model with the threads-all run's model),
#            options/truth (--truth, on the light board only: every pair
#            is scored)
#            decide/NN-...
#                in one copy of the board: decide of each pair but 11 to 14,
#                "same" for the odd pairs of the list and "different" for
#                the even; pair 1 again the other way; --undo of pair 2 and
#                of pair 12 (which has no verdict); decide --from a file of
#                verdicts (pairs 3 and 4 the other way and 11 to 14 "same",
#                made with decide in a second copy: decide/from-file)
#            decide/rerun, decide/rerun-all
#                dupreview and dupreview --all after them
#            decide/changed-rerun
#                dupreview again after the first street byte of pair 1's
#                new record changed: its verdict no longer holds
#          and once, in OUT_DIR/commands/, --help, --version and bad command
#          lines. Each run's directory holds command (the arguments),
#          stdout, stderr, status, the outputs it left (dupreview.txt,
#          .csv, .html, .model, .dec) and files (the names and modes of
#          every file in the board directory afterwards). A capture takes
#          about two and a half minutes and 860 MB, most of it the heavy
#          board's --all lists.
#
#          The heavy board's --within pairing has 570,638 candidates: at
#          16M the pairs held at once (a quarter of the budget, 16 bytes a
#          pair: 262,144) are fewer, so --all writes dupreview.csv in
#          several batches, each a pass over the candidates. At 16M the
#          same pairing's --threshold 0.000001 lists only the best 4,096 of
#          its 18,029 pairs above the threshold (the head says so). The
#          capture's log names the runs whose candidates exceed what their
#          budget holds, and those whose listing was cut.
#
#          Every run is made reproducible rather than its outputs edited:
#          the wall clock stands still at 1996-03-06 22:30:00 UTC (the
#          preloaded fake clock), the environment is only PATH, TZ=UTC and
#          the budget, and every run is in the same directory,
#          /tmp/bbs-review-outputs/board (the review page's board key is a
#          hash of the board's absolute path). Each capture (and boards)
#          has that directory to itself: it runs in a mount namespace of
#          its own (unshare) with a new directory bound over it, so that
#          captures can run side by side; where unshare is not allowed, a
#          lock on /tmp/bbs-review-outputs.lock makes a second capture wait
#          for the first. OUT_DIR/capture.log says what ran and how long it
#          took.
#
# compare  compares two captures file by file: one line for each file that
#          differs or is in one capture only, then a summary; exit status 0
#          when every file is the same bytes, 1 otherwise. capture.log is
#          left out. dupreview.html is reported on its own lines: "html
#          data" when only the page data (the JSON in the page's
#          <script id="page-data">) differs, "html" when the rest of the page
#          does. --html-ignore-key KEY (repeatable) removes KEY from both
#          pages' data before comparing them (a top-level key, or a dotted
#          path such as head.labels for a key of a nested object); the data
#          is otherwise compared as written, keys in order, numbers as
#          spelled. A page whose only difference is such a key counts as the
#          same, and the summary says how many pages needed it.
#
# To hold a build against the saved one:
#   bash bench/review_outputs.sh capture build /work/review-baseline/boards /tmp/after
#   bash bench/review_outputs.sh compare /work/review-baseline/before /tmp/after
set -euo pipefail

scratch_root=/tmp/bbs-review-outputs
run_dir=$scratch_root/board
side_dir=$scratch_root/side
lock_file=/tmp/bbs-review-outputs.lock
clock_reading="1996-03-06 22:30:00.00"
pairings=(default users within)
budgets=(default 16M)
boards=(sample light-5000x300 heavy-40000x1500)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The modes of the files a run leaves are part of what is saved.
umask 022

die() {
  echo "review_outputs.sh: $*" >&2
  exit 2
}

usage() {
  sed -n '/^#   bash/p' "${BASH_SOURCE[0]}" | head -3 | sed 's/^#   /usage: /' >&2
  exit 2
}

# tool NAME: the program NAME of BIN_DIR's build.
tool() {
  local candidate
  for candidate in "$bin_dir/$1" "$bin_dir/bin/$1" "$bin_dir/bench/$1" \
    "$bin_dir/../bench/$1"; do
    if [[ -x $candidate && -f $candidate ]]; then
      realpath "$candidate"
      return
    fi
  done
  die "no $1 in $bin_dir (give a build directory)"
}

clock_library() {
  local candidate
  for candidate in ${FAKE_CLOCK:-} "$bin_dir/testing/libbbs_fake_clock.so" \
    "$bin_dir/../testing/libbbs_fake_clock.so"; do
    if [[ -f $candidate ]]; then
      realpath "$candidate"
      return
    fi
  done
  die "no testing/libbbs_fake_clock.so in $bin_dir (build target bbs_fake_clock, or set FAKE_CLOCK)"
}

# own_scratch ARGUMENT...: runs this script again with the arguments in a
# mount namespace of its own, where $scratch_root is a new empty directory
# bound over the shared one: captures running side by side each have that
# path to themselves. Returns where that is not allowed (unshare needs
# CAP_SYS_ADMIN), or when already inside; take_lock then serves instead.
own_scratch() {
  [[ -z ${REVIEW_OUTPUTS_OWN_SCRATCH:-} ]] || return 0
  unshare -m --propagation private true 2>/dev/null || return 0
  # The lock shared: captures with their own directory run side by side,
  # while one that holds the shared directory (the lock alone) runs on its
  # own, since removing the directory would unmount ours.
  exec 9>"$lock_file"
  if ! flock -n -s 9; then
    echo "waiting for another capture to finish (lock $lock_file)" >&2
    flock -s 9
  fi
  mkdir -p "$scratch_root"
  own=$(mktemp -d "$scratch_root-own.XXXXXX")
  trap 'rm -rf "$own"' EXIT
  local status=0
  # shellcheck disable=SC2016  # expanded by the inner shell
  REVIEW_OUTPUTS_OWN_SCRATCH=1 unshare -m --propagation private \
    bash -c 'mount --bind "$1" "$2" && shift 2 && exec bash "$@"' _ \
    "$own" "$scratch_root" "${BASH_SOURCE[0]}" "$@" || status=$?
  exit "$status"
}

# Where every capture shares the one directory, each holds the lock for
# its whole length.
take_lock() {
  [[ -z ${REVIEW_OUTPUTS_OWN_SCRATCH:-} ]] || return 0
  exec 9>"$lock_file"
  if ! flock -n 9; then
    echo "waiting for another capture to finish (lock $lock_file)" >&2
    flock 9
  fi
}

# The scratch directory emptied (it may be a mount point).
clear_scratch() {
  if [[ -d $scratch_root ]]; then
    find "$scratch_root" -mindepth 1 -delete
  fi
}

pairing_flag() {
  case $1 in
    default) ;;
    users) echo --users ;;
    within) echo --within ;;
  esac
}

# fresh_board DIR NAME: a new copy of board NAME's inputs in DIR.
fresh_board() {
  rm -rf "$1"
  mkdir -p "$1"
  cp "$boards_dir/$2/board/"* "$1/"
  chmod 644 "$1/"*
}

# run DEST BUDGET PROGRAM ARGUMENT...: runs PROGRAM in $here with the
# stopped clock and nothing else from the caller's environment; saves
# its command line (PROGRAM by its name), stdout, stderr and status in DEST.
run() {
  local dest=$1 budget=$2 program=$3
  shift 3
  mkdir -p "$dest"
  local env=(PATH=/usr/bin:/bin TZ=UTC "BBS_FAKE_TIME=$clock_reading"
    "LD_PRELOAD=$clock")
  [[ $budget == default ]] || env+=("BBS_MEMORY_BUDGET=$budget")
  echo "$(basename "$program") $*" >"$dest/command"
  local status=0
  (cd "$here" && env -i "${env[@]}" "$program" "$@" \
    >"$dest/stdout" 2>"$dest/stderr" </dev/null) || status=$?
  echo "$status" >"$dest/status"
  if [[ -n ${REVIEW_OUTPUTS_OWN_SCRATCH:-} ]] && ! mountpoint -q "$scratch_root"; then
    die "$scratch_root is no longer this capture's own: removed from outside?"
  fi
}

# keep DEST: the outputs left in $here, and the names and modes of its files.
keep() {
  local name
  for name in dupreview.txt dupreview.csv dupreview.html dupreview.model \
    dupreview.dec; do
    if [[ -f $here/$name ]]; then cp "$here/$name" "$1/$name"; fi
  done
  (cd "$here" && find . -mindepth 1 -printf '%M %P\n' | LC_ALL=C sort) \
    >"$1/files"
}

# review DEST BUDGET ARGUMENT...: dupreview in $here, its outputs kept.
review() {
  local dest=$1 budget=$2
  shift 2
  run "$dest" "$budget" "$dupreview" "$@"
  keep "$dest"
}

# records FILE LENGTH: how many records the file holds, one cut short
# counting.
records() {
  local size
  size=$(stat -c %s "$1")
  echo $(((size + $2 - 1) / $2))
}

new_file() {
  case $1 in
    default) echo bbssup.txt ;;
    users) echo userid.dup ;;
    within) echo userid.dta ;;
  esac
}

new_length() { [[ $1 == default ]] && echo 1018 || echo 143; }

# ---- boards -------------------------------------------------------------

# choose_pairs PAIRING CSV ALL_CSV NEW_RECORDS OLD_RECORDS: the 20 pairs.
choose_pairs() {
  python3 - "$@" <<'EOF'
import csv, sys

pairing, listed_csv, all_csv = sys.argv[1:4]
n_new, n_old = int(sys.argv[4]), int(sys.argv[5])
within = pairing == "within"

def rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        return [(int(r["new_record"]), int(r["old_record"]))
                for r in csv.DictReader(f)]

listed, every = rows(listed_csv), rows(all_csv)
candidates = set(every)
chosen, why = [], {}

def add(pair, reason):
    if pair not in why and len(chosen) < 20:
        chosen.append(pair)
        why[pair] = reason

for pair in listed[:10]:
    add(pair, "listed")
for pair in every:
    if len(chosen) >= 10:
        break
    add(pair, "candidate")
listed_set = set(listed)
below = [p for p in every if p not in listed_set]
if below:
    for at in (len(below) // 4, len(below) // 2, 3 * len(below) // 4,
               len(below) - 1):
        add(below[at], "candidate below the threshold")
add((2, 1) if within else (1, 1), "first records")
add((n_new, n_new - 1) if within else (n_new, n_old), "last records")

def no_candidate(new, old):
    for step in range(n_old):
        o = (old - 1 + step) % n_old + 1
        if within and o >= new:
            continue
        if (new, o) not in candidates:
            return (new, o)
    return None

reserve = 3 if within else 2
starts = [(n_new // 2 + 1, n_old // 3 + 1), (n_new // 3 + 1, n_old // 2 + 1),
          (n_new, 1), (n_new // 4 + 1, n_old // 5 + 1), (n_new // 5 + 2, 2),
          (n_new - 1, n_old // 7 + 1)]
starts += [(new, 1) for new in range(1, n_new + 1)]
for new, old in starts:
    if len(chosen) >= 20 - reserve:
        break
    pair = no_candidate(max(new, 2) if within else new, old)
    if pair:
        add(pair, "no candidate")
add((n_new + 1, 1), "no such new record")
add((2 if within else 1, n_old + 1), "no such old record")
if within:
    add((1, 2), "the wrong way round")
for new, old in chosen:
    print(new, old, why[(new, old)])
EOF
}

make_sample() {
  local dest=$boards_dir/sample/board source name
  mkdir -p "$dest"
  for name in bbssup.txt userid.dta userid.dup; do
    "$bbsrec" build "$root/examples/board/$name.csv" "$dest/$name"
  done
}

make_planted() {  # make_planted NAME LEVEL SEED USERS REGISTRATIONS
  local dest=$boards_dir/$1
  mkdir -p "$dest/plant" "$dest/board"
  "$plantboard" "$dest/plant" "$2" "$3" "$4" "$5" >/dev/null
  mv "$dest/plant/bbssup.txt" "$dest/plant/userid.dta" \
    "$dest/plant/userid.dup" "$dest/board/"
  echo "plantboard DIR $2 $3 $4 $5" >"$dest/plant/made-by"
}

choose_all_pairs() {
  local board=$1 pairing flag=() n_new n_old pick=$scratch_root/pick
  for pairing in "${pairings[@]}"; do
    read -ra flag <<<"$(pairing_flag "$pairing")"
    here=$run_dir
    fresh_board "$here" "$board"
    run "$pick/listed" default "$dupreview" "${flag[@]}" --threads 1
    cp "$here/dupreview.csv" "$pick/listed.csv"
    run "$pick/all" default "$dupreview" "${flag[@]}" --threads 1 --all
    cp "$here/dupreview.csv" "$pick/all.csv"
    n_new=$(records "$here/$(new_file "$pairing")" "$(new_length "$pairing")")
    n_old=$(records "$here/userid.dta" 143)
    choose_pairs "$pairing" "$pick/listed.csv" "$pick/all.csv" "$n_new" \
      "$n_old" >"$boards_dir/$board/pairs_$pairing.txt"
  done
}

make_boards() {
  [[ ! -e $boards_dir ]] || die "$boards_dir exists: the boards are made once"
  local bbsrec plantboard
  bbsrec=$(tool bbsrec)
  plantboard=$(tool plantboard)
  take_lock
  mkdir -p "$boards_dir"
  make_sample
  make_planted light-5000x300 light 7 5000 300
  make_planted heavy-40000x1500 heavy 11 40000 1500
  local board
  for board in "${boards[@]}"; do
    choose_all_pairs "$board"
  done
  clear_scratch
  {
    echo "Made by bench/review_outputs.sh boards on $(date -u '+%F %T') UTC"
    echo "with the build in $(realpath "$bin_dir")$(commit_of "$bin_dir")."
  } >"$boards_dir/README"
  local sums
  sums=$(cd "$boards_dir" && find . -type f -printf '%P\n' | LC_ALL=C sort |
    xargs sha256sum)
  echo "$sums" >"$boards_dir/SHA256SUMS"
  echo "boards in $boards_dir:"
  for board in "${boards[@]}"; do
    printf '  %-18s %s\n' "$board" "$(cd "$boards_dir/$board/board" &&
      for f in *; do printf '%s %d records  ' "$f" \
        "$(records "$f" "$([[ $f == bbssup.txt ]] && echo 1018 || echo 143)")"; done)"
  done
}

# commit_of DIR: " (source at COMMIT)" when DIR's build came from a git tree.
commit_of() {
  local source
  source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' \
    "$1/CMakeCache.txt" "$1/../CMakeCache.txt" 2>/dev/null | head -1)
  [[ -n $source ]] || return 0
  local commit dirty=""
  commit=$(git -C "$source" rev-parse --short HEAD 2>/dev/null) || return 0
  git -C "$source" diff --quiet HEAD 2>/dev/null || dirty=", with changes"
  echo " (source $source at $commit$dirty)"
}

# ---- capture ------------------------------------------------------------

# explain_pairs DEST BUDGET PAIRING [COUNT [OPTION...]]: explain the pairs
# in $here (the pairing's option in the caller's flag).
explain_pairs() {
  local dest=$1 budget=$2 pairing=$3 most=${4:-20} n=0 new old
  shift $(($# < 4 ? $# : 4))
  while read -r new old _; do
    n=$((n + 1))
    ((n <= most)) || break
    run "$dest/$(printf '%02d' "$n")-$new-$old" "$budget" "$dupreview" \
      explain "${flag[@]}" "$@" "$new" "$old"
  done <"$boards_dir/$board/pairs_$pairing.txt"
}

# pair N PAIRING: "NEW OLD" of the Nth pair.
pair() { sed -n "$1p" "$boards_dir/$board/pairs_$2.txt" | cut -d' ' -f1-2; }

# decide_step DEST BUDGET ARGUMENT...: one decide in $here, with the
# verdict file it leaves.
decide_step() {
  local dest=$1 budget=$2
  shift 2
  run "$dest" "$budget" "$dupreview" decide "$@"
  keep "$dest"
}

# change_record FILE LENGTH RECORD OFFSET: one byte of a record made
# another: "X", or "Y" where it was an "X".
change_record() {
  local at=$((($3 - 1) * $2 + $4)) was
  was=$(dd if="$1" bs=1 skip="$at" count=1 status=none)
  printf '%s' "$([[ $was == X ]] && echo Y || echo X)" |
    dd of="$1" bs=1 seek="$at" conv=notrunc status=none
}

decide_pairs() {
  local dest=$1 budget=$2 pairing=$3 n verdict new old step=0
  # The file to merge: decided in a second copy of the board.
  here=$side_dir
  fresh_board "$here" "$board"
  for n in 3 4 11 12 13 14; do
    read -r new old <<<"$(pair "$n" "$pairing")"
    [[ -n $new ]] || continue
    verdict=same
    ((n == 3)) && verdict=different
    decide_step "$dest/from-file/$(printf '%02d' "$n")-$new-$old-$verdict" \
      "$budget" "${flag[@]}" "$new" "$old" "$verdict"
  done
  rm -f "$scratch_root/from.dec"
  if [[ -f $here/dupreview.dec ]]; then
    cp "$here/dupreview.dec" "$scratch_root/from.dec"
  fi
  here=$run_dir
  fresh_board "$here" "$board"
  for n in $(seq 1 20); do
    ((n < 11 || n > 14)) || continue
    read -r new old <<<"$(pair "$n" "$pairing")"
    [[ -n $new ]] || continue
    verdict=same
    ((n % 2 == 0)) && verdict=different
    step=$((step + 1))
    decide_step "$dest/$(printf '%02d' "$step")-$new-$old-$verdict" "$budget" \
      "${flag[@]}" "$new" "$old" "$verdict"
  done
  read -r new old <<<"$(pair 1 "$pairing")"
  step=$((step + 1))
  decide_step "$dest/$step-$new-$old-different" "$budget" "${flag[@]}" "$new" "$old" \
    different
  for n in 2 12; do
    read -r new old <<<"$(pair "$n" "$pairing")"
    [[ -n $new ]] || continue
    step=$((step + 1))
    decide_step "$dest/$step-undo-$new-$old" "$budget" "${flag[@]}" --undo "$new" "$old"
  done
  step=$((step + 1))
  decide_step "$dest/$step-from" "$budget" --from "$scratch_root/from.dec"
  review "$dest/rerun" "$budget" "${flag[@]}" --threads "$threads"
  review "$dest/rerun-all" "$budget" "${flag[@]}" --threads "$threads" --all
  # Pair 1's new record changed: its verdict no longer holds.
  read -r new old <<<"$(pair 1 "$pairing")"
  local offset=66
  [[ $pairing == default ]] && offset=105
  change_record "$here/$(new_file "$pairing")" "$(new_length "$pairing")" \
    "$new" "$offset"
  review "$dest/changed-rerun" "$budget" "${flag[@]}" --threads "$threads"
}

# note_batches DEST BUDGET: the log's line for a run whose candidates
# exceed the pairs its budget holds at once (a quarter of it, 16 bytes a
# pair): its --all was written in batches.
note_batches() {
  local candidates bytes held
  [[ -f $1/dupreview.txt ]] || return 0
  candidates=$(sed -n 's/^  Candidates: *\([0-9,]*\).*/\1/p' \
    "$1/dupreview.txt" | tr -d ,)
  [[ -n $candidates ]] || return 0
  case $2 in
    default) bytes=$((256 << 20)) ;;
    *M) bytes=$((${2%M} << 20)) ;;
  esac
  held=$((bytes / 4 / 16))
  if ((candidates > held)); then
    echo "  ${1#"$out_dir"/}: $candidates candidates, $held held at once: --all in batches"
  fi
}

# option_runs DEST BUDGET PAIRING: the options that change what a run
# lists or how it scores, each in a fresh copy of the board.
option_runs() {
  local dest=$1 budget=$2 pairing=$3
  here=$run_dir
  fresh_board "$here" "$board"
  review "$dest/threshold-1e-6" "$budget" "${flag[@]}" --threads "$threads" \
    --threshold 0.000001
  fresh_board "$here" "$board"
  review "$dest/block-cap-50" "$budget" "${flag[@]}" --threads "$threads" \
    --block-cap 50 --html-pairs 10
  explain_pairs "$dest/explain-block-cap-50" "$budget" "$pairing" 3 \
    --block-cap 50
  fresh_board "$here" "$board"
  cp "$dest/../threads-all/run/dupreview.model" "$here/saved.model"
  review "$dest/model-file" "$budget" "${flag[@]}" --threads "$threads" \
    --model saved.model
  # Every pair scored: on the small planted board only.
  local truth=$boards_dir/$board/plant/truth_$pairing.csv
  if [[ $board == light-* && -f $truth ]]; then
    fresh_board "$here" "$board"
    cp "$truth" "$here/truth.csv"
    review "$dest/truth" "$budget" "${flag[@]}" --threads "$threads" \
      --truth truth.csv
  fi
}

capture_board() {
  local board=$1 pairing flag=() budget count dest
  for pairing in "${pairings[@]}"; do
    read -ra flag <<<"$(pairing_flag "$pairing")"
    for budget in "${budgets[@]}"; do
      dest=$out_dir/$board/$pairing/$budget
      for count in 1 all; do
        local n=$count
        [[ $count == all ]] && n=$threads
        here=$run_dir
        fresh_board "$here" "$board"
        review "$dest/threads-$count/run" "$budget" "${flag[@]}" --threads "$n"
        note_batches "$dest/threads-$count/run" "$budget" >>"$out_dir/capture.log"
        [[ $count == all ]] && explain_pairs "$dest/explain" "$budget" \
          "$pairing"
        fresh_board "$here" "$board"
        review "$dest/threads-$count/all" "$budget" "${flag[@]}" --threads "$n" --all
      done
      here=$run_dir
      fresh_board "$here" "$board"
      explain_pairs "$dest/explain-no-model" "$budget" "$pairing" 3
      option_runs "$dest/options" "$budget" "$pairing"
      decide_pairs "$dest/decide" "$budget" "$pairing"
    done
  done
}

capture_commands() {
  local dest=$out_dir/commands
  here=$run_dir
  fresh_board "$here" sample
  run "$dest/help" default "$dupreview" --help
  run "$dest/version" default "$dupreview" --version
  run "$dest/bad-option" default "$dupreview" --bogus
  run "$dest/bad-threshold" default "$dupreview" --threshold 2
  run "$dest/both-pairings" default "$dupreview" --users --within
  run "$dest/explain-one-record" default "$dupreview" explain 1
  run "$dest/decide-bad-verdict" default "$dupreview" decide 1 1 maybe
  run "$dest/decide-from-missing" default "$dupreview" decide --from no-such.dec
  keep "$dest/decide-from-missing"
}

capture() {
  [[ ! -e $out_dir ]] || die "$out_dir exists: capture into a new directory"
  # Written beside OUT_DIR and renamed when complete: a compare never sees
  # half a capture.
  local final=$out_dir
  out_dir=$final.partial
  rm -rf "$out_dir"
  [[ -f $boards_dir/SHA256SUMS ]] || die "no boards in $boards_dir (run: boards)"
  (cd "$boards_dir" && sha256sum --quiet -c SHA256SUMS) ||
    die "the boards in $boards_dir changed since they were made"
  dupreview=$(tool dupreview)
  clock=$(clock_library)
  threads=$(nproc)
  take_lock
  mkdir -p "$out_dir"
  local start board
  start=$(date +%s)
  {
    echo "capture of $dupreview$(commit_of "$(dirname "$dupreview")")"
    echo "boards $(realpath "$boards_dir"), $threads threads for threads-all"
    echo "started $(date -u '+%F %T') UTC"
    echo "cases whose candidates exceed the pairs held at once:"
  } >"$out_dir/capture.log"
  capture_commands
  for board in "${boards[@]}"; do
    echo "capturing $board" >&2
    capture_board "$board"
  done
  clear_scratch
  echo "runs whose listing the budget cut:" >>"$out_dir/capture.log"
  (cd "$out_dir" && grep -r -l --include=dupreview.txt '^  Listed: ' . |
    LC_ALL=C sort | sed 's|^\./|  |; s|/dupreview.txt$||') >>"$out_dir/capture.log" || true
  local took=$(($(date +%s) - start))
  echo "took ${took} s, $(find "$out_dir" -type f | wc -l) files" \
    >>"$out_dir/capture.log"
  mv "$out_dir" "$final"
  cat "$final/capture.log"
}

# ---- compare ------------------------------------------------------------

# compare_captures A B KEY...: the comparison of two captures, with the keys
# left out of the pages' data.
compare_captures() {
  python3 - "$@" <<'EOF'
import json, os, sys

a_dir, b_dir, keys = sys.argv[1], sys.argv[2], sys.argv[3:]
OPEN = b'<script type="application/json" id="page-data">'
CLOSE = b"</script>"


def files(top):
    found = set()
    for here, _, names in os.walk(top):
        for name in names:
            path = os.path.relpath(os.path.join(here, name), top)
            if path != "capture.log":
                found.add(path)
    return found


def read(path):
    with open(path, "rb") as f:
        return f.read()


def split(text):
    # The page without its data, and the data (None when there is none).
    start = text.find(OPEN)
    end = text.find(CLOSE, start + len(OPEN)) if start >= 0 else -1
    if end < 0:
        return text, None
    start += len(OPEN)
    return text[:start] + text[end:], text[start:end]


def data(raw):
    # Objects as lists of pairs and numbers as spelled: only the named keys
    # may differ, not the order or the way a number is written.
    value = json.loads(raw, object_pairs_hook=lambda pairs: ("{}", pairs),
                       parse_float=lambda s: ("number", s),
                       parse_int=lambda s: ("number", s),
                       parse_constant=lambda s: ("number", s))
    for key in keys:
        value = without(value, key.split("."))
    return value


def without(value, path):
    if not (isinstance(value, tuple) and value[0] == "{}"):
        return value
    pairs = []
    for name, inner in value[1]:
        if name == path[0]:
            if len(path) == 1:
                continue
            inner = without(inner, path[1:])
        pairs.append((name, inner))
    return ("{}", pairs)


def differing_keys(a, b):
    # The top-level keys whose values differ, or that one page has alone.
    a, b = dict(a[1]), dict(b[1])
    return [k for k in list(a) + [k for k in b if k not in a]
            if a.get(k) != b.get(k)]


def page_verdict(a, b):
    page_a, data_a = split(a)
    page_b, data_b = split(b)
    if page_a != page_b:
        return "html differs"
    if data_a is None or data_b is None:
        return "html data differs"
    try:
        a, b = data(data_a), data(data_b)
    except ValueError:
        return "html data differs (not JSON)"
    if a == b:
        return None
    keys_differing = differing_keys(a, b)
    if not keys_differing:
        return "html data differs (the order of its keys)"
    return "html data differs (keys: %s)" % ", ".join(keys_differing)


in_a, in_b = files(a_dir), files(b_dir)
same = differ = only = pages_same = pages_ignoring = pages_differ = 0
for path in sorted(in_a | in_b):
    if path not in in_a or path not in in_b:
        print("only in %s: %s" % (a_dir if path in in_a else b_dir, path))
        only += 1
        continue
    a, b = read(os.path.join(a_dir, path)), read(os.path.join(b_dir, path))
    if not path.endswith(".html"):
        if a == b:
            same += 1
        else:
            print("differs: " + path)
            differ += 1
    elif a == b:
        pages_same += 1
    else:
        verdict = page_verdict(a, b)
        if verdict is None:
            pages_ignoring += 1
        else:
            print("%s: %s" % (verdict, path))
            pages_differ += 1

print("files: %d compared besides the pages, %d the same, %d differ; "
      "%d in one capture only" % (same + differ, same, differ, only))
ignoring = (", %d the same without %s" % (pages_ignoring, " ".join(keys))
            if keys else "")
print("pages: %d dupreview.html, %d the same bytes%s, %d differ"
      % (pages_same + pages_ignoring + pages_differ, pages_same, ignoring,
         pages_differ))
if differ + only + pages_differ == 0:
    print("identical")
    sys.exit(0)
print("DIFFERENT")
sys.exit(1)
EOF
}

compare() {
  local ignore=()
  while [[ $# -gt 0 && $1 == --* ]]; do
    case $1 in
      --html-ignore-key)
        [[ $# -ge 2 ]] || usage
        ignore+=("$2")
        shift 2
        ;;
      --html-ignore-key=*)
        ignore+=("${1#*=}")
        shift
        ;;
      *) usage ;;
    esac
  done
  [[ $# -eq 2 ]] || usage
  local dir
  for dir in "$1" "$2"; do
    grep -q '^took ' "$dir/capture.log" 2>/dev/null ||
      die "$dir is no complete capture (its capture.log ends with took)"
  done
  compare_captures "$1" "$2" ${ignore[@]+"${ignore[@]}"}
}

# ---- main -----------------------------------------------------------------

[[ $# -ge 1 ]] || usage
case $1 in
  boards | capture) own_scratch "$@" ;;
esac
case $1 in
  boards)
    [[ $# -eq 3 ]] || usage
    bin_dir=$2 boards_dir=$3
    dupreview=$(tool dupreview)
    clock=$(clock_library)
    boards_dir=$(realpath -m "$boards_dir")
    make_boards
    ;;
  capture)
    [[ $# -eq 4 ]] || usage
    bin_dir=$2 boards_dir=$(realpath -m "$3") out_dir=$(realpath -m "$4")
    capture
    ;;
  compare)
    shift
    compare "$@"
    ;;
  *) usage ;;
esac
