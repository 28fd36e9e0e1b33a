#!/usr/bin/env bash
# Builds the programs and runs them on a scratch copy of the sample board in
# examples/board, then says where each report landed.
#
#   bash examples/run_board.sh [SCRATCH_DIR]
#
# The scratch directory (default: scratch/board under the repository) is
# made anew each time; the sources in examples/board are never touched.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-programs}
scratch=${1:-$root/scratch/board}
programs=(signups replies dupfinder crosscheck welcomer dupreview)

# The programs alone (the "programs" preset): no test framework needed.
# The whole of that build, the manual pages included, so that
# `cmake --install` of it afterwards finds everything it installs.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null

rm -rf "$scratch"
mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)

# Record files from their sheets (bbsrec(1)); the text files as they are.
for source in "$root"/examples/board/*; do
  name=$(basename "$source")
  case "$name" in
    *.csv) "$build/bin/bbsrec" build "$source" "$scratch/${name%.csv}" ;;
    *) cp "$source" "$scratch/$name" ;;
  esac
done
# replies reads the same registrations under the name the board gives them
# for the question-answer export.
cp "$scratch/bbssup.txt" "$scratch/wgssup.txt"
# welcomer reads them from c:\zara6\bbssup.txt, drive C: being the directory
# that DOS_DRIVE_C names.
mkdir -p "$scratch/drive-c/zara6"
cp "$scratch/bbssup.txt" "$scratch/drive-c/zara6/bbssup.txt"
export DOS_DRIVE_C="$scratch/drive-c"

cd "$scratch"
for program in "${programs[@]}"; do
  status=0
  "$build/bin/$program" </dev/null || status=$?
  echo "$program: exit status $status"
done

echo
echo "Reports in $scratch:"
for report in newusr.rpt replies.rpt possdup.rpt cuposdup.rpt password.dat usrltr.txt \
  dupreview.txt dupreview.csv dupreview.html; do
  [ -f "$report" ] && printf '  %-15s %6d bytes\n' "$report" "$(wc -c <"$report")"
done
