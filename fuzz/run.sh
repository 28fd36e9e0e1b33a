#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# on its seed corpus (fuzz/corpus/TARGET, which also keeps every finding as
# a regression case). New inputs found go to build-fuzz/corpus, never into
# the repository.
#
#   bash fuzz/run.sh [SECONDS_PER_TARGET]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-7}
build="$root/build-fuzz"

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DBBS_FUZZ=ON \
  -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bbs_fuzz -j"$(nproc)" >/dev/null

for seeds in "$root"/fuzz/corpus/*/; do
  target=$(basename "$seeds")
  work="$build/corpus/$target"
  mkdir -p "$work"
  log="$build/$target.log"
  if ! (cd "$build" && ASAN_OPTIONS=detect_leaks=1 "./fuzz/${target}_fuzz" \
      -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "$work" "$seeds" >"$log" 2>&1); then
    tail -n 40 "$log"
    echo "fuzz: $target failed; the input is in $build" >&2
    exit 1
  fi
  runs=$(grep -ao 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  echo "fuzz: $target: $runs runs in ${seconds} s"
done
