#!/usr/bin/env bash
# The registered pair saved through the real program as a person does it: a phantom series and
# its copy shifted by (3, -2, 1) voxels (numpy and tifffile over two series with scan logs), "3D
# Registration" through the keyboard in the Actions menu, both rows double-clicked and answered
# in the file chooser, "Load", "Register all", then "Save ..." with the VOI at the original data
# range chosen by the keyboard in "Save images after registration". The series in
# <target folder>/Registration are read by tifffile (the reference's VOI as the reference's own
# files, the target close to it once registered, the difference exact), their logs by
# configparser, and a second run opens the saved target series.
#   real_program_reg3d_save.sh TARVEL MAKE_DATASET SCREENSHOT_FOLDER
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 TARVEL MAKE_DATASET SCREENSHOT_FOLDER" >&2; exit 2; }
tarvel=$1 make_dataset=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
readonly window_wait=120 step_wait=300
busy_titles='Please wait|busy'

source "$here/own_display.sh" tarvel-reg3d-save
source "$here/program_steps.sh"
source "$here/reg3d_pair_steps.sh"

write_phantom_pair 0

start_tarvel 'Tarvel$' "$tarvel"

open_reg3d_panel
import -window "$panel" "$shots/panel_empty.png"

load_pair
sleep 2
xdotool windowmove "$panel" 760 0
sleep 1
import -window root "$shots/save_loaded.png"
import -window "$panel" "$shots/save_panel_loaded.png"

click_at 99 751           # Register all (pseudo-3D)
wait_busy "the registration"
sleep 1
import -window root "$shots/save_registered.png"

# "Save ...": the region list has the focus; Down picks "VOI", two Tabs reach the range and
# Down picks "Original"; Tabs pass the format, folder, "...", "Target image" to "Reference
# image" and "Diff image", ticked by space; Return is OK, and again OK to the 16-bit question.
click_at 470 779          # Save ...
dialog=$(next_modal "the save dialog") || exit 1
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key --clearmodifiers Down Tab Tab Down Tab Tab Tab Tab Tab space Tab space
sleep 0.5
import -window root "$shots/save_dialog.png"
# The dialog stays under the question it asks.
known_ids=$(printf '%s\n%s' "$panel" "$dialog")
xdotool key --clearmodifiers Return
answer Return save_question "the 16-bit question"
known_ids=$panel
wait_busy "the save"
sleep 1
import -window root "$shots/save_done.png"
import -window "$panel" "$shots/save_panel_done.png"

out="$work/target/Registration"
[ -d "$out" ] || fail "no Registration folder beside the target"
/usr/bin/python3 - "$out" "$work/reference" "$work/target" <<'PY' || fail "the saved series differ"
import sys, os, glob, configparser, numpy as np, tifffile
out, refdir, tardir = sys.argv[1:4]
def series(kind):
    return sorted(f for f in glob.glob(os.path.join(out, kind + '[0-9][0-9][0-9][0-9].tif')))
tar, ref, diff = series('tar_rec_Tar'), series('ref_rec_Ref'), series('tar_rec_Diff')
assert len(tar) == len(ref) == len(diff) > 0, (len(tar), len(ref), len(diff))
numbers = [int(f[-8:-4]) for f in ref]
shape = tifffile.imread(ref[0]).shape
# The default VOI: a tenth inside every edge.
inset = (64 - shape[0]) // 2
assert inset == 6 and shape == (52, 52) and numbers == list(range(6, 58)), (shape, numbers[:3])
moved = same = 0.0
for z, (t, r, d) in enumerate(zip(tar, ref, diff)):
    zi = numbers[z]
    rv, tv, dv = (tifffile.imread(f).astype(np.int64) for f in (r, t, d))
    src = tifffile.imread(os.path.join(refdir, 'ref_rec%04d.tif' % zi)).astype(np.int64)
    assert np.array_equal(rv, src[6:58, 6:58]), r
    assert np.array_equal(dv, np.clip(tv - rv + 32768, 0, 65535)), d
    before = tifffile.imread(os.path.join(tardir, 'tar_rec%04d.tif' % zi)).astype(np.int64)
    moved += np.abs(before[6:58, 6:58] - rv)[8:-8, 8:-8].mean()
    same += np.abs(tv - rv)[8:-8, 8:-8].mean()
print('mean |target - reference| in the VOI: %.1f before, %.1f saved' % (moved / len(ref), same / len(ref)))
assert same < 0.25 * moved, (same, moved)
with tifffile.TiffFile(tar[0]) as f:
    xr = f.pages[0].tags['XResolution'].value
    per_um = {2: 25400.0, 3: 10000.0}[int(f.pages[0].tags['ResolutionUnit'].value)]
    assert abs(per_um / (xr[0] / xr[1]) - 10.0) < 0.01, xr
for kind, words in (('tar_rec_Tar', 'As target image(3D reg): VOI original-data-range loaded-resolution.'),
                    ('ref_rec_Ref', 'Saved as reference image(3D reg).'),
                    ('tar_rec_Diff', 'Saved as diff image(3D reg): VOI original-data-range loaded-resolution.')):
    log = configparser.ConfigParser(strict=False, interpolation=None)
    log.optionxform = str
    assert log.read(os.path.join(out, kind + '.log')), kind
    assert log['File name convention']['Filename Prefix'] == kind
    assert log['Image conversion']['Converted by'].startswith('Tarvel (Version: ')
    assert log['Image conversion']['Conversion description'].startswith(words), \
        log['Image conversion']['Conversion description']
print('series and logs as expected')
PY

kill "$pid"
wait "$pid" 2>/dev/null || true
pid=

# A second run opens the saved target series: recognised, it names the window.
start_tarvel '^Tarvel - tar_rec_Tar' "$tarvel" "$out/tar_rec_Tar0006.tif"
sleep 2
import -window root "$shots/save_reopened.png"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
echo "the registered pair was saved, read back and opened again; screenshots in $shots"
