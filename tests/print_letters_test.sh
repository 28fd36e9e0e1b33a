#!/usr/bin/env bash
# Printing the letters as the README shows: a2ps makes one page a letter of
# the sample board's usrltr.txt, no blank sheet after the last, and every
# page starts with its letter's first line of text and greets its user.
# Skipped (status 77) where a2ps, ps2pdf or pdftotext is not installed.
#
#   bash tests/print_letters_test.sh BUILD_DIR
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=$(cd "$1" && pwd)/bin
for tool in a2ps ps2pdf pdftotext; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed (apt-get install a2ps ghostscript poppler-utils)"
    exit 77
  fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The sample board's letters.
mkdir -p "$scratch/zara6"
"$bin/bbsrec" build "$root/examples/board/bbssup.txt.csv" "$scratch/zara6/bbssup.txt"
cp "$root"/examples/board/{board.inf,letter.txt,letter2.txt} "$scratch/"
(cd "$scratch" && DOS_DRIVE_C=$scratch "$bin/welcomer" </dev/null)
letters=$(tr -cd '\f' <"$scratch/usrltr.txt" | wc -c)
((letters > 1)) || { echo "only $letters letters"; exit 1; }

# The command of the README.
(cd "$scratch" && a2ps -q -1 -B --borders=no -o usrltr.ps usrltr.txt)
pages=$(grep -c '^%%Page:' "$scratch/usrltr.ps")
status=0
if ((pages != letters)); then
  echo "$letters letters gave $pages pages"
  status=1
fi
ps2pdf "$scratch/usrltr.ps" "$scratch/usrltr.pdf"

# Letters and pages compared by their letters and digits alone: the
# PostScript fonts give some characters back as others (a hyphen as a
# minus sign), and a tab in a user ID may split its line.
plain() { tr -cd 'A-Za-z0-9\n' | sed '/^$/d'; }
for ((k = 1; k <= letters; k++)); do
  letter=$(tr -d '\r' <"$scratch/usrltr.txt" |
    awk -v k="$k" 'BEGIN { RS = "\f\n" } NR == k { print }' | plain)
  page=$(pdftotext -f "$k" -l "$k" "$scratch/usrltr.pdf" - | plain)
  first=$(head -n 1 <<<"$letter")
  dear=$(grep -m 1 '^Dear' <<<"$letter")
  if [[ -z $page ]]; then
    echo "page $k is blank"
    status=1
  elif [[ $(head -n 1 <<<"$page") != "$first" ]]; then
    echo "page $k starts with '$(head -n 1 <<<"$page")', not '$first'"
    status=1
  elif [[ $(tr -d '\n' <<<"$page") != *"$dear"* ]]; then
    echo "page $k does not hold '$dear'"
    status=1
  fi
done
exit $status
