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

script=run_test.sh
# shellcheck source=tests/browser/browser_needs.sh
source "$here/browser_needs.sh"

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
