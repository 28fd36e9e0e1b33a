#!/usr/bin/env bash
# The manual pages format without a warning from groff -man -ww and from
# man --warnings, every .so link finds its page, and every program's page
# has the sections an operator looks for. Skipped (status 77) without groff.
#
#   bash tests/man_pages_test.sh MAN_DIR
set -euo pipefail

src=$(cd "$1" && pwd)
if ! command -v groff >/dev/null; then
  echo "groff is not installed (apt-get install groff-base)"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/man1" "$scratch/man5"
cp "$src"/*.1 "$scratch/man1/"
cp "$src"/*.5 "$scratch/man5/"
cd "$scratch"  # where a page's ".so man5/..." is looked for

status=0
complain() {
  echo "$*" >&2
  status=1
}

# Warnings of groff (and of man, which runs it again with its own checks);
# a page that gives none is clean.
warnings() {
  local page=$1 out
  out=$(groff -man -ww -z "$page" 2>&1) || true
  if man --help 2>&1 | grep -q -- --warnings; then
    out+=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) ||
      true
  fi
  printf '%s' "$out"
}

# The check itself must see a fault: a page with an unknown macro.
printf '.TH BROKEN 1\n.SH NAME\nbroken \\- x\n.XY\n' >broken.1
[[ -n $(warnings broken.1) ]] || complain "groff reported no warning for broken.1"
rm broken.1

for page in man1/* man5/*; do
  found=$(warnings "$page")
  [[ -z $found ]] || complain "$page: $found"
  if target=$(sed -n 's/^\.so //p' "$page") && [[ -n $target ]]; then
    [[ -f $target ]] || complain "$page: .so $target: no such page"
  fi
done

for program in signups replies dupfinder crosscheck welcomer bbsrec dupreview; do
  page=man1/$program.1
  [[ -f $page ]] || { complain "no page for $program"; continue; }
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT KEYS \
    "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -qx "\.SH \"\?$section\"\?" "$page" ||
      complain "$page: no section $section"
  done
done
exit $status
