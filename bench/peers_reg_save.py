#!/usr/bin/python3
"""Runs bench_reg_save (the difference pass over 256 pairs of 512 x 512 16-bit TIFF saved series,
written into a folder kept for this script, and the loaded-resolution save of two 256^3 16-bit
previews through a turned pose) and times the same jobs in Python: tifffile with numpy over the
same files (read both, clip(t - r + 32768), write the difference), and scipy's affine_transform
(order 1) of the target with tifffile writes of the target, reference and difference series
(each round into a new folder).
Prints times in ms and the ratios.

usage: peers_reg_save.py BENCH_REG_SAVE_PROGRAM
"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
import tifffile
from scipy import ndimage
from scipy.spatial.transform import Rotation

import peer_timing


def tarvel_ms(program, folder):
    out = os.path.join(folder, "tarvel.json")
    subprocess.run([program, "--benchmark_out=" + out, "--benchmark_out_format=json"], check=True,
                   capture_output=True, text=True,
                   env=dict(os.environ, TARVEL_BENCH_REG_SAVE_DIR=folder))
    with open(out) as f:
        return {b["run_name"].split("/")[0].removeprefix("BM_"): b["real_time"]
                for b in json.load(f)["benchmarks"] if b["time_unit"] == "ms"}


def numpy_pass(folder):
    for i in range(256):
        t = tifffile.imread(os.path.join(folder, f"bench__Tar{i:04d}.tif")).astype(np.int32)
        r = tifffile.imread(os.path.join(folder, f"bench__Ref{i:04d}.tif")).astype(np.int32)
        d = np.clip(t - r + 32768, 0, 65535).astype(np.uint16)
        tifffile.imwrite(os.path.join(folder, f"peer__Diff{i:04d}.tif"), d)


def preview(seed, n=256):
    z, y, x = np.mgrid[0:n, 0:n, 0:n]
    return ((x * 7 + y * 13 + z * 29 + seed) & 0xFFFF).astype(np.uint16)


def loaded_save(target, reference, folder):
    """Writes into a new folder each round, as the benchmark does."""
    folder = tempfile.mkdtemp(dir=folder)
    n = target.shape[0]
    turn = Rotation.from_euler("ZXZ", [3, 2, 1], degrees=True).as_matrix()
    centre = np.array([n / 2] * 3)
    moved = ndimage.affine_transform(target, turn, offset=centre - turn @ (centre + [1.0, -1.5, 2.5]),
                                     order=1)
    diff = np.clip(moved.astype(np.int32) - reference + 32768, 0, 65535).astype(np.uint16)
    for name, vol in (("Tar", moved), ("Ref", reference), ("Diff", diff)):
        for k in range(n):
            tifffile.imwrite(os.path.join(folder, f"peer_{name}{k:04d}.tif"), vol[k],
                             resolution=(1000.0, 1000.0), resolutionunit="CENTIMETER")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory() as folder:
        times = tarvel_ms(sys.argv[1], folder)
        ours = times["RegDifferencePass"]
        peer = peer_timing.best_ms(lambda: numpy_pass(folder), 3, warm_up=True)
        target, reference = preview(0), preview(11)
        saved = times["RegLoadedSave"]
        peer_saved = peer_timing.best_ms(lambda: loaded_save(target, reference, folder), 2)
    print("256 pairs of 512 x 512 16-bit TIFF; times in ms")
    print(f"RunRegDifference {ours:8.1f}  tifffile + numpy {peer:8.1f} ({peer / ours:5.2f}x slower)")
    print("256^3 16-bit pair through a turned pose, three TIFF series; times in ms")
    print(f"SaveRegisteredLoaded {saved:8.1f}  affine_transform + tifffile {peer_saved:8.1f} "
          f"({peer_saved / saved:5.2f}x slower)")


if __name__ == "__main__":
    main()
