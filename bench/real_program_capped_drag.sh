#!/usr/bin/env bash
# The real program on a SIDE^3 8-bit series (1536: 3.4 GiB) in a memory control group capped at
# 1.1 GiB (made here; skipped with the reason, status 77, where none can be made): it opens the
# series from the command line in the page store, and a left-button drag across the transaxial
# window is timed step by step by the program itself (TARVEL_DRAG_STEP_LOG: from the window's
# receiving each move to the three windows repainted). Prints the time to the opened volume,
# each step's p50 and p95 in ms and in 60 Hz frames (the target: p95 within three), and what the
# kernel recorded in the group (highest use, processes killed). The series is written by
# tarvel-make-dataset into a folder of its own and removed at the end with the page files.
#   real_program_capped_drag.sh TARVEL MAKE_DATASET [SIDE]
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: $0 TARVEL MAKE_DATASET [SIDE]" >&2; exit 2; }
tarvel=$(realpath "$1") make_dataset=$2 side=${3:-1536}
here=$(cd "$(dirname "$0")" && pwd)
shell_tests="$here/../tests/shell"
readonly window_wait=120 step_wait=1800 cap=$((11 * 1024 * 1024 * 1024 / 10)) steps=60

skip() { echo "SKIP: $*"; exit 77; }
# Seconds since a time of `date +%s.%N`.
since() { awk -v from="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.1f", now - from }'; }

source "$shell_tests/own_display.sh" tarvel-capped-drag
source "$shell_tests/program_steps.sh"
source "$shell_tests/memory_group.sh"

# A stopped run still takes its program, group and gigabytes of files with it.
trap 'exit 143' TERM INT

make_group "tarvel-capped-drag-$$" "$cap" ||
    skip "no memory control group can be made here (no writable cgroup v1 memory or v2 memory hierarchy)"

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
started=$(date +%s.%N)
"$make_dataset" "$work/data" --size "${side}x${side}" --count "$side" >/dev/null
# On the disk before the program starts, as a series long written is; the page cache keeps what
# it keeps.
sync
echo "series of $side x $side x $side bytes written in $(since "$started") s"

registry="$work/cfg/Korvane/Tarvel/registry.txt"
mkdir -p "$(dirname "$registry")"
cat >"$registry" <<'REGISTRY'
[Software\Korvane\Tarvel\Preferences]
"Load 3D data automatically"=dword:00000001
"Keep 3D data in memory if possible"=dword:00000000
"Apply consistency check before loading in 3D"=dword:00000000
"Down-sample limit X"=dword:00001000
"Down-sample limit Y"=dword:00001000
"Down-sample limit Z"=dword:00001000
REGISTRY

# The shell joins the group and becomes the program, so the program runs under the cap from its
# first page.
export TARVEL_DRAG_STEP_LOG=1
busy_titles='Load image'
started=$(date +%s.%N)
# The main window is "Untitled - Tarvel" while the series loads.
start_tarvel 'Tarvel' bash -c 'echo $$ >"$1/cgroup.procs" && exec "$2" "$3"' capped \
    "$group" "$tarvel" "$work/data/scan0000.bmp"

# Opened once the load's progress window has come and gone (the column copy is made before it
# goes); a small series may be loaded before its window is seen.
loading() { xdotool search --all --onlyvisible --pid "$pid" --name 'Load image' >/dev/null 2>&1; }
seen=
for _ in $(seq 40); do
    loading && { seen=1; break; }
    sleep 0.25
done
for _ in $(seq $((step_wait * 4))); do
    kill -0 "$pid" 2>/dev/null || fail "tarvel ended while loading (killed: $(group_kills))"
    loading || break
    sleep 0.25
done
loading && fail "the load did not end within ${step_wait}s"
if [ -n "$seen" ]; then
    echo "opened in $(since "$started") s (from the program's start to the progress window gone)"
else
    echo "opened before its progress window was seen"
fi
[ -z "$(modal_window)" ] || fail "a box showed after the load: $(xdotool getwindowname "$(modal_window)")"

# The drag: down across the transaxial window (the large picture below the coronal one), every
# move to a row and column not shown before, each waited for until the program has logged its
# step, so that no two moves merge.
steps_logged() { grep -c '^drag step ' "$work/tarvel.log" || true; }
xdotool windowraise "$window"
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 230 450
sleep 0.5
xdotool mousedown 1
for step in $(seq "$steps"); do
    before=$(steps_logged)
    xdotool mousemove --window "$window" $((230 + step * 5)) $((450 + step * 5))
    for _ in $(seq 500); do
        [ "$(steps_logged)" -gt "$before" ] && break
        sleep 0.02
    done
done
xdotool mouseup 1
kill -0 "$pid" 2>/dev/null || fail "tarvel ended during the drag"

grep '^drag step ' "$work/tarvel.log" | /usr/bin/python3 -c '
import sys
lines = [l.split() for l in sys.stdin]
if len(lines) < int(sys.argv[1]) // 2:
    sys.exit(f"only {len(lines)} of {sys.argv[1]} moves navigated")
times = sorted(float(l[2]) for l in lines)
positions = {tuple(l[5:8]) for l in lines}
p50, p95 = times[len(times) // 2], times[min(len(times) - 1, len(times) * 95 // 100)]
print(f"drag step over {len(times)} moves ({len(positions)} positions): p50 {p50:.1f} ms, "
      f"p95 {p95:.1f} ms = {p95 * 60 / 1000:.2f} frames (target 3), longest {times[-1]:.1f} ms")
' "$steps" || fail "the drag was not timed"
peak=$(group_peak)
[ "$peak" = "?" ] || peak="$((peak / 1048576)) MiB"
echo "under a cap of $((cap / 1048576)) MiB: highest use $peak, $(group_kills) killed"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$(group_kills)" = 0 ] || fail "the kernel killed a process of the group"
