#!/usr/bin/env bash
# Runs the review page's browser test (review_page.test.mjs) in Debian's
# chromium. Skips (status 77) where chromium, node or the test's node
# packages are missing and it is not root; as root tests/install_needs.sh
# has installed them, so their absence is a failure.
#
#   bash tests/browser/run_test.sh BUILD_DIR WRITE_REVIEW_PAGE
set -euo pipefail

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

missing() {
  if ((EUID == 0)); then
    echo "run_test.sh: $1 (tests/install_needs.sh installs it)" >&2
    exit 1
  fi
  echo "run_test.sh: $1; skipped (tests/install_needs.sh installs it as root)" >&2
  exit 77
}

chromium=${BBS_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[[ -n $chromium && -x $chromium ]] || missing "no chromium on PATH or in BBS_CHROMIUM"
command -v node >/dev/null || missing "no node on PATH"
[[ -d $here/node_modules/puppeteer-core ]] ||
  missing "no tests/browser/node_modules (npm ci in tests/browser)"

export BBS_CHROMIUM=$chromium
export BBS_BUILD_DIR=$build
export BBS_WRITE_PAGE=$2
BBS_SOURCE_DIR=$(cd "$here/../.." && pwd)
export BBS_SOURCE_DIR
cd "$here"
# Chromium now and then loses a file:// page's localStorage between its
# tabs (about one full run in ten on a loaded machine, in the browser, not
# in the page: every later verdict check of that browser fails too). A
# failing run is therefore tried once more with a fresh browser and
# profile; a fault of the page fails both times.
for attempt in 1 2; do
  if node --test --test-reporter=tap --test-concurrency=1 review_page.test.mjs; then
    exit 0
  fi
  echo "run_test.sh: the browser test failed (attempt $attempt of 2)" >&2
done
exit 1
