#!/usr/bin/env bash
# The nightly job over a copy of the sample board: all five programs and
# dupreview run, it ends with status 0 and the letters move into
# letters/DATE/; a second night over the same bbssup.txt is refused unless
# --again; a program that fails stops the job there with its exit status,
# and the programs after it do not run; too little disk space stops it
# before the first, and so does an input it needs that is missing, the
# batch welcomer reads included; a dupreview that fails ends the job with
# status 5 after every password and letter was issued (7 when it had
# replaced some of its outputs). A welcomer that
# fails leaves whole letters, archived, and the next night issues the
# registrations after them alone; so does a night over a batch that grew.
#
#   bash tests/nightly_test.sh BUILD_DIR
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "$1" && pwd)
bin=$build/bin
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

# An input the night needs that is not there stops the job before its first
# program, with status 1 and one line naming it: without DOS_DRIVE_C,
# welcomer would look for its batch under / and stop only after the four
# reports. A name that differs only in case is found, as the programs find
# it. Each case: its name, what is done to the board, drive C: (BOARD for
# the board itself, none for DOS_DRIVE_C unset), BBS_BIN (BIN for the
# build's), the status and what the line names.
while IFS='|' read -r name change drive programs want named; do
  dir=$scratch/inputs-$name
  board "$dir"
  (cd "$dir" && eval "$change")
  code=0
  drive=${drive//BOARD/$dir}
  programs=${programs//BOARD/$dir}
  env -u DOS_DRIVE_C ${drive:+"DOS_DRIVE_C=$drive"} BBS_BIN="${programs//BIN/$bin}" \
    bash "$root/examples/nightly.sh" "$dir" >"$dir/out" 2>"$dir/err" </dev/null || code=$?
  [[ $code == "$want" ]] || complain "$name: exit status $code, not $want: $(cat "$dir/err")"
  if ((want == 0)); then
    [[ -s $dir/password.dat && ! -s $dir/err ]] || complain "$name: the night did not go well"
    continue
  fi
  for output in newusr.rpt replies.rpt password.dat; do
    [[ ! -e $dir/$output ]] || complain "$name: $output written, although an input is missing"
  done
  if [[ $(wc -l <"$dir/err") != 1 ]] || ! grep -q -F "$named" "$dir/err" ||
    ! grep -q "nothing was run$" "$dir/err"; then
    complain "$name: not one line naming $named: $(cat "$dir/err")"
  fi
done <<'CASES'
no DOS_DRIVE_C|:||BIN|1|/zara6/bbssup.txt (drive C: being / as DOS_DRIVE_C is not set
no batch|rm zara6/bbssup.txt|BOARD|BIN|1|c:\zara6\bbssup.txt is not there
a drive without zara6|:|/nonexistent|BIN|1|/nonexistent/zara6/bbssup.txt
no letter|rm letter2.txt|BOARD|BIN|1|: letter2.txt; nothing was run
no letters or users|rm letter.txt userid.dup|BOARD|BIN|1|: userid.dup, letter.txt;
no dupreview|mkdir bin && ln -s "$bin"/{signups,replies,dupfinder,crosscheck,welcomer} bin/|BOARD|BOARD/bin|1|no program dupreview in
a name in capitals|mv board.inf BOARD.INF && mv zara6 ZARA6|BOARD|BIN|0|
CASES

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

# A dupreview that fails after replacing some of its outputs (its second
# rename fails): the job ends with status 7, passed on from dupreview, and
# one line saying that some outputs were replaced; the passwords are issued.
dir=$scratch/review-replaced
board "$dir"
mkdir "$dir/bin"
for program in signups replies dupfinder crosscheck welcomer; do
  ln -s "$bin/$program" "$dir/bin/$program"
done
# (A sanitized build's runtime need not come first with a library preloaded.)
printf '%s\n' '#!/usr/bin/env bash' \
  'export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0' \
  "BBS_FAULT_KIND=rename BBS_FAULT_AT=2 LD_PRELOAD='$build/testing/libbbs_fault_inject.so' exec '$bin/dupreview'" \
  >"$dir/bin/dupreview"
chmod +x "$dir/bin/dupreview"
code=0
DOS_DRIVE_C=$dir BBS_BIN=$dir/bin bash "$root/examples/nightly.sh" "$dir" \
  >"$dir/out" 2>"$dir/err" </dev/null || code=$?
[[ $code == 7 ]] || complain "review replaced in part: exit status $code, not 7: $(cat "$dir/err")"
grep -q "Device I/O error in dupreview writing dupreview.csv, after dupreview.txt was replaced" "$dir/out" ||
  complain "review replaced in part: $(cat "$dir/out")"
if [[ $(grep -cv "^bbs-fault: " "$dir/err") != 1 ]] ||
  ! grep -q "^nightly: dupreview failed after replacing some of its outputs .*passwords and letters were issued" \
    "$dir/err"; then
  complain "review replaced in part: not one line saying so: $(cat "$dir/err")"
fi
[[ $(wc -l <"$dir/password.dat") == "$passwords" ]] ||
  complain "review replaced in part: not every password was issued"

# Registrations of users USER $2 to USER $3 into record file $1.
registrations() {
  local sheet
  sheet=$(mktemp)
  {
    echo "lead_a,user_id,mail_line2,street_address"
    for ((i = $2; i <= $3; i++)); do echo "\"$((10000 + i))\",\"USER $i\",\"HOUSE $i\",\"$i MAIN ST\""; done
  } >"$sheet"
  rm -f "$1"
  "$bin/bbsrec" build --kind new-user "$sheet" "$1"
  rm -f "$sheet"
}

# A board in $1 whose batch holds USER 1 to USER $2.
big_board() {
  board "$1"
  registrations "$1/bbssup.txt" 1 "$2"
  cp "$1/bbssup.txt" "$1/wgssup.txt"
  cp "$1/bbssup.txt" "$1/zara6/bbssup.txt"
}

# The letters of every night of board $1 together: each user of USER 1 to
# USER $2 has exactly one, every archived file holds whole letters alone,
# and the password each announces is the one password.dat lists for that
# user last.
one_letter_each() {
  local dir=$1 users=$2 file files=("$1"/letters/*/*)
  if [[ ! -e ${files[0]} ]]; then
    complain "$3: no letters archived"
    return
  fi
  for file in "${files[@]}"; do
    [[ $(tail -c 3 "$file" | od -An -tx1 | tr -d ' ') == 0c0d0a ]] ||
      complain "$3: $file ends inside a letter"
    [[ $(grep -a -c "Dear USER" "$file") == $(grep -a -c -x $'\f\r' "$file") ]] ||
      complain "$3: $file holds a letter cut short"
  done
  cat "${files[@]}" | grep -a -o "Dear USER [0-9]*" | sort | uniq -c |
    awk -v users="$users" '$1 != 1 { bad = bad " " $4 "x" $1 } END { if (NR != users || bad) print NR " users," bad }' |
    while read -r line; do complain "$3: not one letter each: $line"; done
  LC_ALL=C awk -v RS='\r\n' '
    FILENAME ~ /password.dat$/ { if ($0 ~ /^USER /) last[substr($0, 1, 29)] = substr($0, 43); next }
    /^    Dear / { user = substr($0, 10, 29) }
    /YOUR NEW PASSWORD WILL BE: / { pw = substr($0, 47); if (last[user] != pw) print user }
  ' "$dir/password.dat" "${files[@]}" |
    while read -r user; do complain "$3: the password in $user's letter is not his last in password.dat"; done
}

# A welcomer stopped by the file-size limit after some letters: the night
# ends with its status, 1, its letters whole and archived, one line saying
# how many and from which registration the next night goes on; the next
# night issues that registration and those after it alone, and the one
# after that is refused.
dir=$scratch/failing-welcomer
big_board "$dir" 300
mkdir "$dir/bin"
for program in signups replies dupfinder crosscheck dupreview; do
  ln -s "$bin/$program" "$dir/bin/$program"
done
printf '%s\n' '#!/usr/bin/env bash' 'ulimit -f 100' "exec '$bin/welcomer'" >"$dir/bin/welcomer"
chmod +x "$dir/bin/welcomer"
code=0
DOS_DRIVE_C=$dir BBS_BIN=$dir/bin bash "$root/examples/nightly.sh" "$dir" \
  >"$dir/out" 2>"$dir/err" </dev/null || code=$?
[[ $code == 1 ]] || complain "failing welcomer: exit status $code, not 1: $(cat "$dir/err")"
grep -q "Disk full in welcomer writing usrltr.txt" "$dir/out" ||
  complain "failing welcomer: $(cat "$dir/out")"
issued=$(grep -a -o "whole letters, for registrations 1 to [0-9]*" "$dir/err" | grep -o "[0-9]*$" || true)
[[ $issued =~ ^[0-9]+$ && $issued -gt 0 && $issued -lt 300 ]] ||
  complain "failing welcomer: no line telling how many letters are whole: $(cat "$dir/err")"
grep -q "the next night issues registration $((issued + 1)) and those after it" "$dir/err" ||
  complain "failing welcomer: not where the next night goes on: $(cat "$dir/err")"
[[ ! -e $dir/usrltr.txt ]] || complain "failing welcomer: its letters were not archived"
code=$(nightly "$dir")
[[ $code == 0 ]] || complain "after a failing welcomer: status $code: $(cat "$dir/err")"
one_letter_each "$dir" 300 "after a failing welcomer"
code=$(nightly "$dir")
[[ $code == 3 ]] || complain "a third night after a failing welcomer: status $code, not 3"

# A batch that grew after its night: the next night issues the new
# registrations alone. One whose issued registrations changed is refused,
# saying how many were issued, unless --again.
dir=$scratch/grown
big_board "$dir" 20
code=$(nightly "$dir")
[[ $code == 0 ]] || complain "grown batch, first night: status $code: $(cat "$dir/err")"
registrations "$dir/more" 21 23
cat "$dir/more" >>"$dir/zara6/bbssup.txt"
code=$(nightly "$dir")
[[ $code == 0 && ! -s $dir/err ]] || complain "grown batch: status $code: $(cat "$dir/err")"
one_letter_each "$dir" 23 "grown batch"
[[ $(grep -c "^USER " "$dir/password.dat") == 23 ]] ||
  complain "grown batch: $(grep -c "^USER " "$dir/password.dat") passwords for 23 users"
before=$(outputs "$dir")
big_board "$dir/changed" 23
cp "$dir/changed/bbssup.txt" "$dir/zara6/bbssup.txt"
printf 'X' | dd of="$dir/zara6/bbssup.txt" bs=1 seek=50 conv=notrunc 2>/dev/null
code=$(nightly "$dir")
[[ $code == 3 ]] || complain "changed batch: status $code, not 3"
grep -q "holds 23 registrations whose users were issued passwords on" "$dir/err" ||
  complain "changed batch: $(cat "$dir/err")"
[[ $(outputs "$dir") == "$before" ]] || complain "changed batch: an output changed"
code=$(nightly "$dir" --again)
[[ $code == 0 ]] || complain "changed batch, --again: status $code: $(cat "$dir/err")"
[[ $(grep -c "^USER " "$dir/password.dat") == 46 ]] ||
  complain "changed batch, --again: not every user issued again"
exit $status
