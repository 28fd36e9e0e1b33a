#!/usr/bin/env bash
# The nightly job over a copy of the sample board: all five programs run
# and it ends with status 0; a program that fails stops the job there with
# its exit status, and the programs after it do not run.
#
#   bash tests/nightly_test.sh BUILD_DIR
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=$(cd "$1" && pwd)/bin
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
complain() {
  echo "$*" >&2
  status=1
}

# A board in $1: the sample board's files, drive C: being $1 itself.
board() {
  local dir=$1
  mkdir -p "$dir/zara6"
  for source in "$root"/examples/board/*; do
    case $source in
      *.csv) "$bin/bbsrec" build "$source" "$dir/$(basename "${source%.csv}")" ;;
      *) cp "$source" "$dir/" ;;
    esac
  done
  cp "$dir/bbssup.txt" "$dir/wgssup.txt"
  cp "$dir/bbssup.txt" "$dir/zara6/bbssup.txt"
}

nightly() {
  local dir=$1 code=0
  DOS_DRIVE_C=$dir BBS_BIN=$bin bash "$root/examples/nightly.sh" "$dir" \
    >"$dir/out" 2>"$dir/err" </dev/null || code=$?
  echo "$code"
}

board "$scratch/whole"
code=$(nightly "$scratch/whole")
[[ $code == 0 ]] || complain "whole board: exit status $code: $(cat "$scratch/whole/err")"
for report in newusr.rpt replies.rpt possdup.rpt cuposdup.rpt password.dat usrltr.txt; do
  [[ -s $scratch/whole/$report ]] || complain "whole board: no $report"
done
[[ ! -s $scratch/whole/out && ! -s $scratch/whole/err ]] ||
  complain "whole board: output on a run that went well"

# dupfinder cannot write its report: the job ends with its status, 1, and
# neither crosscheck nor welcomer runs, so no password is issued.
board "$scratch/failing"
mkdir "$scratch/failing/possdup.rpt"
code=$(nightly "$scratch/failing")
[[ $code == 1 ]] || complain "failing dupfinder: exit status $code, not 1"
[[ -s $scratch/failing/newusr.rpt ]] || complain "failing dupfinder: signups did not run"
for report in cuposdup.rpt password.dat usrltr.txt; do
  [[ ! -e $scratch/failing/$report ]] ||
    complain "failing dupfinder: $report written by a program after it"
done
grep -q "^nightly: dupfinder failed with exit status 1" "$scratch/failing/err" ||
  complain "failing dupfinder: $(cat "$scratch/failing/err")"
grep -q "Path/File access error" "$scratch/failing/out" ||
  complain "failing dupfinder: no message: $(cat "$scratch/failing/out")"
exit $status
