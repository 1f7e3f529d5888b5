#!/usr/bin/env bash
# The automatic multi-VOI task through the real program: `tarvel FIRST /m1LIST /C` on a series
# written by tarvel-make-dataset and a VOI list written by Python's configparser, under a display
# of its own with a private configuration. The program must end by itself with status 0, each
# VOI's series in its sub-folder must equal the numpy box of the source (both read by PIL), and
# with "Multi-VOI Remove Original Files" set the source must be gone while the VOI series stay.
# On a projection dataset the task must not end the program: it shows why instead. "/m0" with a
# list of three fills the panel without saving (the screen is kept to be looked at).
#   real_program_multivoi.sh TARVEL MAKE_DATASET SCREENSHOT_FOLDER
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 TARVEL MAKE_DATASET SCREENSHOT_FOLDER" >&2; exit 2; }
tarvel=$1 make_dataset=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
readonly window_wait=120 step_wait=120 task_wait=240

source "$here/own_display.sh" tarvel-multivoi
source "$here/program_steps.sh"
mkdir -p "$shots"

registry="$work/cfg/Korvane/Tarvel/registry.txt"
write_settings() {  # write_settings LOAD_3D REMOVE_ORIGINALS
    mkdir -p "$(dirname "$registry")"
    printf '[Software\\Korvane\\Tarvel\\Preferences]\n"Load 3D data automatically"=dword:%08d\n"Multi-VOI Remove Original Files"=dword:%08d\n' \
        "$1" "$2" >"$registry"
}

# Two VOIs in full-resolution voxels (x, y, z, width, height, slices), labelled Left and Right.
write_list() {  # write_list PATH
    /usr/bin/python3 - "$1" <<'PY' || fail "configparser could not write the VOI list"
import configparser, sys
ini = configparser.ConfigParser()
ini.optionxform = str
ini['Image Dimension For VOI'] = {'File Convention Version': '1', 'Global Image Width': '64',
    'Global Image Height': '48', 'Global Image Slices': '16', 'Global Image Start Sequence': '0',
    'Global Image Sequence Step': '1', 'Global Pixel Size In Micron X': '10',
    'Global Pixel Size In Micron Y': '10', 'Global Pixel Size In Micron Z': '10'}
# "kind width height slices x y z"
ini['VOI List'] = {'ROI 0 Dimension': '0 12 10 5 4 6 2', 'ROI 0 Name': 'Left',
    'ROI 1 Dimension': '0 16 8 4 40 20 8', 'ROI 1 Name': 'Right', 'Number of VOI': '2'}
with open(sys.argv[1], 'w') as out:
    ini.write(out)
PY
}

# The VOI series read by PIL against numpy boxes of the source, read the same way beforehand
# (saved as source.npy, since the source may be removed by the task).
keep_source() {  # keep_source FOLDER
    /usr/bin/python3 - "$1" <<'PY' || fail "PIL could not read the source series"
import glob, re, sys
import numpy as np
from PIL import Image
files = sorted(f for f in glob.glob(sys.argv[1] + '/scan*.bmp') if re.search(r'scan\d{4}\.bmp$', f))
np.save(sys.argv[1] + '/../source.npy', np.stack([np.array(Image.open(f)) for f in files]))
PY
}
check_vois() {  # check_vois FOLDER
    /usr/bin/python3 - "$1" <<'PY'
import glob, re, sys
import numpy as np
from PIL import Image
folder = sys.argv[1]
source = np.load(folder + '/../source.npy')
height = source.shape[1]
for label, x, y, z, w, h, d in [('Left', 4, 6, 2, 12, 10, 5), ('Right', 40, 20, 8, 16, 8, 4)]:
    files = sorted(f for f in glob.glob(f'{folder}/{label}/scan_{label}_*.bmp')
                   if re.search(r'_\d{4}\.bmp$', f))
    saved = np.stack([np.array(Image.open(f)) for f in files]) if files else np.zeros(0)
    # VOI rows count from the bottom of the picture, as the views show them.
    box = source[z:z + d, height - y - h:height - y, x:x + w]
    print(label, len(files), bool(saved.shape == box.shape and np.array_equal(saved, box)))
PY
}

# Runs the task and waits for the program to end by itself; prints its exit status.
run_task() {  # run_task FIRST LIST
    mkdir -p "$work/cfg" "$work/tmp" "$work/runtime"
    chmod 700 "$work/runtime"
    ASAN_OPTIONS="detect_leaks=1" LSAN_OPTIONS="suppressions=$here/real_program.lsan" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        HOME=$work XDG_CONFIG_HOME=$work/cfg XDG_RUNTIME_DIR=$work/runtime TMPDIR=$work/tmp \
        QT_QPA_PLATFORM=xcb "$tarvel" "$1" "/m1$2" /C >>"$work/tarvel.log" 2>&1 &
    pid=$!
    for _ in $(seq $((task_wait * 4))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.25
    done
    if kill -0 "$pid" 2>/dev/null; then
        import -window root "$shots/task_stuck.png" 2>/dev/null || true
        fail "the task did not end the program within ${task_wait}s"
    fi
    local status=0
    wait "$pid" || status=$?
    pid=
    echo "$status"
}

# 1. The series opened in 3D: the VOIs saved, the program ended with 0, the source kept.
"$make_dataset" "$work/one" --size 64x48 --count 16 --log --recon >/dev/null
[ -f "$work/one/scan0000.bmp" ] || fail "tarvel-make-dataset wrote no series"
write_list "$work/list.vlf"
keep_source "$work/one"
write_settings 1 0
status=$(run_task "$work/one/scan0000.bmp" "$work/list.vlf")
[ "$status" = 0 ] || fail "the task ended with status $status"
checked=$(check_vois "$work/one") || fail "PIL could not read the VOI series"
[ "$checked" = $'Left 5 True\nRight 4 True' ] || fail "VOI series against numpy boxes: $checked"
[ -f "$work/one/scan0000.bmp" ] && [ -f "$work/one/scan.log" ] || fail "the source went without the option"
[ -f "$work/one/Left/scan_Left_.log" ] || fail "no scan log beside the Left series"

# 2. "Remove Original Files" set, the series opened in 2D: reloaded in 3D, saved, then the
#    source series and its log are gone and the VOI series stay.
"$make_dataset" "$work/two" --size 64x48 --count 16 --log --recon >/dev/null
keep_source "$work/two"
write_settings 0 1
status=$(run_task "$work/two/scan0000.bmp" "$work/list.vlf")
[ "$status" = 0 ] || fail "the removing task ended with status $status"
checked=$(check_vois "$work/two") || fail "PIL could not read the VOI series"
[ "$checked" = $'Left 5 True\nRight 4 True' ] || fail "VOI series after the removal: $checked"
left=$(find "$work/two" -maxdepth 1 -type f \( -name 'scan*.bmp' -o -name 'scan.log' \) | wc -l)
[ "$left" = 0 ] || fail "$left files of the source stayed: $(ls "$work/two")"

# 3. Projections: the task is refused with the reason in a box and the program stays.
"$make_dataset" "$work/proj" --format tif16 --size 32x32 --count 180 --projections 1 --log >/dev/null
write_settings 1 0
start_tarvel '^Tarvel - ' "$tarvel" "$work/proj/scan0000.tif" "/m1$work/list.vlf" /C
box=
for _ in $(seq $((step_wait * 4))); do
    kill -0 "$pid" 2>/dev/null || fail "the task on projections ended the program"
    box=$(xdotool search --onlyvisible --name '^Attention$' 2>/dev/null | head -n 1) || true
    [ -n "$box" ] && break
    sleep 0.25
done
[ -n "$box" ] || fail "no \"Attention\" box on the projection dataset within ${step_wait}s"
sleep 1
import -window root "$shots/projections_refused.png"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key --clearmodifiers Return
window_goes "$box" "the box stayed after Return"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended after the box on projections"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
# 4. "/m0" with a list of three VOIs: the panel is filled and nothing is saved; the screen is kept
#    to be looked at.
/usr/bin/python3 - "$work/three.vlf" <<'PY' || fail "configparser could not write the list of three"
import configparser, sys
ini = configparser.ConfigParser()
ini.optionxform = str
ini['Image Dimension For VOI'] = {'Global Image Width': '64', 'Global Image Height': '48',
    'Global Image Slices': '16'}
ini['VOI List'] = {'ROI 0 Dimension': '0 12 10 5 4 6 2', 'ROI 0 Name': 'Bone1',
    'ROI 1 Dimension': '0 16 8 4 40 20 8', 'ROI 1 Name': 'Bone2',
    'ROI 2 Dimension': '0 10 10 6 20 30 4', 'ROI 2 Name': 'Bone3', 'Number of VOI': '3'}
with open(sys.argv[1], 'w') as out:
    ini.write(out)
PY
write_settings 1 0
start_tarvel '^Tarvel - scan' "$tarvel" "$work/one/scan0000.bmp" "/m0$work/three.vlf"
sleep 2
import -window root "$shots/panel_three_vois.png"
[ -z "$(modal_window)" ] || fail "\"/m0\" showed a box"
[ ! -d "$work/one/Bone1" ] || fail "\"/m0\" saved the VOIs"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
echo "the VOIs were saved by /m1 /C and matched numpy; the source went when asked; projections refused"
