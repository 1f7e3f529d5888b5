#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them: tools/run-bench.sh [REGEX]
# REGEX picks benchmark programs by name (bench_smoothing, ...); each one also runs its peers.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/tools/install-deps.sh"
build="$top/build-bench"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVEL_BENCH=ON \
      -DTARVEL_TESTS=OFF -DTARVEL_GUI=OFF >/dev/null
cmake --build "$build"
for prog in "$build"/bench/bench_*; do
  [ -x "$prog" ] || continue
  name=$(basename "$prog")
  [[ "$name" =~ ${1:-.} ]] || continue
  echo "== $name"
  "$prog" --benchmark_counters_tabular=true
done
