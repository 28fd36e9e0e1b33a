#!/usr/bin/env bash
# Builds the Debian package and checks it: its contents (dpkg-deb -c),
# lintian with no error, and an installation into a throwaway root
# (dpkg --root, the maintainer scripts run with DPKG_ROOT pointing there):
# the programs run, man and apropos find their pages, the user bbs is
# made; then a purge that must leave no file of the package and no user
# behind. The machine's own dpkg database, users and files are never
# touched, so the check runs the same whether or not bbstools is installed
# here. Without root the installation runs under fakeroot; where that is
# missing too, the check says so and stops after lintian.
#
#   bash packaging/check_deb.sh
#
# The package is built in build-programs/ (the "programs" preset: no
# tests).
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
for doc in copyright README.md examples/nightly.sh examples/board/board.inf \
  examples/board/bbssup.txt.csv examples/bbs-nightly.service; do
  grep -q " ./usr/share/doc/bbstools/$doc\$" <<<"$listing" ||
    fail "no /usr/share/doc/bbstools/$doc"
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
[[ $depends == *libc6* ]] || fail "no dependencies from dpkg-shlibdeps"

echo "== lintian"
# lintian warns when run as root; that is no finding about the package.
lintian --fail-on error --info "$deb" 2> >(grep -v 'root privileges' >&2) ||
  fail "lintian found errors"

echo "== systemd-analyze security of the nightly service"
if command -v systemd-analyze >/dev/null; then
  bash "$root/tests/service_hardening_test.sh" || fail "the service is exposed"
else
  echo "systemd-analyze is missing: not rated"
fi

as_root=()
if ((EUID != 0)); then
  if ! command -v fakeroot >/dev/null; then
    echo "== not root and no fakeroot: installation not checked"
    exit 0
  fi
  as_root=(fakeroot)
fi

echo "== dpkg -i into a throwaway root"
throwaway=$(mktemp -d)
trap 'rm -rf "$throwaway"' EXIT
target=$throwaway/root
mkdir -p "$target"/var/lib/dpkg/{info,updates} "$target/etc"
touch "$target/var/lib/dpkg/status"
printf 'root:x:0:0:root:/root:/bin/bash\n' >"$target/etc/passwd"
printf 'root:x:0:\n' >"$target/etc/group"
printf 'root:*:19000:0:99999:7:::\n' >"$target/etc/shadow"
printf 'root:*::\n' >"$target/etc/gshadow"
[[ -f /etc/login.defs ]] && cp /etc/login.defs "$target/etc/"
# The throwaway root has no libc6 or passwd of its own: the host's serve.
in_root() {
  "${as_root[@]}" dpkg --root="$target" --force-script-chrootless \
    --force-depends --force-not-root --log=/dev/null "$@"
}
before=$(cd "$target" && find . | sort)
in_root -i "$deb" 2>&1 | grep -v -e 'dependency problems' -e 'depends on' \
  -e 'is not installed' || true
dpkg-query --admindir="$target/var/lib/dpkg" -W -f '${Status}\n' bbstools |
  grep -q 'install ok installed' || fail "dpkg -i did not install bbstools"

version=$("$target/usr/bin/signups" --version)
echo "signups --version: $version"
[[ $version == "signups (bbstools) 1.0.0" ]] || fail "unexpected version"
page=$(man -M "$target/usr/share/man" -w signups)
echo "man -w signups: ${page#"$target"}"
[[ $page == "$target/usr/share/man/man1/signups.1.gz" ]] || fail "man page not found"
man -M "$target/usr/share/man" -w 5 bbssup.txt >/dev/null ||
  fail "man -w 5 bbssup.txt found nothing"
# apropos, from an index of a copy of the pages.
if command -v mandb >/dev/null; then
  cp -r "$target/usr/share/man" "$throwaway/man"
  mandb -q -c "$throwaway/man" >/dev/null 2>&1 || true
  found=$(apropos -M "$throwaway/man" bulletin | awk '{ print $1 }' | sort -u | tr '\n' ' ')
  echo "apropos bulletin: $found"
  for program in "${programs[@]}"; do
    [[ " $found" == *" $program "* ]] || fail "apropos bulletin misses $program"
  done
fi
user=$(grep '^bbs:' "$target/etc/passwd") || fail "no user bbs made"
echo "user: $user"
[[ $user == *:/usr/sbin/nologin ]] || fail "the user bbs can log in"
grep -q '^bbs:' "$target/etc/group" || fail "no group bbs made"

echo "== dpkg --purge"
in_root --purge bbstools
after=$(cd "$target" && find . | grep -v -e '^\./etc/' -e '^\./var/lib/dpkg' | sort)
left=$(comm -13 <(grep -v -e '^\./etc/' -e '^\./var/lib/dpkg' <<<"$before") <(echo "$after"))
[[ -z $left ]] || fail "the purge left behind: $left"
! grep -q '^bbs:' "$target/etc/passwd" "$target/etc/group" "$target/etc/shadow" ||
  fail "the purge left the user bbs"
echo "== the package checks out"
