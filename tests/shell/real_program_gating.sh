#!/usr/bin/env bash
# Image-based sorting through the real program as a person runs it: a listmode scan written by
# tarvel-make-dataset and opened from the command line under a display of its own, "Image-based
# Sorting On a Listmode Scan" reached through the keyboard in the Actions menu, "Get Curve" and
# "Sort " pressed on the panel with four gates and the report answered by the keyboard. Every
# gate series must read back with tifffile, the record file and the gate logs with configparser,
# and a second run must open one gate series from the command line.
#   real_program_gating.sh TARVEL MAKE_DATASET SCREENSHOT_FOLDER
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 TARVEL MAKE_DATASET SCREENSHOT_FOLDER" >&2; exit 2; }
tarvel=$1 make_dataset=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
readonly window_wait=120 step_wait=240
# The progress window of Get Curve and Sort is not a box: its Stop button must not take keys.
busy_titles='Please wait'

source "$here/own_display.sh" tarvel-gating
source "$here/program_steps.sh"

# 12 steps of 15 degrees (benchmarks at 45 degrees: 5 of them), 8 frames each, 50 um pixels.
"$make_dataset" "$work/data" --listmode 8 --count 12 --projections 15 --pixel 50 \
    --size 64x64 >/dev/null
first="$work/data/scan~0000~0000.tif"
[ -f "$first" ] || fail "tarvel-make-dataset wrote no $first"

# A ROI of 1.6 mm (32 pixels) instead of the default 20 mm, which is wider than the projection.
registry="$work/cfg/Korvane/Tarvel/registry.txt"
mkdir -p "$(dirname "$registry")" "$shots"
cat >"$registry" <<'REG'
[Software\Korvane\Tarvel\Preferences]
"Gating ROI Width In Millimeter"="1.600000"
REG

start_tarvel '^Tarvel - scan' "$tarvel" "$first"

# The Actions menu: Up from its first entry wraps to Exit, then "Save ...", then passes the
# multi-VOI command (disabled for a projection scan) to reach the command.
show_panel_by_actions 3 "Image-based sorting" 560 820 actions_menu

# The panel's buttons, placed from its right and bottom edges as its layout keeps them.
eval "$(xdotool getwindowgeometry --shell "$panel")"
press() {
    xdotool mousemove --window "$panel" "$1" "$2" click 1
}
# The command places the ROI under its progress window, and the panel takes no command until it
# has: Get Curve is pressed again while neither its progress window nor its curve file shows.
curve="$work/data/scanROI_NormalizedCurve.csv"
pressed=-20
for tick in $(seq $((step_wait * 4))); do
    [ -f "$curve" ] && ! busy && break
    if [ ! -f "$curve" ] && ((tick - pressed >= 20)) && ! busy; then
        press $((WIDTH - 56)) 156   # Get Curve
        pressed=$tick
    fi
    sleep 0.25
done
[ -f "$curve" ] || fail "Get Curve wrote no $curve"
sleep 2
import -window "$panel" "$shots/normalised_curve.png"

press $((WIDTH - 52)) $((HEIGHT - 17))   # Sort
answer Return sort_report "the sorting report"

out="$work/data/sorted/Image-based-lung"
[ -d "$out" ] || fail "no output folder $out"
/usr/bin/python3 - "$out" <<'PY' || fail "the sorted output does not read back"
import configparser, glob, os, sys
import tifffile
out = sys.argv[1]
images = sorted(glob.glob(os.path.join(out, '*.tif')))
gates = {}
for path in images:
    data = tifffile.imread(path)
    assert data.shape == (64, 64), (path, data.shape)
    gates.setdefault(os.path.basename(path).split('~')[1], []).append(path)
assert len(gates) == 4, sorted(gates)
for name, series in gates.items():
    assert len(series) == 12, (name, len(series))
logs = glob.glob(os.path.join(out, '*.log'))
assert len(logs) == 4, logs
for log in logs:
    c = configparser.ConfigParser(strict=False, interpolation=None)
    c.read(log)
    assert c.sections(), log
records = [p for p in glob.glob(os.path.join(out, '*')) if p.lower().endswith('.lst')]
assert len(records) == 1, records
c = configparser.ConfigParser(strict=False, interpolation=None)
c.read(records[0])
assert c.sections(), records[0]
print(sorted(gates)[0])
PY

kill "$pid"
wait "$pid" 2>/dev/null || true
pid=

# A second run opens the first gate series and shows its first projection.
gate=$(find "$out" -name '*.tif' | sort | head -n 1)
start_tarvel "^Tarvel - $(basename "$gate")" "$tarvel" "$gate"
sleep 2
import -window root "$shots/gate_series.png"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
echo "four gate series were sorted and read back; screenshots in $shots"
