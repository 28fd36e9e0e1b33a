#!/usr/bin/env bash
# Printing the letters as the README shows: a2ps makes one page a letter of
# the sample board's usrltr.txt, no blank sheet after the last, and every
# page starts with its letter's first line of text and greets its user;
# an accented name, stored in the board's code page 437, prints as its
# letters.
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

# The sample board's letters, after a first one for JÜRGEN MÜLLER ("\x9A"
# for the Ü on the board).
mkdir -p "$scratch/zara6"
"$bin/bbsrec" build "$root/examples/board/bbssup.txt.csv" "$scratch/sample"
accented="JÜRGEN MÜLLER"
printf 'lead_a,lead_b,user_id\n10099,NEW,%s\n' "$accented" >"$scratch/first.csv"
"$bin/bbsrec" build --kind new-user "$scratch/first.csv" "$scratch/first"
grep -q $'J\x9aRGEN M\x9aLLER' "$scratch/first" ||
  { echo "bbsrec did not store the name in code page 437"; exit 1; }
cat "$scratch/first" "$scratch/sample" >"$scratch/zara6/bbssup.txt"
cp "$root"/examples/board/{board.inf,letter.txt,letter2.txt} "$scratch/"
(cd "$scratch" && DOS_DRIVE_C=$scratch "$bin/welcomer" </dev/null)
letters=$(tr -cd '\f' <"$scratch/usrltr.txt" | wc -c)
((letters > 1)) || { echo "only $letters letters"; exit 1; }

# The command of the README.
(cd "$scratch" && a2ps -q -X ibm-cp437 -1 -B --borders=no -o usrltr.ps usrltr.txt)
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
# The accented name as the page shows it (the code page's font names its
# blank "visiblespace", which pdftotext gives back as ␣).
first_page=$(pdftotext -enc UTF-8 -f 1 -l 1 "$scratch/usrltr.pdf" - | sed 's/␣/ /g')
if [[ $first_page != *"Dear $accented"* ]]; then
  echo "page 1 does not greet '$accented': $(grep Dear <<<"$first_page")"
  status=1
fi
exit $status
