#!/usr/bin/env bash
# Engineering mode and the "Advanced" menu through the real program, by keyboard alone: a series
# written by tarvel-make-dataset and opened from the command line, Ctrl+9 answered, then
# "Advanced > Save As Raw Data" reached with the arrow keys. The ".img" it writes, read by numpy,
# must hold the series. On the way each popup of the menu bar is photographed.
#   real_program_raw.sh TARVEL MAKE_DATASET SCREENSHOT_FOLDER
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 TARVEL MAKE_DATASET SCREENSHOT_FOLDER" >&2; exit 2; }
tarvel=$1 make_dataset=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
readonly window_wait=120 step_wait=180

source "$here/own_display.sh" tarvel-raw
source "$here/program_steps.sh"

"$make_dataset" "$work/data" --format tif8 --size 64x48 --count 6 >/dev/null
first="$work/data/scan0000.tif"
[ -f "$first" ] || fail "tarvel-make-dataset wrote no $first"
mkdir -p "$shots"

start_tarvel '^Tarvel - scan' "$tarvel" "$first"

# Opens the popup `steps` to the right of "&Actions", then moves `moves` through it.
open_popup() {
    local steps=$1 shot=$2
    shift 2
    xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers alt+a
    sleep 0.5
    for _ in $(seq "$steps"); do xdotool key Right; done
    for key in "$@"; do xdotool key "$key"; done
    sleep 0.5
    import -window root "$shots/$shot.png"
    xdotool key Escape Escape Escape
    sleep 0.3
}

open_popup 0 actions_save Up Up Right
open_popup 1 view
open_popup 2 options

xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+9
answer Return "" "the engineering mode box"
open_popup 2 advanced

# "Save As Raw Data" is the Advanced popup's third item.
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+a
sleep 0.5
xdotool key Right Right Down Down Return
answer Return "" "the raw-format question"

img="$work/data/scan.img"
for _ in $(seq $((step_wait * 4))); do
    [ -f "$work/data/scan.hdr" ] && break
    sleep 0.25
done
[ -f "$img" ] || fail "no $img"
/usr/bin/python3 - "$work/data" <<'PY' || fail "the .img does not hold the series"
import sys, numpy as np, tifffile
folder = sys.argv[1]
images = np.stack([tifffile.imread(folder + '/scan%04d.tif' % k) for k in range(6)])
data = np.fromfile(folder + '/scan.img', dtype=np.uint8)
# The samples go as the 2D window holds them, bottom row first.
assert data.size == images.size, (data.size, images.size)
assert (data.reshape(images.shape) == images[:, ::-1, :]).all()
PY

kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
echo "the raw file holds the series; screenshots in $shots"
