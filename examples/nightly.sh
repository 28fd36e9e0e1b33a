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
#               last night left them (but for those its message names, when
#               it failed after a rename) and undoes nothing
#
#   bash examples/nightly.sh [--again] [BOARD_DIR]
#
# BOARD_DIR (default: the current directory) holds the board's files.
# Environment:
#   DOS_DRIVE_C  the directory that is drive C: to welcomer, which reads
#                its batch from c:\zara6\bbssup.txt, that is
#                $DOS_DRIVE_C/zara6/bbssup.txt; with the board directory
#                /srv/bbs/zara6, DOS_DRIVE_C=/srv/bbs makes it the board's
#                own bbssup.txt. Unset or empty, drive C: is / (see the
#                README, "Drive mapping" and "Running it on your board").
#   BBS_BIN      the directory the programs are taken from (signups,
#                replies, dupfinder, crosscheck, welcomer, dupreview), such
#                as a build's bin/ (a relative one from the directory the
#                job is started in); unset or empty, they are taken from
#                PATH.
# The programs' own variables (BBS_MEMORY_BUDGET) reach them as they are.
#
# Before the first program the job checks that every input of the night is
# there: bbssup.txt, wgssup.txt, userid.dta, userid.dup, board.inf,
# letter.txt and letter2.txt in the board directory, welcomer's batch, and
# the programs; a missing one stops it with status 1, nothing run.
#
# One registration, one password: the job keeps in .nightly.last and
# .nightly.issued (in the board directory) which registrations of the
# batch have their letters, and welcomer is given only those after them: a
# later night over the same bbssup.txt is refused before any program runs,
# one over a bbssup.txt that grew issues the new registrations alone, and
# one over a bbssup.txt that holds issued registrations changed is refused,
# unless --again is given. Before welcomer starts, .nightly.run records
# where the night's passwords and letters begin, on the disk; welcomer
# writes each letter only after its password is on the disk, and keeps its
# letters whole. After welcomer, whatever its end, the whole letters move
# to letters/YYYY-MM-DD/, so the next night's usrltr.txt holds only its
# own letters. A night cut short outright (kill -9, a power cut) is taken
# up by the next one from .nightly.run: it keeps the whole letters, and
# refuses to run (status 6, saying what to check) when it cannot tell
# what was issued. Before the first program the job checks that the
# board's disk has room for the night's output (last night's output scaled
# to tonight's registrations, or an estimate from their number on the
# first night).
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
#   3         every registration in this bbssup.txt was issued on an
#             earlier night, or some were and have changed since (--again)
#   4         too little free disk space for the night; nothing was run
#   5         dupreview failed (its message is on standard output); the
#             passwords and letters were issued and the letters moved
#   6         a night was cut short while welcomer ran and what it issued
#             cannot be told; nothing was run (see the message)
#   7         dupreview failed after replacing some of its outputs (its
#             message names them, the others are as they were); the
#             passwords and letters were issued and the letters moved
#   75        another run of the job on the same board has not ended yet
#   1 also when BOARD_DIR cannot be entered, when an input of the night is
#             missing (nothing was run), or when the letters cannot be moved
set -uo pipefail

again=0
board=
for arg in "$@"; do
  case $arg in
    --again) again=1 ;;
    -h | --help)
      echo "Usage: nightly.sh [--again] [BOARD_DIR]"
      echo "Runs the board's programs over BOARD_DIR (default: the current directory)."
      printf '%s\n' '  DOS_DRIVE_C  drive C: for welcomer, which reads c:\zara6\bbssup.txt'
      echo "  BBS_BIN      the directory of the programs (unset: they are taken from PATH)"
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
# A relative BBS_BIN names a directory from where the job was started.
if [[ -n ${BBS_BIN:-} && $BBS_BIN != /* ]]; then BBS_BIN=$PWD/$BBS_BIN; fi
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

# A file named $1 in the current directory, found as the programs find it:
# the exact name, else the one entry that matches it ignoring case.
board_file() {
  if [[ -e $1 ]]; then
    echo "$1"
    return
  fi
  local found
  found=$(find . -mindepth 1 -maxdepth 1 -iname "$1" 2>/dev/null)
  [[ -n $found && $found != *$'\n'* ]] && echo "$found"
}

# Every input of the night, before the first program runs. A record file
# that is not there would be made empty by the program that opens it, and
# welcomer, after the four reports, would stop at a board.inf or letter
# missing, or at a batch folder missing (as it is under / when DOS_DRIVE_C
# is not set): the job stops here instead, with status 1 and one line
# naming each.
check_inputs() {
  local name file missing='' problems=''
  for name in bbssup.txt wgssup.txt userid.dta userid.dup board.inf letter.txt letter2.txt; do
    file=$(board_file "$name")
    [[ -n $file && -f $file && -r $file ]] || missing+="${missing:+, }$name"
  done
  [[ -z $missing ]] || problems="missing or unreadable in $(pwd): $missing; "
  missing=''
  for name in signups replies dupfinder crosscheck welcomer dupreview; do
    command -v -- "${BBS_BIN:+$BBS_BIN/}$name" >/dev/null || missing+="${missing:+, }$name"
  done
  [[ -z $missing ]] ||
    problems+="no program $missing in ${BBS_BIN:-PATH (BBS_BIN is not set)}; "
  if [[ -z $batch || ! -f $batch || ! -r $batch ]]; then
    local drive=${DOS_DRIVE_C:-/} where
    where="drive C: being $drive, from DOS_DRIVE_C"
    [[ -n ${DOS_DRIVE_C:-} ]] ||
      where='drive C: being / as DOS_DRIVE_C is not set; see the README, "Drive mapping"'
    problems+="welcomer's batch c:\\zara6\\bbssup.txt is not there:"
    problems+=" ${drive%/}/zara6/bbssup.txt ($where); "
  fi
  [[ -z $problems ]] && return 0
  echo "nightly: ${problems}nothing was run" >&2
  exit 1
}
check_inputs

batch_size=0
batch_sum=none
if [[ -n $batch ]]; then
  batch_size=$(size_of "$batch")
  batch_sum=$(sha256sum <"$batch" | cut -d' ' -f1) || {
    echo "nightly: cannot read $batch" >&2
    exit 1
  }
fi

record=1018 # the length of a registration in bbssup.txt

# The bytes of file $1 from byte $2 on: $3 of them, or to its end.
bytes_of() {
  dd if="$1" bs=64K iflag=skip_bytes,count_bytes skip="$2" ${3:+count="$3"} status=none 2>/dev/null
}

# Where a program appends to file $1: at the first Ctrl-Z among its last
# 128 bytes, else at its end.
append_position() {
  local size start at
  size=$(size_of "$1")
  start=$((size > 128 ? size - 128 : 0))
  at=$(bytes_of "$1" "$start" | od -An -v -tu1 |
    awk '{ for (i = 1; i <= NF; i++) { if ($i == 26) { print n; exit } n++ } }')
  if [[ -n $at ]]; then echo $((start + at)); else echo "$size"; fi
}

# The whole letters in usrltr.txt from byte $1 on: how many, and the byte
# after the form-feed line that ends the last of them. A letter is whole
# once its form-feed line is, line feed included: welcomer writes its
# letters out 64 KiB at a time, so a run killed outright can leave the
# file ending in the form feed and carriage return alone, which grep still
# takes for a line.
whole_letters() {
  if [[ ! -e usrltr.txt ]]; then
    echo "0 $1"
    return
  fi
  local size
  size=$(size_of usrltr.txt)
  bytes_of usrltr.txt "$1" | LC_ALL=C grep -a -b -x $'\f\r' |
    awk -F: -v from="$1" -v size="$size" '
      from + $1 + 3 <= size { n++; end = $1 + 3 }
      END { print n + 0, from + (n ? end : 0) }'
}

# The password lines in password.dat from byte $1 on, after the head that
# welcomer writes first; "unknown" when what is there is no such list.
listed_passwords() {
  local size
  size=$(size_of password.dat)
  if ((size < $1)); then
    echo unknown
  elif ((size == $1)); then
    echo 0
  elif ! bytes_of password.dat "$1" 32 |
    cmp -s - <(printf 'User Password Change Report for '); then
    echo unknown
  else
    bytes_of password.dat "$1" | LC_ALL=C grep -a -c $'\r$' |
      awk '{ print ($1 > 3 ? $1 - 3 : 0) }'
  fi
}

# The user IDs (29 bytes from byte 18) of registrations $2 to $3 of record
# file $1, in hexadecimal, one a line.
user_ids() {
  (($3 >= $2)) || return 0
  bytes_of "$1" $((($2 - 1) * record)) $((($3 - $2 + 1) * record)) |
    od -An -v -tx1 -w$record |
    awk '{ id = ""; for (i = 19; i <= 47 && i <= NF; i++) id = id $i; print id }'
}

checksum_of_first() { bytes_of "$1" 0 "$2" | sha256sum | cut -d' ' -f1; }

# Writes $2 into file $1 for good: on the disk, under its name.
write_for_good() {
  printf '%s\n' "$2" >"$1.new" && sync -- "$1.new" && mv -f "$1.new" "$1" && sync -- .
}

# .nightly.last: the checksum, size and date of the last bbssup.txt that
# passwords were issued for, the bytes that night's output took, how many of
# its registrations (from the first) have their letters, whether welcomer
# went to its end over it, and the checksum of those registrations' bytes.
# .nightly.issued: their user IDs, one a line.
read_last_night() {
  last_sum='' last_size=0 last_date='' last_written=0 last_issued=0
  last_complete=0 last_prefix=''
  [[ -r .nightly.last ]] || return 0
  read -r last_sum last_size last_date last_written last_issued last_complete \
    last_prefix <.nightly.last
  # A line that is not the job's own counts as no earlier night; its
  # numbers go into arithmetic, so nothing else is let through.
  if ! [[ $last_size =~ ^[0-9]{1,18}$ && $last_written =~ ^[0-9]{1,18}$ ]]; then
    last_sum='' last_size=0 last_written=0 last_issued=0 last_prefix=''
  elif [[ -z $last_prefix ]]; then
    # An earlier version's line: the whole file was issued.
    last_issued=$(((last_size + record - 1) / record)) last_complete=1
    last_prefix=$last_sum
  elif ! [[ $last_issued =~ ^[0-9]{1,18}$ && $last_complete =~ ^[01]$ ]]; then
    last_sum='' last_size=0 last_written=0 last_issued=0 last_prefix=''
  fi
}

# Which registration of tonight's bbssup.txt welcomer starts from: the first
# of a new batch, or the first after those issued already. A batch issued
# whole, or one whose issued registrations are no longer as they were, is
# refused (status 3) unless --again.
first_to_issue() {
  first=1
  ((!again && batch_size > 0)) && [[ -n $last_sum ]] || return 0
  local issued_bytes=$((last_issued * record)) found
  if [[ $batch_sum == "$last_sum" ]] && ((batch_size == last_size && last_complete)); then
    refuse_batch "was processed on $last_date already"
  fi
  ((issued_bytes <= last_size)) || issued_bytes=$last_size
  if ((issued_bytes > 0 && batch_size >= issued_bytes)) &&
    [[ $(checksum_of_first "$batch" "$issued_bytes") == "$last_prefix" ]]; then
    if ((batch_size == issued_bytes)); then
      refuse_batch "was processed on $last_date already"
    elif ((issued_bytes % record != 0)); then
      refuse_batch "ends in the registration cut short that got a password on $last_date, and has grown since"
    fi
    first=$((last_issued + 1))
    return 0
  fi
  [[ -s .nightly.issued ]] || return 0
  found=$(user_ids "$batch" 1 $(((batch_size + record - 1) / record)) |
    grep -c -x -F -f .nightly.issued)
  if ((found > 0)); then
    refuse_batch "holds $found registrations whose users were issued passwords on $last_date, but not as they were then"
  fi
}

refuse_batch() {
  echo "nightly: $batch $1;" \
    "nightly.sh --again issues every user in it a new password" >&2
  exit 3
}

# The night's letters into letters/YYYY-MM-DD/, never over an earlier
# file there; `archived` names where they went. The letters announce
# passwords: the folders are the owner's alone.
archived=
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
  mv -n usrltr.txt "$target" && [[ ! -e usrltr.txt ]] && archived=$target &&
    sync -- "$dir" .
}

# .nightly.run, the night's journal, on the disk before welcomer starts:
# the batch's checksum and size, the date, the first registration welcomer
# is given, and where in password.dat and usrltr.txt it begins to append.
run_sum='' run_size=0 run_date='' run_first=1 run_list_at=0 run_letters_at=0

# What welcomer issued, from the journal: a registration counts as issued
# once its letter is whole in usrltr.txt (its password went to password.dat,
# on the disk, before it). Records it in .nightly.last and .nightly.issued
# for good, drops what usrltr.txt holds of a letter cut short, and removes
# the journal. $1 is 1 when welcomer went to its end, $2 the bytes the
# night wrote. Sets `letters` and `listed` (the night's password lines).
letters=0 listed=0
record_night() {
  local complete=$1 written=$2 end issued held
  read -r letters end < <(whole_letters "$run_letters_at")
  listed=$(listed_passwords "$run_list_at")
  issued=$((run_first - 1 + letters))
  if ((letters > 0 || complete)); then
    # The letters counted as issued on the disk before the count is.
    [[ ! -e usrltr.txt ]] || sync -- usrltr.txt || return 1
    held=$((issued * record < run_size ? issued * record : run_size))
    {
      if ((run_first > 1)); then cat .nightly.issued 2>/dev/null; fi
      user_ids "$batch" "$run_first" "$issued"
    } >.nightly.issued.new &&
      sync -- .nightly.issued.new && mv -f .nightly.issued.new .nightly.issued &&
      write_for_good .nightly.last "$run_sum $run_size $run_date $written $issued $complete $(checksum_of_first "$batch" "$held")" ||
      return 1
  fi
  # Beyond the last whole letter: a letter cut short, unless no letter got
  # in and what is there is the file's own Ctrl-Z end mark and what
  # followed it.
  if (($(size_of usrltr.txt) > end)) && { ((letters > 0)) ||
    ! bytes_of usrltr.txt "$end" 1 | cmp -s - <(printf '\032'); }; then
    truncate -s "$end" usrltr.txt || return 1
    dropped=1
  fi
  rm -f .nightly.run && sync -- .
}
dropped=0

# One line on what a night that did not go to its end issued.
tell_issued() {
  local void=$((listed - letters)) where=
  [[ -n $archived ]] && where=", now in $archived"
  if ((letters > 0)); then
    echo -n "nightly: $letters whole letters, for registrations $run_first to" \
      "$((run_first + letters - 1)) of $batch$where, announce passwords that are in password.dat;"
  else
    echo -n "nightly: no letter was issued;"
  fi
  ((void > 0)) && echo -n " $void later passwords in password.dat have no letter, and are void;"
  ((dropped)) && echo -n " a letter cut short was dropped from usrltr.txt;"
  echo " the next night issues registration $((run_first + letters)) and those after it"
}

# A night cut short outright (kill -9, a power cut) left its journal: what
# it issued is recorded as after a failed welcomer, and tonight goes on
# from there. When what it issued cannot be told, the job stops (status 6)
# and says what to check.
recover_cut_short_night() {
  [[ -e .nightly.run ]] || return 0
  local why='' count end
  read -r run_sum run_size run_date run_first run_list_at run_letters_at <.nightly.run
  if ! [[ $run_size =~ ^[0-9]{1,18}$ && $run_first =~ ^[1-9][0-9]{0,17}$ &&
    $run_list_at =~ ^[0-9]{1,18}$ && $run_letters_at =~ ^[0-9]{1,18}$ ]]; then
    why=".nightly.run is not the job's own"
  elif ((run_size > 0)) && [[ -z $batch || $(size_of "$batch") -lt $run_size ||
    $(checksum_of_first "$batch" "$run_size") != "$run_sum" ]]; then
    why="${batch:-bbssup.txt} no longer begins with the registrations that night was given"
  elif [[ $(listed_passwords "$run_list_at") == unknown ]]; then
    why="password.dat does not hold that night's list from byte $run_list_at on"
  elif (($(size_of usrltr.txt) < run_letters_at)); then
    why="usrltr.txt is shorter than it was before that night"
  else
    read -r count end < <(whole_letters "$run_letters_at")
    ((count <= $(listed_passwords "$run_list_at"))) ||
      why="usrltr.txt holds more letters from byte $run_letters_at on than password.dat passwords from byte $run_list_at on"
  fi
  if [[ -n $why ]]; then
    echo "nightly: the night of $run_date was cut short while welcomer ran," \
      "and what it issued cannot be told: $why. Check password.dat from byte" \
      "$run_list_at on and usrltr.txt from byte $run_letters_at on against" \
      "${batch:-bbssup.txt}, move usrltr.txt out of $(pwd) and remove" \
      ".nightly.run; nothing was run" >&2
    exit 6
  fi
  if ! record_night 0 0 || ! archive_letters; then
    echo "nightly: cannot record what the night of $run_date issued in $(pwd)" >&2
    exit 1
  fi
  echo -n "nightly: the night of $run_date was cut short while welcomer ran; " >&2
  tell_issued >&2
  read_last_night
}

recover_cut_short_night
read_last_night
first_to_issue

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

# The bytes the night wrote, for the next night's estimate.
night_written() {
  local written=0 output
  for output in "${outputs[@]}"; do
    case $output in
      replies.rpt | password.dat | usrltr.txt)
        written=$((written + $(size_of "$output") - ${before[$output]})) ;;
      *) written=$((written + $(size_of "$output"))) ;;
    esac
  done
  echo "$written"
}

# welcomer over the registrations from `first` on (a copy of them in
# .nightly.batch when the earlier ones were issued already), with the
# night's journal on the disk first. Whatever its end, what it issued is
# recorded and its whole letters archived; a welcomer that did not go to
# its end has one line more saying how far it got.
issue_passwords() {
  run_sum=$batch_sum run_size=$batch_size run_date=$(date +%F) run_first=$first
  run_list_at=$(append_position password.dat)
  run_letters_at=$(append_position usrltr.txt)
  local drive=${DOS_DRIVE_C:-/}
  rm -rf .nightly.batch
  if ((first > 1)); then
    drive=$(pwd)/.nightly.batch
    if ! (umask 077 && mkdir -p .nightly.batch/zara6 &&
      bytes_of "$batch" $(((first - 1) * record)) >.nightly.batch/zara6/bbssup.txt); then
      echo "nightly: cannot copy the registrations after the $((first - 1)) issued" \
        "already into $(pwd)/.nightly.batch; no password was issued" >&2
      exit 1
    fi
  fi
  if ! write_for_good .nightly.run \
    "$run_sum $run_size $run_date $run_first $run_list_at $run_letters_at"; then
    echo "nightly: cannot record the night in $(pwd)/.nightly.run; no password was issued" >&2
    exit 1
  fi
  trap 'after_welcomer $?' EXIT
  DOS_DRIVE_C=$drive step welcomer
  trap - EXIT
  after_welcomer 0
}

# $1: welcomer's status, or the job's when it ended during welcomer.
after_welcomer() {
  trap - EXIT
  rm -rf .nightly.batch
  if ! record_night $(($1 == 0)) "$(night_written)" || ! archive_letters; then
    echo "nightly: cannot record what welcomer issued, or move usrltr.txt into" \
      "letters/, in $(pwd)" >&2
    exit 1
  fi
  (($1 == 0)) || tell_issued >&2
}

step signups
step replies
step dupfinder
step crosscheck
# dupreview after the passwords and letters: whatever becomes of it, they
# are issued, recorded and archived. Its failure is a status of the job's
# own, 5, or 7 when it failed after replacing some of its outputs (status
# 7 of dupreview's own); a signal stops the job as at any other program.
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
    7)
      echo "nightly: dupreview failed after replacing some of its outputs in" \
        "$(pwd) (its message names them); the passwords and letters were issued" >&2
      exit 7
      ;;
    *)
      echo "nightly: dupreview failed with exit status $status in $(pwd);" \
        "the passwords and letters were issued, its outputs left as they were" >&2
      exit 5
      ;;
  esac
}

issue_passwords
review
