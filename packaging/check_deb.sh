#!/usr/bin/env bash
# Builds the Debian package and checks it: its contents (dpkg-deb -c),
# lintian with no error, and, when run as root, a real installation
# (dpkg -i, then signups --version and man -w signups from the installed
# package) and a purge that must leave no file of the package behind.
#
#   bash packaging/check_deb.sh
#
# The package is built in build-programs/ (the "programs" preset: no
# tests). Installing needs a machine where the package is not installed
# yet; the check removes it again at the end.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-programs
programs=(signups replies dupfinder crosscheck welcomer bbsrec dupreview)
pages=(man1/{signups,replies,dupfinder,crosscheck,welcomer,bbsrec}.1.gz
       man5/{bbssup.txt,wgssup.txt,userid.dta,userid.dup}.5.gz
       man5/{board.inf,letter.txt,letter2.txt}.5.gz)

fail() {
  echo "check_deb: $*" >&2
  exit 1
}

for tool in dpkg-deb dpkg-shlibdeps lintian; do
  command -v "$tool" >/dev/null ||
    fail "$tool is missing (apt-get install dpkg-dev lintian)"
done

echo "== building the package"
(cd "$root" && cmake --preset programs >/dev/null)
(cd "$root" && cmake --build --preset programs -j"$(nproc)" >/dev/null)
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/bbstools_*.deb)
[[ -f ${debs[0]} ]] || fail "cpack made no package"
deb=${debs[0]}
echo "$deb"

echo "== contents (dpkg-deb -c)"
listing=$(dpkg-deb -c "$deb")
echo "$listing"
for program in "${programs[@]}"; do
  grep -q " ./usr/bin/$program\$" <<<"$listing" || fail "no /usr/bin/$program"
done
for page in "${pages[@]}"; do
  grep -q " ./usr/share/man/$page\$" <<<"$listing" ||
    fail "no /usr/share/man/$page"
done
grep -q " ./usr/share/doc/bbstools/copyright\$" <<<"$listing" ||
  fail "no copyright file"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
[[ $depends == *libc6* ]] || fail "no dependencies from dpkg-shlibdeps"

echo "== lintian"
# lintian warns when run as root; that is no finding about the package.
lintian --fail-on error --info "$deb" 2> >(grep -v 'root privileges' >&2) ||
  fail "lintian found errors"

if ((EUID != 0)); then
  echo "== not root: installation not checked"
  exit 0
fi

echo "== dpkg -i"
if dpkg-query -W -f '${Status}' bbstools 2>/dev/null | grep -q installed; then
  fail "bbstools is installed already; remove it first"
fi
# The package's files, without its directories.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
dpkg -i "$deb"
trap 'dpkg --purge bbstools >/dev/null 2>&1 || true' EXIT
version=$(/usr/bin/signups --version)
echo "signups --version: $version"
[[ $version == "signups (bbstools) 1.0.0" ]] || fail "unexpected version"
page=$(man -w signups)
echo "man -w signups: $page"
[[ $page == /usr/share/man/man1/signups.1.gz ]] || fail "man page not found"
man -w 5 bbssup.txt >/dev/null || fail "man -w 5 bbssup.txt found nothing"

echo "== dpkg --purge"
dpkg --purge bbstools
trap - EXIT
left=0
while read -r file; do
  if [[ -e $file || -L $file ]]; then
    echo "left behind: $file" >&2
    left=1
  fi
done <<<"$files"
[[ ! -e /usr/share/doc/bbstools ]] || { echo "left: /usr/share/doc/bbstools" >&2; left=1; }
((left == 0)) || fail "the purge left files behind"
echo "== the package checks out"
