#!/usr/bin/env bash
# What an operator gets from the build: cmake --install puts exactly the
# programs in bin/ (no test or benchmark binary) and a manual page for each
# in share/man.
#
#   bash tests/install_test.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
programs="bbsrec crosscheck dupfinder dupreview replies signups welcomer"
status=0

cmake --install "$build" --prefix "$prefix" >/dev/null
installed=$(cd "$prefix/bin" && ls | sort | tr '\n' ' ')
if [[ $installed != "$programs " ]]; then
  echo "bin/ of the installation holds: $installed"
  status=1
fi
for program in $programs; do
  [[ -f $prefix/share/man/man1/$program.1.gz || -f $prefix/share/man/man1/$program.1 ]] ||
    { echo "no manual page for $program"; status=1; }
done
for page in bbssup.txt userid.dta board.inf; do
  [[ -f $prefix/share/man/man5/$page.5.gz || -f $prefix/share/man/man5/$page.5 ]] ||
    { echo "no manual page $page(5)"; status=1; }
done
version=$("$prefix/bin/welcomer" --version)
[[ $version == "welcomer (bbstools) 1.0.0" ]] || { echo "version: $version"; status=1; }
exit $status
