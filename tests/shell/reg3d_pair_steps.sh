# Sourced after program_steps.sh by the real-program runs of the 3D registration panel: the
# phantom pair on disk, the panel opened from the Actions menu, and the pair chosen and loaded.
#   write_phantom_pair DEGREES   two 64-slice 16-bit series with logs in $work/reference and
#                                $work/target: a phantom and its copy turned DEGREES about z and
#                                shifted (3, -2, 1) voxels; sets $reference and $target
#   open_reg3d_panel             "3D Registration" through the keyboard; sets $panel
#   load_pair                    both rows answered in the chooser, then "Load"
#   click_at X Y, wait_title TEXT, wait_busy WHAT

write_phantom_pair() {
    mkdir -p "$work/reference" "$work/target" "$shots"
    "$make_dataset" "$work/reference" --prefix ref_rec --format tif16 --size 64x64 --count 64 \
        --log >/dev/null || fail "the reference series was not written"
    "$make_dataset" "$work/target" --prefix tar_rec --format tif16 --size 64x64 --count 64 \
        --log >/dev/null || fail "the target series was not written"
    /usr/bin/python3 - "$work/reference" "$work/target" "$1" <<'PY' ||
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
R = Rotation.from_euler('ZXZ', [float(sys.argv[3]), 0, 0], degrees=True).as_matrix()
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
        fail "numpy could not write the pair"
    reference="$work/reference/ref_rec0000.tif" target="$work/target/tar_rec0000.tif"
}

# The Actions menu without a dataset: Up from Exit passes "Save ..." to "3D Registration".
open_reg3d_panel() { show_panel_by_actions 3 "3D registration" 520 1000; }

click_at() { xdotool mousemove --window "$panel" "$1" "$2" click "${3:-1}"; }

wait_title() {
    for _ in $(seq $((step_wait * 4))); do
        xdotool getwindowname "$window" 2>/dev/null | grep -q "$1" && return 0
        sleep 0.25
    done
    return 1
}

# Waits for a progress window to come and go.
wait_busy() {
    sleep 2
    for _ in $(seq $((step_wait * 4))); do
        busy || return 0
        sleep 0.25
    done
    fail "$1 did not end within ${step_wait}s"
}

load_pair() {
    double_click_for_modal "$panel" 60 84 "the reference chooser"
    type_answer "$reference" "the reference chooser"
    sleep 1
    import -window "$panel" "$shots/panel_preloaded.png"
    double_click_for_modal "$panel" 60 98 "the target chooser"
    type_answer "$target" "the target chooser"
    sleep 1
    click_at 79 266           # Load
    wait_title '3D reg: tar_rec <> ref_rec' ||
        fail "Load did not name the pair in the title: $(xdotool getwindowname "$window")"
}
