#!/usr/bin/env bash
# The board's nightly job: the five programs over one board directory, in
# this order, stopping at the first that fails, with its exit status:
#
#   signups     newusr.rpt, the new-user report (replaced)
#   replies     replies.rpt, the answers to question 1 (appended)
#   dupfinder   possdup.rpt, registrations that match existing users (replaced)
#   crosscheck  cuposdup.rpt, userid.dup against userid.dta (replaced)
#   welcomer    password.dat and usrltr.txt, new passwords and letters
#               (appended) -- last, so that a failed report stops the run
#               before any password is issued
#
#   bash examples/nightly.sh [BOARD_DIR]
#
# BOARD_DIR (default: the current directory) holds the board's files.
# welcomer reads c:\zara6\bbssup.txt under DOS_DRIVE_C, which the caller
# sets (see the README, "Running it on your board"). The programs are taken
# from BBS_BIN when set, else from PATH. Nothing is written to the screen
# when all goes well; a program's failure message is, and a line naming the
# program that failed. Exit status: 0, or that of the failed program, 1 when
# BOARD_DIR cannot be entered, or 75 when another run of the job on the
# same board has not ended yet.
set -uo pipefail

board=${1:-.}
cd "$board" || exit 1

# One run at a time: a second run would append to the same files.
if command -v flock >/dev/null; then
  exec 9>>.nightly.lock
  if ! flock -n 9; then
    echo "nightly: another run on $(pwd) has not ended yet" >&2
    exit 75
  fi
fi

for program in signups replies dupfinder crosscheck welcomer; do
  "${BBS_BIN:+$BBS_BIN/}$program" </dev/null
  status=$?
  if ((status != 0)); then
    echo "nightly: $program failed with exit status $status in $(pwd);" \
      "the programs after it did not run" >&2
    exit "$status"
  fi
done
