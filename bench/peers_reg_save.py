#!/usr/bin/python3
"""Runs bench_reg_save (the difference pass over 256 pairs of 512 x 512 16-bit TIFF saved series,
written into a folder kept for this script) and times tifffile with numpy doing the same pass
over the same files: read both, clip(t - r + 32768), write the difference. Prints times in ms
and the ratio.

usage: peers_reg_save.py BENCH_REG_SAVE_PROGRAM
"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
import tifffile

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


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory() as folder:
        ours = tarvel_ms(sys.argv[1], folder)["RegDifferencePass"]
        peer = peer_timing.best_ms(lambda: numpy_pass(folder), 3, warm_up=True)
    print("256 pairs of 512 x 512 16-bit TIFF; times in ms")
    print(f"RunRegDifference {ours:8.1f}  tifffile + numpy {peer:8.1f} ({peer / ours:5.2f}x slower)")


if __name__ == "__main__":
    main()
