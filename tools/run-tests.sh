#!/usr/bin/env bash
# Installs what is missing, builds every test under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them all. Extra arguments go to ctest.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/tools/install-deps.sh"
build="$top/build-test"
# clang compiles the sanitized programs in about half of GCC's time, which keeps a cold build on
# two cores within CI's budget.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVEL_SANITIZE=ON \
      -DTARVEL_BENCH=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build"

# Every reader of outside bytes gets a few seconds of fuzzing on its seed corpus first, so that
# ctest's summary stays the last thing printed.
bash "$top/tools/run-fuzz.sh" 5

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Tests that draw with OpenGL need an X display; the others run offscreen.
cd "$build"
exec xvfb-run -a -s "-screen 0 1280x1024x24" \
     ctest --output-on-failure -j "$(nproc)" "$@"
