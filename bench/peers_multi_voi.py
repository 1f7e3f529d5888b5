#!/usr/bin/python3
"""Runs bench_multi_voi (the multi-VOI panel saving 8 VOIs of 128^3 from a 512^3 8-bit volume in
memory as BMP series, beside a plain copy-and-write loop) on a folder kept for this script, and
times the peer in the same session: numpy slicing of the same boxes from the volume in memory
(read beforehand by PIL, not timed), each slice written by PIL as BMP into a folder per VOI.
Prints times in ms and the ratio.

usage: peers_multi_voi.py BENCH_MULTI_VOI_PROGRAM
"""
import glob
import os
import re
import sys
import tempfile

import numpy as np
from PIL import Image

import peer_timing

SIDE, VOI = 512, 128
STARTS = [(x, y, z) for z in (64, 320) for y in (64, 320) for x in (64, 320)]


def pil_save(volume, out):
    for i, (x, y, z) in enumerate(STARTS):
        # VOI rows count from the bottom of the picture, as the views show them.
        box = volume[z:z + VOI, SIDE - y - VOI:SIDE - y, x:x + VOI]
        folder = os.path.join(out, f"VOI{i + 1}")
        os.makedirs(folder, exist_ok=True)
        for k in range(VOI):
            Image.fromarray(box[k]).save(os.path.join(folder, f"scan_VOI{i + 1}_{k:04d}.bmp"))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory() as folder:
        ours = peer_timing.tarvel_ms(sys.argv[1], folder, "TARVEL_BENCH_MULTI_VOI_DIR")
        paths = sorted(p for p in glob.glob(os.path.join(folder, "src", "scan*.bmp"))
                       if re.search(r"scan\d{4}\.bmp$", p))
        volume = np.stack([np.asarray(Image.open(p)) for p in paths])
        peer = peer_timing.best_ms(lambda: pil_save(volume, os.path.join(folder, "peer")), 3)
    saved, plain = ours["SaveAllVois"], ours["PlainCopyWrite"]
    print("8 VOIs of 128^3 from a 512^3 8-bit volume in memory, as BMP series; times in ms")
    print(f"SaveAllVois {saved:8.1f}  plain copy+write {plain:8.1f} ({saved / plain:5.2f}x)  "
          f"numpy + PIL {peer:8.1f} ({peer / saved:5.2f}x slower)")


if __name__ == "__main__":
    main()
