#!/usr/bin/env bash
# The README's sample of dupreview.txt ("Reviewing duplicates", the first
# pair of the sample board) is what dupreview writes on the sample board:
# the same lines as the first pair of its dupreview.txt.
#
#   bash tests/readme_sample_test.sh BUILD_DIR
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=$(cd "$1" && pwd)/bin
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for source in "$root"/examples/board/*; do
  case $source in
    *.csv) "$bin/bbsrec" build "$source" "$scratch/$(basename "${source%.csv}")" ;;
    *) cp "$source" "$scratch/" ;;
  esac
done
(cd "$scratch" && "$bin/dupreview" </dev/null)

# The first block of lines that starts with "New record": in $1, after
# the indent $2 is taken off.
first_pair() {
  awk -v indent="$2" '
    index($0, indent "New record ") == 1 { inside = 1 }
    inside && /^$/ { exit }
    inside { print substr($0, length(indent) + 1) }
  ' "$1"
}
sample=$(first_pair "$root/README.md" "    ")
real=$(first_pair "$scratch/dupreview.txt" "")
if [[ -z $sample || -z $real ]]; then
  echo "no pair: README.md shows ${#sample} bytes, dupreview.txt holds ${#real}"
  exit 1
fi
if [[ $sample != "$real" ]]; then
  echo "README.md's sample is not the sample board's first pair:"
  diff <(echo "$sample") <(echo "$real") || true
  exit 1
fi
