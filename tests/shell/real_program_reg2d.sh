#!/usr/bin/env bash
# The 2D registration through the real program as a person runs it: a reference and a target
# turned 4 degrees and shifted (5, -3) pixels written by numpy, "2D Registration" reached through
# the keyboard in the Actions menu, both rows of the panel's list double-clicked and answered in
# the file chooser, then "Load", "Register" and "Save ..." with the reference and the difference.
# The three result files must read back with PIL at the grid's pixel size, the difference must be
# clamp(target - reference + 128), and a second run must open the saved target.
#   real_program_reg2d.sh TARVEL SCREENSHOT_FOLDER
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 TARVEL SCREENSHOT_FOLDER" >&2; exit 2; }
tarvel=$1 shots=$2
here=$(cd "$(dirname "$0")" && pwd)
readonly window_wait=120 step_wait=180
# The search's progress window is not a box: its Stop button must not take the keys.
busy_titles='Please wait'

source "$here/own_display.sh" tarvel-reg2d
source "$here/program_steps.sh"

mkdir -p "$work/target" "$work/reference" "$shots"
reference="$work/reference/scan.png" target="$work/target/scan.png"
/usr/bin/python3 - "$reference" "$target" <<'PY' || fail "numpy could not write the pair"
import sys, numpy as np
from scipy import ndimage
from PIL import Image
n = 128
y, x = np.mgrid[0:n, 0:n].astype(np.float64)
img = np.full((n, n), 30.0)
for cx, cy, a, b, v in [(64, 64, 40, 30, 120), (50, 70, 12, 17, 230), (80, 50, 9, 7, 190),
                        (70, 82, 8, 8, 250), (56, 48, 15, 5, 170)]:
    img[((x - cx) / a) ** 2 + ((y - cy) / b) ** 2 <= 1] = v
ref = ndimage.gaussian_filter(img, 1.5)
tar = ndimage.shift(ndimage.rotate(ref, 4, reshape=False, order=1, mode='nearest'), (-3, 5),
                    order=1, mode='nearest')
# 20 micrometre pixels: 1270 dots per inch.
for picture, path in ((ref, sys.argv[1]), (tar, sys.argv[2])):
    Image.fromarray(np.clip(np.rint(picture), 0, 255).astype(np.uint8)).save(path, dpi=(1270, 1270))
PY

start_tarvel 'Tarvel$' "$tarvel"

# The Actions menu without a dataset: Up from its first entry wraps to Exit, then passes
# "Save ..." and "3D Registration" (the disabled commands between are skipped).
show_panel_by_actions 4 "2D registration" 520 900 actions_menu

# The panel's controls, placed from its top edge as its layout keeps them.
click_at() { xdotool mousemove --window "$panel" "$1" "$2" click "${3:-1}"; }
double_click_for_modal "$panel" 60 84 "the reference chooser"
type_answer "$reference" "the reference chooser"
double_click_for_modal "$panel" 60 98 "the target chooser"
type_answer "$target" "the target chooser"
sleep 1
import -window root "$shots/chosen.png"
click_at 62 267          # Load
for _ in $(seq $((step_wait * 4))); do
    xdotool getwindowname "$window" 2>/dev/null | grep -q '2D reg: scan.png <> scan.png' && break
    sleep 0.25
done
xdotool getwindowname "$window" | grep -q '2D reg: scan.png <> scan.png' ||
    fail "Load did not name the pair in the title: $(xdotool getwindowname "$window")"
import -window root "$shots/loaded.png"
import -window "$panel" "$shots/panel_loaded.png"

click_at 148 757         # Register
sleep 2
for _ in $(seq $((step_wait * 4))); do
    busy || break
    sleep 0.25
done
sleep 1
import -window root "$shots/registered.png"

# "Save ...": the prompt keeps "png"; both options are ticked.
click_at 457 757         # Save ...
prompt=
for _ in $(seq $((step_wait * 4))); do
    prompt=$(modal_window) || true
    [ -n "$prompt" ] && break
    sleep 0.25
done
[ -n "$prompt" ] || fail "Save ... showed no prompt"
sleep 0.5
xdotool windowfocus --sync "$prompt" 2>/dev/null || true
# Both options ticked by the mouse; "png" stays.
xdotool mousemove --window "$prompt" 110 119 click 1
xdotool mousemove --window "$prompt" 110 144 click 1
answer Return save_prompt "the save prompt"
for _ in $(seq $((step_wait * 4))); do
    [ -f "$work/target/scan_diff.png" ] && break
    sleep 0.25
done
sleep 1
for name in scan_tar.png scan_ref.png scan_diff.png; do
    [ -f "$work/target/$name" ] || {
        import -window root "$shots/not_saved.png"
        fail "Save wrote no $work/target/$name: $(ls "$work/target")"
    }
done

/usr/bin/python3 - "$work/target" <<'PY' || fail "the saved files do not read back"
import os, sys
import numpy as np
from PIL import Image
folder = sys.argv[1]
pictures = {}
for name in ('scan_tar.png', 'scan_ref.png', 'scan_diff.png'):
    im = Image.open(os.path.join(folder, name))
    assert im.mode == 'L' and im.size == (128, 128), (name, im.mode, im.size)
    dpi = im.info.get('dpi', (0, 0))[0]
    assert abs(25400.0 / dpi - 20.0) < 0.05, (name, dpi)
    pictures[name] = np.asarray(im).astype(int)
t, r, d = pictures['scan_tar.png'], pictures['scan_ref.png'], pictures['scan_diff.png']
assert (d == np.clip(t - r + 128, 0, 255)).all(), 'difference'
# Registered: the centres agree far better than the unaligned pair would.
centre = np.s_[32:96, 32:96]
assert np.abs(t[centre] - r[centre]).mean() < 3.0, np.abs(t[centre] - r[centre]).mean()
PY

kill "$pid"
wait "$pid" 2>/dev/null || true
pid=

# A second run opens the saved target.
start_tarvel '^Tarvel - scan_tar.png' "$tarvel" "$work/target/scan_tar.png"
sleep 2
import -window root "$shots/saved_target.png"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
echo "the pair was registered, saved and read back; screenshots in $shots"
