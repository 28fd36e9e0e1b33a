#!/usr/bin/env bash
# Installs from Debian what the test stages need beyond the compiler, CMake
# and GoogleTest: nlohmann/json for the unit test that reads the review
# page's fixture, clang's libFuzzer runtime for the fuzz targets, the tools
# of the package check, the manual page test, the printing test and the
# terminal test of the nightly job (python3), and chromium for the review
# page's browser test (with Node.js and npm where there is no node), whose
# node packages it then installs from tests/browser/package-lock.json.
# Installs only what is missing, and only as root; otherwise it names what
# is missing and leaves the rest to the stages, which skip or fail on it.
#
#   bash tests/install_needs.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

needed=(nlohmann-json3-dev clang libclang-rt-14-dev dpkg-dev lintian man-db groff-base a2ps
        ghostscript poppler-utils python3 chromium)
# Node.js may come from elsewhere than Debian; only its absence asks for
# Debian's.
command -v node >/dev/null || needed+=(nodejs npm)
missing=()
for package in "${needed[@]}"; do
  dpkg-query -W -f '${Status}' "$package" 2>/dev/null | grep -q 'ok installed' ||
    missing+=("$package")
done
if ((${#missing[@]} > 0)); then
  if ((EUID != 0)); then
    echo "install_needs.sh: not root; missing Debian packages: ${missing[*]}" >&2
  else
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
      "${missing[@]}" </dev/null
  fi
fi

# The browser test's node packages, exactly as the lockfile pins them;
# again only when they are missing or the lockfile has changed since.
browser=$root/tests/browser
installed=$browser/node_modules/.package-lock.json
if command -v npm >/dev/null &&
   { [[ ! -f $installed ]] || [[ $browser/package-lock.json -nt $installed ]]; }; then
  if ! (cd "$browser" && npm ci --no-audit --no-fund --prefer-offline); then
    echo "install_needs.sh: npm ci in tests/browser failed" >&2
    ((EUID != 0)) || exit 1
  fi
fi
