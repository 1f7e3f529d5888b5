#!/usr/bin/python3
"""Runs bench_save_voi (a 256^3 VOI turned 30/20/10 degrees, saved from 512 slices of 512 x 512
16-bit TIFF to 16-bit TIFF, in one run and in four, beside a plain read-and-write loop) on a
folder kept for this script, and times tifffile reads, scipy.ndimage.affine_transform (order 1)
and tifffile writes of the same VOI in the same session. Prints times in ms and the ratios.

usage: peers_save_voi.py BENCH_SAVE_VOI_PROGRAM
"""
import glob
import math
import os
import sys
import tempfile

import numpy as np
import tifffile
from scipy.ndimage import affine_transform

import peer_timing


def euler_zxz(a, b, c):
    """The pose axes as matrix columns: turns about z, the new x, the new z (degrees)."""
    def rz(t):
        t = math.radians(t)
        return np.array([[math.cos(t), -math.sin(t), 0], [math.sin(t), math.cos(t), 0], [0, 0, 1]])

    def rx(t):
        t = math.radians(t)
        return np.array([[1, 0, 0], [0, math.cos(t), -math.sin(t)], [0, math.sin(t), math.cos(t)]])
    return rz(a) @ rx(b) @ rz(c)


def scipy_save(paths, out):
    vol = np.stack([tifffile.imread(p) for p in paths])  # z, y, x
    m = euler_zxz(30, 20, 10)[::-1, ::-1]  # into (z, y, x) order
    c = np.array([256.0, 256.0, 256.0])
    origin = np.array([128.0, 128.0, 128.0])
    offset = c + m @ (origin - c)
    voi = affine_transform(vol, m, offset=offset, output_shape=(256, 256, 256), order=1)
    for k in range(256):
        tifffile.imwrite(os.path.join(out, f"peer{k:04d}.tif"), voi[k])


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory() as folder:
        ours = peer_timing.tarvel_ms(sys.argv[1], folder, "TARVEL_BENCH_SAVE_VOI_DIR")
        paths = sorted(glob.glob(os.path.join(folder, "src", "bench_rec[0-9]*.tif")))
        out = os.path.join(folder, "peer")
        os.makedirs(out, exist_ok=True)
        peer = peer_timing.best_ms(lambda: scipy_save(paths, out), 1)
    one, four, plain = ours["SaveVoi3DOneRun"], ours["SaveVoi3DFourRuns"], ours["PlainReadWrite"]
    print("256^3 VOI turned 30/20/10 degrees from 512 x 512 x 512 16-bit TIFF; times in ms")
    print(f"SaveVoi3D {one:8.1f}  4 runs {four:8.1f} ({four / one:5.2f}x)  plain read+write "
          f"{plain:8.1f} ({one / plain:5.2f}x)  tifffile + scipy {peer:8.1f} "
          f"({peer / one:5.2f}x slower)")


if __name__ == "__main__":
    main()
