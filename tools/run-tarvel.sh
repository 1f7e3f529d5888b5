#!/usr/bin/env bash
# Installs what is missing, builds Tarvel and starts it: tools/run-tarvel.sh [FILE] [options]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/tools/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVEL_TESTS=OFF >/dev/null
cmake --build "$top/build" --target tarvel
exec "$top/build/tarvel" "$@"
