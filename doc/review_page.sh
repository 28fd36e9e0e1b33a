#!/usr/bin/env bash
# Makes doc/review_page.png, the README's picture of the review page, from
# today's page on the sample board: runs the README's first command
# (examples/run_board.sh) into a scratch folder and pictures the
# dupreview.html it writes in headless chromium
# (tests/browser/picture_page.mjs: 1280×1100, the first pair opened).
#
#   bash doc/review_page.sh [PICTURE.png]
#
# Needs what the browser test needs: Debian's chromium and the node
# packages of tests/browser (npm ci there; tests/install_needs.sh as root).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
picture=${1:-$root/doc/review_page.png}
here=$root/tests/browser
script=review_page.sh
# shellcheck source=tests/browser/browser_needs.sh
source "$here/browser_needs.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/bbs-review-picture.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
bash "$root/examples/run_board.sh" "$scratch/board" >"$scratch/run.log" 2>&1 ||
  { cat "$scratch/run.log" >&2; exit 1; }
node "$here/picture_page.mjs" "$scratch/board/dupreview.html" "$picture"
echo "review_page.sh: $picture"
