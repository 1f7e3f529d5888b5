#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them: tools/run-bench.sh [REGEX]
# REGEX picks benchmark programs by name (bench_smoothing, ...); each one also runs its peers
# (bench/peers_<topic>.py, with Debian's python3) and prints the ratios.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/tools/install-deps.sh"
# The OpenGL view's benchmark draws on an X display: without one, the run gets an Xvfb of its own.
[ -n "${DISPLAY:-}" ] || exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
build="$top/build-bench"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVEL_BENCH=ON \
      -DTARVEL_TESTS=OFF >/dev/null
cmake --build "$build"
for prog in "$build"/bench/bench_*; do
  [ -x "$prog" ] || continue
  name=$(basename "$prog")
  [[ "$name" =~ ${1:-.} ]] || continue
  echo "== $name"
  # A program with a peer script runs under it, so that the peers time the same job in the same
  # session and the script prints the ratios.
  peers="$top/bench/peers_${name#bench_}.py"
  if [ -f "$peers" ]; then
    /usr/bin/python3 "$peers" "$prog"
  else
    "$prog" --benchmark_counters_tabular=true
  fi
done
