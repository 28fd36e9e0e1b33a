#!/usr/bin/env bash
# What an operator gets from the build: cmake --install puts exactly the
# programs in bin/ (no test or benchmark binary) and every manual page of
# man/ in share/man. So it does after examples/run_board.sh, which builds
# the programs alone: its build installs as it stands.
#
#   bash tests/install_test.sh BUILD_DIR
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
programs="bbsrec crosscheck dupfinder dupreview replies signups welcomer"
status=0

# The installation in prefix $1, made from $2.
check_installation() {
  local prefix=$1 from=$2 installed page name section
  installed=$(cd "$prefix/bin" && ls | sort | tr '\n' ' ')
  if [[ $installed != "$programs " ]]; then
    echo "$from: bin/ of the installation holds: $installed"
    status=1
  fi
  for page in "$root"/man/*.[15]; do
    name=$(basename "$page")
    section=${name##*.}
    [[ -f $prefix/share/man/man$section/$name.gz || -f $prefix/share/man/man$section/$name ]] ||
      { echo "$from: no manual page $name"; status=1; }
  done
  version=$("$prefix/bin/welcomer" --version)
  [[ $version == "welcomer (bbstools) 1.0.0" ]] || { echo "$from: version: $version"; status=1; }
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check_installation "$scratch/prefix" "the build"

if ! CMAKE_BUILD_PARALLEL_LEVEL=4 BUILD_DIR=$scratch/build-programs \
  bash "$root/examples/run_board.sh" "$scratch/board" >"$scratch/out" 2>&1; then
  echo "examples/run_board.sh failed: $(cat "$scratch/out")"
  status=1
elif ! cmake --install "$scratch/build-programs" --prefix "$scratch/board-prefix" \
  >"$scratch/out" 2>&1; then
  echo "cmake --install after examples/run_board.sh failed:" \
    "$(grep -A2 "CMake Error" "$scratch/out" | tr -s '\n ' ' ')"
  status=1
else
  check_installation "$scratch/board-prefix" "after examples/run_board.sh"
fi
exit $status
