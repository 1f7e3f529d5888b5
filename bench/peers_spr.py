#!/usr/bin/python3
"""Runs bench_spr (the SPR image of 512 slices of 1024 x 1024 16-bit TIFF, written by the fixture
library into a folder kept for this script) and times tifffile with numpy's row maximum over the
same files in the same session. Prints times in ms and the ratios.

usage: peers_spr.py BENCH_SPR_PROGRAM
"""
import glob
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
    run = subprocess.run([program, "--benchmark_out=" + out, "--benchmark_out_format=json"], check=True,
                         capture_output=True, text=True, env=dict(os.environ, TARVEL_BENCH_SPR_DIR=folder))
    for line in run.stdout.splitlines():
        if "plain loop" in line:
            print(line)
    with open(out) as f:
        return {b["run_name"].split("/")[0].removeprefix("BM_"): b["real_time"]
                for b in json.load(f)["benchmarks"] if b["time_unit"] == "ms"}


def numpy_spr(paths):
    # The same image: each slice's rows, their maximum below the burnt-in limit.
    spr = np.zeros((len(paths), 1024), np.uint16)
    s = np.empty((1024, 1024), np.uint16)
    for i, p in enumerate(paths):
        tifffile.imread(p, out=s)
        spr[i] = np.where(s < 65534, s, 0).max(axis=1)
    return spr


def best_ms(job, repeat=3):
    return peer_timing.best_ms(job, repeat, warm_up=False)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory() as folder:
        ours = tarvel_ms(sys.argv[1], folder)
        paths = sorted(glob.glob(os.path.join(folder, "tif", "bench_rec[0-9]*.tif")))
        peer = best_ms(lambda: numpy_spr(paths))
    t, plain = ours["CreateSprTif16"], ours["PlainReadTif16"]
    print("512 x 1024 x 1024 16-bit TIFF; times in ms")
    print(f"CreateSprImage {t:8.1f}  plain read loop {plain:8.1f} (SPR {t / plain:5.2f}x its time)"
          f"  tifffile + numpy {peer:8.1f} ({peer / t:5.2f}x slower than the SPR)")


if __name__ == "__main__":
    main()
