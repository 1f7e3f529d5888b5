#!/usr/bin/env bash
# The 3D registration through the real program as a person runs it: a phantom series and its
# copy turned 5 degrees about z and shifted (3, -2, 1) voxels (written by numpy and tifffile over
# two series with scan logs), "3D Registration" reached through the keyboard in the Actions menu,
# both rows of the panel's list double-clicked and answered in the file chooser, "Load", the
# options set to "True 3D", "Register all", "Keep" (the target's log read by configparser must
# hold the transform in micrometres), "Reset" and "Reload" (kept again, the same transform), then
# pseudo-3D from no motion.
#   real_program_reg3d.sh TARVEL MAKE_DATASET SCREENSHOT_FOLDER
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 TARVEL MAKE_DATASET SCREENSHOT_FOLDER" >&2; exit 2; }
tarvel=$1 make_dataset=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
readonly window_wait=120 step_wait=300
busy_titles='Please wait|busy'

source "$here/own_display.sh" tarvel-reg3d
source "$here/program_steps.sh"

mkdir -p "$work/reference" "$work/target" "$shots"
"$make_dataset" "$work/reference" --prefix ref_rec --format tif16 --size 64x64 --count 64 --log \
    >/dev/null || fail "the reference series was not written"
"$make_dataset" "$work/target" --prefix tar_rec --format tif16 --size 64x64 --count 64 --log \
    >/dev/null || fail "the target series was not written"
/usr/bin/python3 - "$work/reference" "$work/target" <<'PY' || fail "numpy could not write the pair"
# The reference phantom and the target in which reference voxel p shows at C + R (p - C - t),
# C the volume centre, R the intrinsic z-x'-z'' turn; the volume's row 0 is the picture's bottom.
import sys, glob, numpy as np, tifffile
from scipy import ndimage
from scipy.spatial.transform import Rotation
t = np.array([3.0, -2.0, 1.0])
n = 64
z, y, x = np.mgrid[0:n, 0:n, 0:n].astype(np.float64)
img = np.full((n, n, n), 20.0)
for cx, cy, cz, a, b, c, v in [(32, 32, 32, 23, 17, 13, 90), (25, 35, 29, 7, 9, 5, 200),
                               (40, 27, 36, 5, 4, 8, 160), (33, 41, 27, 4, 4, 4, 250),
                               (29, 24, 37, 8, 3, 5, 130)]:
    img[((x - cx) / a) ** 2 + ((y - cy) / b) ** 2 + ((z - cz) / c) ** 2 <= 1] = v
ref = ndimage.gaussian_filter(img, 1.2)
R = Rotation.from_euler('ZXZ', [5, 0, 0], degrees=True).as_matrix()
C = np.array([n / 2] * 3)
P = np.eye(3)[::-1]
tar = ndimage.affine_transform(ref, P @ R.T @ P, offset=P @ (C + t - R.T @ C), order=1,
                               mode='constant', cval=20.0)
for folder, vol in ((sys.argv[1], ref), (sys.argv[2], tar)):
    files = sorted(glob.glob(folder + '/*.tif'))
    assert len(files) == n, (folder, len(files))
    for k, path in enumerate(files):
        picture = (np.clip(np.rint(vol[k]), 0, 255) * 200).astype(np.uint16)[::-1]
        # 10 micrometre pixels: 1000 pixels a centimetre.
        tifffile.imwrite(path, picture, resolution=(1000.0, 1000.0), resolutionunit='CENTIMETER')
PY
reference="$work/reference/ref_rec0000.tif" target="$work/target/tar_rec0000.tif"

start_tarvel 'Tarvel$' "$tarvel"

# The Actions menu without a dataset: Up from its first entry wraps to Exit, then passes
# "Save ..." to "3D Registration".
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+a
sleep 0.5
xdotool key Up Up Up
sleep 0.5
xdotool key Return
panel=
for _ in $(seq $((step_wait * 4))); do
    panel=$(xdotool search --onlyvisible --name '^3D registration' 2>/dev/null | head -n 1) || true
    [ -n "$panel" ] && break
    sleep 0.25
done
[ -n "$panel" ] || fail "the command showed no \"3D registration\" panel"
known_ids=$panel
xdotool windowsize --sync "$panel" 520 1000 2>/dev/null || xdotool windowsize "$panel" 520 1000
sleep 1

click_at() { xdotool mousemove --window "$panel" "$1" "$2" click "${3:-1}"; }
wait_title() {
    for _ in $(seq $((step_wait * 4))); do
        xdotool getwindowname "$window" 2>/dev/null | grep -q "$1" && return 0
        sleep 0.25
    done
    return 1
}
# Waits for the search's progress window to come and go.
wait_search() {
    sleep 2
    for _ in $(seq $((step_wait * 4))); do
        busy || return 0
        sleep 0.25
    done
    fail "the search did not end within ${step_wait}s"
}
# The options dialog: the strategy box is the fifth control in the tab order; Down or Up picks
# "True 3D" or "Pseudo-3D", Return is OK.
set_strategy() {
    click_at 199 320      # Options ...
    local id
    id=$(next_modal "the options dialog") || exit 1
    [ -z "${2:-}" ] || import -window root "$shots/$2.png"
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    xdotool key --clearmodifiers Tab Tab Tab Tab "$1"
    sleep 0.3
    xdotool key --clearmodifiers Return
    window_goes "$id" "the options dialog stayed"
}
# A box that a step may show is answered by Return.
dismiss_box() {
    local id
    sleep 1
    id=$(modal_window) || true
    [ -z "$id" ] && return 0
    import -window root "$shots/$1.png"
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    xdotool key --clearmodifiers Return
    window_goes "$id" "the box after $1 stayed"
}
# The transform kept in the target's scan log against the truth: the volume centre's image
# within LIMIT pixels and the residual turn within LIMIT degrees.
check_kept() {
    /usr/bin/python3 - "$work/target/tar_rec.log" "$1" <<'PY'
import configparser, sys, numpy as np
from scipy.spatial.transform import Rotation
c = configparser.ConfigParser(strict=False, interpolation=None)
c.optionxform = str
c.read(sys.argv[1])
v = [float(x) for x in c['Co-registration']['Rigid transformation parameters'].split(',')]
limit = float(sys.argv[2])
found = Rotation.from_euler('ZXZ', v[3:6], degrees=True)
truth = Rotation.from_euler('ZXZ', [5, 0, 0], degrees=True)
shift = np.array(v[0:3]) / 10.0  # micrometres of 10 um pixels
miss = np.linalg.norm(found.apply(shift) - truth.apply([3.0, -2.0, 1.0]))
turn = np.degrees((found.inv() * truth).magnitude())
print('kept', v[:6], 'miss %.3f px, residual %.3f deg' % (miss, turn))
assert miss < limit and turn < limit, (miss, turn)
PY
}
double_click_for_modal "$panel" 60 84 "the reference chooser"
type_answer "$reference" "the reference chooser"
double_click_for_modal "$panel" 60 98 "the target chooser"
type_answer "$target" "the target chooser"
sleep 1
click_at 79 266           # Load
wait_title '3D reg: tar_rec <> ref_rec' ||
    fail "Load did not name the pair in the title: $(xdotool getwindowname "$window")"
sleep 2
# The panel moves aside so that the fused views show.
xdotool windowmove "$panel" 760 0
sleep 1
import -window root "$shots/loaded.png"
import -window "$panel" "$shots/panel_loaded.png"

set_strategy Down options_true3d
click_at 99 751           # Register all
wait_search
sleep 1
import -window root "$shots/registered_true3d.png"
click_at 99 779           # Keep
dismiss_box keep_true3d
[ -f "$work/target/tar_rec.log" ] || fail "Keep wrote no target log"
check_kept 0.3 || { import -window root "$shots/kept_true3d.png"; fail "true 3D missed the truth"; }

click_at 254 751          # Reset
sleep 2
import -window "$panel" "$shots/panel_reset.png"
click_at 371 779          # Reload
sleep 2
import -window "$panel" "$shots/panel_reloaded.png"
# What "Reload" brought back is kept again and read: the same transform.
click_at 99 779           # Keep
dismiss_box keep_reloaded
check_kept 0.3 || fail "Reload did not bring the registered pose back"

# Pseudo-3D on the same pair from no motion.
set_strategy Up
click_at 254 751          # Reset
sleep 2
click_at 99 751           # Register all
wait_search
sleep 1
import -window root "$shots/registered_pseudo3d.png"
click_at 99 779           # Keep
dismiss_box keep_pseudo3d
check_kept 0.5 || fail "pseudo-3D missed the truth"

kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
echo "the pair was registered in true 3D and pseudo-3D and kept; screenshots in $shots"
