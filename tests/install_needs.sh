#!/usr/bin/env bash
# Installs from Debian what the test stages need beyond the compiler, CMake
# and GoogleTest: clang's libFuzzer runtime for the fuzz targets, and the
# tools of the package check, the manual page test, the printing test and
# the terminal test of the nightly job (python3).
# Installs only what is missing, and only as root; otherwise it names what
# is missing and leaves the rest to the stages, which skip or fail on it.
#
#   bash tests/install_needs.sh
set -euo pipefail

needed=(clang libclang-rt-14-dev dpkg-dev lintian man-db groff-base a2ps
        ghostscript poppler-utils python3)
missing=()
for package in "${needed[@]}"; do
  dpkg-query -W -f '${Status}' "$package" 2>/dev/null | grep -q 'ok installed' ||
    missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0
if ((EUID != 0)); then
  echo "install_needs.sh: not root; missing Debian packages: ${missing[*]}" >&2
  exit 0
fi
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  "${missing[@]}" </dev/null
