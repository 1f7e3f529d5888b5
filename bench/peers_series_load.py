#!/usr/bin/python3
"""Runs bench_series_load (512 slices of 1024 x 1024, 16-bit TIFF and 8-bit BMP, written by the
fixture library into a folder kept for this script) and times the peers on the same files in the
same session: tifffile reading each slice into a preallocated array, a PIL loop into a
preallocated array, and ImageJ's "Image Sequence" when an ImageJ launcher is installed. Prints
times in ms and the ratios against the plain loop and the loader.

usage: peers_series_load.py BENCH_SERIES_LOAD_PROGRAM
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
import tifffile
from PIL import Image

import peer_timing


def tarvel_ms(program, folder):
    out = os.path.join(folder, "tarvel.json")
    run = subprocess.run([program, "--benchmark_out=" + out, "--benchmark_out_format=json"], check=True,
                         capture_output=True, text=True, env=dict(os.environ, TARVEL_BENCH_SERIES_DIR=folder))
    for line in run.stdout.splitlines():
        if "the plain loop" in line:
            print(line)
    with open(out) as f:
        return {b["run_name"].split("/")[0].removeprefix("BM_"): b["real_time"]
                for b in json.load(f)["benchmarks"] if b["time_unit"] == "ms"}


def best_ms(job, repeat=3):
    return peer_timing.best_ms(job, repeat, warm_up=False)


def tifffile_load(paths):
    volume = np.empty((len(paths), 1024, 1024), np.uint16)
    for i, p in enumerate(paths):
        tifffile.imread(p, out=volume[i])


def pil_load(paths):
    volume = np.empty((len(paths), 1024, 1024), np.uint8)
    for i, p in enumerate(paths):
        with Image.open(p) as im:
            volume[i] = np.asarray(im)


def imagej_ms(folder):
    launcher = next((shutil.which(n) for n in ("imagej", "ImageJ", "fiji") if shutil.which(n)), None)
    if launcher is None:
        return None
    macro = f'run("Image Sequence...", "open=[{folder}] sort"); close();'
    return best_ms(lambda: subprocess.run([launcher, "--headless", "-eval", macro], check=True,
                                          capture_output=True), repeat=1)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory() as folder:
        ours = tarvel_ms(sys.argv[1], folder)
        tifs = sorted(glob.glob(os.path.join(folder, "tif", "*.tif")))
        bmps = sorted(glob.glob(os.path.join(folder, "bmp", "*.bmp")))
        peers = {"Tif16": {"tifffile": best_ms(lambda: tifffile_load(tifs))},
                 "Bmp8": {"PIL": best_ms(lambda: pil_load(bmps))}}
        imagej = imagej_ms(os.path.join(folder, "tif"))
        if imagej is not None:
            peers["Tif16"]["ImageJ"] = imagej
    print("512 x 1024 x 1024; times in ms; ratio = other time / loader time")
    for side, others in peers.items():
        plain = ours["PlainRead" + side]
        for road in ("Memory1", "MemoryPool", "Disk1", "DiskPool"):
            name = "Loader" + side + road
            if name not in ours:
                continue
            t = ours[name]
            line = f"{name:24} {t:8.1f}  plain loop {plain:8.1f} ({plain / t:5.2f}x)"
            for peer, ms in others.items():
                line += f"  {peer} {ms:8.1f} ({ms / t:5.2f}x)"
            print(line)
    if imagej is None:
        print("ImageJ is not installed: its Image Sequence was not timed")


if __name__ == "__main__":
    main()
