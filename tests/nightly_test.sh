#!/usr/bin/env bash
# The nightly job over a copy of the sample board: all five programs and
# dupreview run, it ends with status 0 and the letters move into
# letters/DATE/; a second night over the same bbssup.txt is refused unless
# --again; a program that fails stops the job there with its exit status,
# and the programs after it do not run; too little disk space stops it
# before the first; a dupreview that fails ends the job with status 5
# after every password and letter was issued.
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

# Runs the job on board $1 with the options after it; prints its status.
nightly() {
  local dir=$1 code=0
  shift
  DOS_DRIVE_C=$dir BBS_BIN=$bin bash "$root/examples/nightly.sh" "$@" "$dir" \
    >"$dir/out" 2>"$dir/err" </dev/null || code=$?
  echo "$code"
}

# The bytes of the board's outputs and archived letters, to compare.
outputs() {
  (cd "$1" && cat newusr.rpt replies.rpt password.dat letters/*/* 2>/dev/null | sha256sum)
}

board "$scratch/whole"
code=$(nightly "$scratch/whole")
[[ $code == 0 ]] || complain "whole board: exit status $code: $(cat "$scratch/whole/err")"
for report in newusr.rpt replies.rpt possdup.rpt cuposdup.rpt password.dat \
  dupreview.txt dupreview.csv dupreview.html dupreview.model; do
  [[ -s $scratch/whole/$report ]] || complain "whole board: no $report"
done
grep -q "^DUPLICATE REVIEW FOR " "$scratch/whole/dupreview.txt" ||
  complain "whole board: dupreview.txt is no review: $(head -3 "$scratch/whole/dupreview.txt")"
[[ ! -s $scratch/whole/out && ! -s $scratch/whole/err ]] ||
  complain "whole board: output on a run that went well"
letters=("$scratch"/whole/letters/*/usrltr.txt)
[[ -s ${letters[0]} && ! -e $scratch/whole/usrltr.txt ]] ||
  complain "whole board: the letters were not moved into letters/DATE/"
[[ $(stat -c %a "$(dirname "${letters[0]}")") == 700 ]] ||
  complain "whole board: the letters' folder is open to others"
# Each letter ends with a form feed.
letter_count=$(tr -cd '\f' <"${letters[0]}" | wc -c)

# A second night over the same bbssup.txt issues nothing and runs nothing.
before=$(outputs "$scratch/whole")
code=$(nightly "$scratch/whole")
[[ $code == 3 ]] || complain "second night: exit status $code, not 3"
if [[ $(wc -l <"$scratch/whole/err") != 1 ]] || ! grep -q -- "--again" "$scratch/whole/err"; then
  complain "second night: not one line naming --again: $(cat "$scratch/whole/err")"
fi
[[ $(outputs "$scratch/whole") == "$before" ]] ||
  complain "second night: an output changed"

# --again issues every password anew; the letters land beside the first.
passwords=$(wc -l <"$scratch/whole/password.dat")
code=$(nightly "$scratch/whole" --again)
[[ $code == 0 ]] || complain "--again: exit status $code: $(cat "$scratch/whole/err")"
[[ $(wc -l <"$scratch/whole/password.dat") == $((2 * passwords)) ]] ||
  complain "--again: the passwords were not issued again"
letters=("$scratch"/whole/letters/*/usrltr.2.txt)
[[ -s ${letters[0]} ]] || complain "--again: the second night's letters are not archived"

# A new batch of registrations runs without --again.
head -c 1018 "$scratch/whole/bbssup.txt" >>"$scratch/whole/zara6/bbssup.txt"
code=$(nightly "$scratch/whole")
[[ $code == 0 ]] || complain "new batch: exit status $code: $(cat "$scratch/whole/err")"
(($(wc -l <"$scratch/whole/password.dat") > 2 * passwords)) ||
  complain "new batch: no passwords issued"

# Less free disk space than the night needs: a warning, status 4, and no
# program runs.
board "$scratch/full"
mkdir "$scratch/full/fake"
printf '%s\n' '#!/bin/sh' \
  'echo "Filesystem 1024-blocks Used Available Capacity Mounted on"' \
  'echo "/dev/fake 100 99 1 99% /"' >"$scratch/full/fake/df"
chmod +x "$scratch/full/fake/df"
code=$(PATH=$scratch/full/fake:$PATH nightly "$scratch/full")
[[ $code == 4 ]] || complain "full disk: exit status $code, not 4"
[[ ! -e $scratch/full/newusr.rpt ]] || complain "full disk: signups ran"
grep -q "KiB free" "$scratch/full/err" || complain "full disk: $(cat "$scratch/full/err")"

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
# A malformed dupreview.dec fails dupreview alone, after the passwords:
# every password and letter of the night is issued and the letters moved,
# the batch is remembered, dupreview's outputs of an earlier run stay as
# they were, and the job ends with its status 5 and one line saying so.
board "$scratch/bad-verdicts"
(cd "$scratch/bad-verdicts" && "$bin/dupreview" >/dev/null) ||
  complain "bad verdicts: the earlier dupreview run failed"
reviewed=$(cd "$scratch/bad-verdicts" &&
  cat dupreview.txt dupreview.csv dupreview.html dupreview.model | sha256sum)
printf '%s\n' \
  "pairing,new_record,old_record,new_user_id,old_user_id,fingerprint,levels,verdict,date" \
  "default,1,1,JOHN SMITH,JOHN SMITH,0123456789abcdef,name=exact,perhaps,2026-12-24" \
  >"$scratch/bad-verdicts/dupreview.dec"
code=$(nightly "$scratch/bad-verdicts")
[[ $code == 5 ]] || complain "bad verdicts: exit status $code, not 5: $(cat "$scratch/bad-verdicts/err")"
[[ $(wc -l <"$scratch/bad-verdicts/password.dat") == "$passwords" ]] ||
  complain "bad verdicts: not every password was issued"
letters=("$scratch"/bad-verdicts/letters/*/usrltr.txt)
[[ -s ${letters[0]} && ! -e $scratch/bad-verdicts/usrltr.txt ]] ||
  complain "bad verdicts: the letters were not moved into letters/DATE/"
[[ $(tr -cd '\f' <"${letters[0]}" | wc -c) == "$letter_count" ]] ||
  complain "bad verdicts: not every letter was written"
[[ -s $scratch/bad-verdicts/.nightly.last ]] ||
  complain "bad verdicts: the batch was not remembered"
[[ $(cd "$scratch/bad-verdicts" &&
  cat dupreview.txt dupreview.csv dupreview.html dupreview.model | sha256sum) == "$reviewed" ]] ||
  complain "bad verdicts: dupreview's earlier outputs changed"
if [[ $(wc -l <"$scratch/bad-verdicts/err") != 1 ]] ||
  ! grep -q "^nightly: dupreview failed with exit status 1 .*passwords and letters were issued" \
    "$scratch/bad-verdicts/err"; then
  complain "bad verdicts: not one line naming dupreview: $(cat "$scratch/bad-verdicts/err")"
fi
grep -q "dupreview.dec: line 2" "$scratch/bad-verdicts/out" ||
  complain "bad verdicts: no message naming the line: $(cat "$scratch/bad-verdicts/out")"
for left in "$scratch"/bad-verdicts/.*.tmp; do
  [[ ! -e $left ]] || complain "bad verdicts: a temporary file was left: $left"
done
# The batch counts as processed: the next night over it is refused.
code=$(nightly "$scratch/bad-verdicts")
[[ $code == 3 ]] || complain "after bad verdicts: exit status $code, not 3"

# A welcomer that fails: once it has issued a password the batch counts as
# processed, and the next night over it is refused; one that failed before
# the first password lets the next night run. The real welcomer stands in
# for itself on that next night.
for case in "issued 3" "none 0"; do
  read -r issued refused <<<"$case"
  dir=$scratch/welcomer-$issued
  board "$dir"
  mkdir "$dir/bin"
  for program in signups replies dupfinder crosscheck; do
    ln -s "$bin/$program" "$dir/bin/$program"
  done
  if [[ $issued == issued ]]; then
    printf '%s\n' '#!/bin/sh' "printf 'FIRST USER,1234\\r\\n' >>password.dat" 'exit 1' >"$dir/bin/welcomer"
  else
    printf '%s\n' '#!/bin/sh' 'exit 1' >"$dir/bin/welcomer"
  fi
  chmod +x "$dir/bin/welcomer"
  code=0
  DOS_DRIVE_C=$dir BBS_BIN=$dir/bin bash "$root/examples/nightly.sh" "$dir" \
    >"$dir/out" 2>"$dir/err" </dev/null || code=$?
  [[ $code == 1 ]] || complain "welcomer failing, $issued: exit status $code, not 1"
  code=$(nightly "$dir")
  if [[ $refused == 3 ]]; then
    [[ $code == 3 ]] || complain "after a welcomer that issued passwords: status $code, not 3"
  else
    [[ $code == 0 ]] || complain "after a welcomer that issued none: status $code: $(cat "$dir/err")"
  fi
done
exit $status
