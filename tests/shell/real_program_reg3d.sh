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
source "$here/reg3d_pair_steps.sh"

write_phantom_pair 5

start_tarvel 'Tarvel$' "$tarvel"

open_reg3d_panel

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
load_pair
sleep 2
# The panel moves aside so that the fused views show.
xdotool windowmove "$panel" 760 0
sleep 1
import -window root "$shots/loaded.png"
import -window "$panel" "$shots/panel_loaded.png"

set_strategy Down options_true3d
click_at 99 751           # Register all
wait_busy "the search"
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
wait_busy "the search"
sleep 1
import -window root "$shots/registered_pseudo3d.png"
click_at 99 779           # Keep
dismiss_box keep_pseudo3d
check_kept 0.5 || fail "pseudo-3D missed the truth"

kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
echo "the pair was registered in true 3D and pseudo-3D and kept; screenshots in $shots"
