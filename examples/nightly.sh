#!/usr/bin/env bash
# The board's nightly job: the five programs over one board directory, in
# this order, stopping at the first that fails or is broken off, and then
# the duplicate review:
#
#   signups     newusr.rpt, the new-user report (replaced)
#   replies     replies.rpt, the answers to question 1 (appended)
#   dupfinder   possdup.rpt, registrations that match existing users (replaced)
#   crosscheck  cuposdup.rpt, userid.dup against userid.dta (replaced)
#   welcomer    password.dat and usrltr.txt, new passwords and letters
#               (appended) -- after the reports, so that a failed or broken
#               report stops the job before any password is issued
#   dupreview   dupreview.txt, .csv, .html and .model, tonight's
#               registrations ranked against the users (replaced) -- after
#               the passwords and letters, so that a bad verdict file
#               (dupreview.dec) or any other failure of the review never
#               holds one back; a failed review leaves its outputs as the
#               last night left them and undoes nothing
#
#   bash examples/nightly.sh [--again] [BOARD_DIR]
#
# BOARD_DIR (default: the current directory) holds the board's files.
# welcomer reads c:\zara6\bbssup.txt under DOS_DRIVE_C, which the caller
# sets (see the README, "Running it on your board"). The programs are taken
# from BBS_BIN when set, else from PATH.
#
# One night, one batch: once welcomer has issued passwords for a
# bbssup.txt, its checksum and size are kept in .nightly.last in the board
# directory, and a later night over the same file is refused before any
# program runs, unless --again is given. Once welcomer has gone well the
# letters (usrltr.txt) move to letters/YYYY-MM-DD/, so the next night's
# usrltr.txt holds only its own letters. Before the first program the job
# checks that the board's disk has room for the night's output (last
# night's output scaled to tonight's registrations, or an estimate from
# their number on the first night).
#
# Nothing is written to the screen when all goes well; otherwise a
# program's message is, and one line saying why the job stopped. Exit
# status:
#   0         the night went well
#   1         that of the program that failed (see its manual page)
#   130       a program was broken off with Ctrl+C, or the job itself got
#             SIGINT (the program then running ends first)
#   129, 143  SIGHUP or SIGTERM ended the program or the job, likewise
#   2         a bad command line
#   3         this bbssup.txt was processed on an earlier night (--again)
#   4         too little free disk space for the night; nothing was run
#   5         dupreview failed (its message is on standard output); the
#             passwords and letters were issued and the letters moved
#   75        another run of the job on the same board has not ended yet
#   1 also when BOARD_DIR cannot be entered or the letters cannot be moved
set -uo pipefail

again=0
board=
for arg in "$@"; do
  case $arg in
    --again) again=1 ;;
    -h | --help)
      echo "Usage: nightly.sh [--again] [BOARD_DIR]"
      exit 0
      ;;
    -*)
      echo "nightly: unknown option '$arg' (usage: nightly.sh [--again] [BOARD_DIR])" >&2
      exit 2
      ;;
    *)
      if [[ -n $board ]]; then
        echo "nightly: one board directory only (usage: nightly.sh [--again] [BOARD_DIR])" >&2
        exit 2
      fi
      board=$arg
      ;;
  esac
done
cd "${board:-.}" || exit 1

# A signal to the job (Ctrl+C reaches the job and the running program
# alike) lets the running program end on its own terms and then stops the
# job there.
stopped_by=0
trap 'stopped_by=130' INT
trap 'stopped_by=143' TERM
trap 'stopped_by=129' HUP

# One run at a time: a second run would append to the same files.
if command -v flock >/dev/null; then
  exec 9>>.nightly.lock
  if ! flock -n 9; then
    echo "nightly: another run on $(pwd) has not ended yet" >&2
    exit 75
  fi
fi

size_of() { stat -c %s -- "$1" 2>/dev/null || echo 0; }

# The registrations welcomer reads: c:\zara6\bbssup.txt, drive C: being
# DOS_DRIVE_C; as welcomer does, a name that differs only in case is taken
# where the exact one is missing.
batch_file() {
  local drive=${DOS_DRIVE_C:-/} found
  if [[ -e $drive/zara6/bbssup.txt ]]; then
    echo "$drive/zara6/bbssup.txt"
    return
  fi
  found=$(find "$drive" -mindepth 2 -maxdepth 2 -ipath "${drive%/}/zara6/bbssup.txt" 2>/dev/null)
  [[ -n $found && $found != *$'\n'* ]] && echo "$found"
}

batch=$(batch_file)
batch_size=0
batch_sum=none
if [[ -n $batch ]]; then
  batch_size=$(size_of "$batch")
  batch_sum=$(sha256sum <"$batch" | cut -d' ' -f1) || {
    echo "nightly: cannot read $batch" >&2
    exit 1
  }
fi

# .nightly.last: the checksum, size and date of the last bbssup.txt that
# passwords were issued for, and the bytes that night's output took.
last_sum='' last_size=0 last_date='' last_written=0
if [[ -r .nightly.last ]]; then
  read -r last_sum last_size last_date last_written <.nightly.last
  # A line that is not the job's own counts as no earlier night; its
  # numbers go into arithmetic, so nothing else is let through.
  if ! [[ $last_size =~ ^[0-9]{1,18}$ && $last_written =~ ^[0-9]{1,18}$ ]]; then
    last_sum='' last_size=0 last_written=0
  fi
fi
if ((batch_size > 0)) && [[ $batch_sum == "$last_sum" ]] &&
  ((batch_size == last_size && !again)); then
  echo "nightly: $batch was processed on $last_date already;" \
    "nightly.sh --again issues every user in it a new password" >&2
  exit 3
fi

# The output's expected size: last night's, scaled to tonight's
# registrations; with no earlier night, a report block, an answer line, a
# letter and a password line for each registration.
estimate() {
  if ((last_written > 0 && last_size > 0)); then
    awk -v w="$last_written" -v now="$batch_size" -v then="$last_size" \
      'BEGIN { printf "%.0f\n", w * now / then }'
    return
  fi
  local registrations=$(((batch_size + 1017) / 1018))
  local letter=$(($(size_of board.inf) + $(size_of letter.txt) + $(size_of letter2.txt) + 200))
  echo $((registrations * (660 + 80 + letter + 40)))
}
need=$(estimate)
free=$(df -Pk . 2>/dev/null | awk 'NR == 2 { printf "%.0f\n", $4 * 1024 }')
if [[ -n $free ]] && ((need > free)); then
  echo "nightly: $(pwd) has $((free / 1024)) KiB free, the night needs about" \
    "$((need / 1024)) KiB; nothing was run" >&2
  exit 4
fi

outputs=(newusr.rpt replies.rpt possdup.rpt cuposdup.rpt password.dat usrltr.txt)
declare -A before
for output in "${outputs[@]}"; do before[$output]=$(size_of "$output"); done

# Runs one program; a failure or a signal ends the job with a line saying
# so. A signal that came between two programs stops it before the next.
step() {
  local program=$1 status=0
  ((stopped_by != 0)) || "${BBS_BIN:+$BBS_BIN/}$program" </dev/null
  status=$?
  if ((status == 130 || stopped_by != 0)); then
    # The program's *Break* ends without a line end.
    ((status == 130)) && echo >&2
    echo "nightly: stopped by a signal at $program in $(pwd);" \
      "the programs after it did not run" >&2
    # The program's own status where it has one (143 after systemctl stop
    # sent SIGTERM to both), else the job's signal.
    ((status != 0)) && exit "$status"
    exit "$stopped_by"
  fi
  if ((status != 0)); then
    echo "nightly: $program failed with exit status $status in $(pwd);" \
      "the programs after it did not run" >&2
    exit "$status"
  fi
}

# Remembers the batch once welcomer has issued any password for it, even
# when it did not finish: its users have new passwords either way.
remember_batch() {
  local written=0 output
  [[ $(size_of password.dat) != "${before[password.dat]}" ]] || return 0
  for output in "${outputs[@]}"; do
    case $output in
      replies.rpt | password.dat | usrltr.txt)
        written=$((written + $(size_of "$output") - ${before[$output]})) ;;
      *) written=$((written + $(size_of "$output"))) ;;
    esac
  done
  echo "$batch_sum $batch_size $(date +%F) $written" >.nightly.last.new &&
    mv -f .nightly.last.new .nightly.last
}

# The night's letters into letters/YYYY-MM-DD/, never over an earlier
# file there. The letters announce passwords: the folders are the owner's
# alone.
archive_letters() {
  [[ -s usrltr.txt ]] || return 0
  local dir
  dir=letters/$(date +%F)
  (umask 077 && mkdir -p "$dir") || return 1
  local target=$dir/usrltr.txt n=1
  while [[ -e $target ]]; do
    n=$((n + 1))
    target=$dir/usrltr.$n.txt
  done
  mv -n usrltr.txt "$target" && [[ ! -e usrltr.txt ]]
}

step signups
step replies
step dupfinder
step crosscheck
trap 'remember_batch' EXIT
# dupreview after the passwords and letters: whatever becomes of it, they
# are issued, remembered and archived. Its failure is a status of the job's
# own, 5; a signal stops the job as at any other program.
review() {
  local status=0
  ((stopped_by != 0)) || "${BBS_BIN:+$BBS_BIN/}dupreview" </dev/null
  status=$?
  if ((status == 130 || stopped_by != 0)); then
    ((status == 130)) && echo >&2
    echo "nightly: stopped by a signal at dupreview in $(pwd);" \
      "the passwords and letters were issued" >&2
    ((status != 0)) && exit "$status"
    exit "$stopped_by"
  fi
  case $status in
    0) ;;
    129 | 143)
      echo "nightly: dupreview was ended by a signal in $(pwd);" \
        "the passwords and letters were issued" >&2
      exit "$status"
      ;;
    *)
      echo "nightly: dupreview failed with exit status $status in $(pwd);" \
        "the passwords and letters were issued, its outputs left as they were" >&2
      exit 5
      ;;
  esac
}

step welcomer
trap - EXIT
remember_batch

if ! archive_letters; then
  echo "nightly: cannot move usrltr.txt into letters/ in $(pwd)" >&2
  exit 1
fi

review
