#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for SECONDS on its seed corpus:
# tools/run-fuzz.sh SECONDS [REGEX] (REGEX picks targets by name: bmp, tif, dicom, ...).
# Inputs that reach new code are kept in build-fuzz/corpus/, never in the repository's seeds; a
# crash, leak or sanitizer report stops the script with the input in build-fuzz/artifacts/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: tools/run-fuzz.sh SECONDS [REGEX]}
build="$top/build-fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTARVEL_FUZZ=ON -DTARVEL_GUI=OFF -DTARVEL_TESTS=OFF -DTARVEL_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_all
mkdir -p "$build/artifacts"
# Every input is written to a file: keep those writes in memory where the machine allows it.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
for seeds in "$top"/fuzz/corpus/*/; do
  target=$(basename "$seeds")
  [[ "$target" =~ ${2:-.} ]] || continue
  work="$build/corpus/$target"
  log="$build/fuzz-$target.log"
  mkdir -p "$work"
  if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
        "$work" "$seeds" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz_$target failed; the input is in $build/artifacts/" >&2
    exit 1
  fi
  # The last status line carries the executions and the coverage reached.
  echo "fuzz_$target: $(grep -E '^#[0-9]+' "$log" | tail -n 1)"
done
