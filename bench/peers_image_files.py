#!/usr/bin/python3
"""Runs bench_image_files with a 1024 x 1024 float32 slice (tifffile writes it, tiffcp makes its
LZW copy) and times the peers on the same files in the same session: tifffile on the uncompressed
file (it decodes LZW only with the imagecodecs package, which Debian does not ship) and PIL, whose
TIFF reader decodes LZW with libtiff, on both. Prints times in ms and the ratios.

usage: peers_image_files.py BENCH_IMAGE_FILES_PROGRAM
"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
import tifffile
from PIL import Image

import peer_timing

SIDE = 1024
FILES = {"float32.tif": "ReadTifFloat32", "float32_lzw.tif": "ReadTifFloat32Lzw"}


def best_ms(job, repeat=30):
    return peer_timing.best_ms(job, repeat, warm_up=True)


def tarvel_ms(program, folder):
    run = subprocess.run([program, "--benchmark_format=json", "--benchmark_filter=Float32",
                          "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True,
                         env=dict(os.environ, TARVEL_BENCH_FLOAT_TIFS=folder))
    times = {}
    for b in json.loads(run.stdout)["benchmarks"]:
        if b.get("aggregate_name") == "min" or (b.get("aggregate_name") == "mean" and b["run_name"] not in times):
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
            times[b["run_name"].split("/")[0].removeprefix("BM_")] = b["real_time"] * scale
    return times


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    y, x = np.mgrid[0:SIDE, 0:SIDE]
    # A smooth field of single-precision values, as a reconstructed cross-section has.
    image = (((x - 512) ** 2 + (y - 400) ** 2) % 65536).astype(np.float32) / np.float32(7) - np.float32(1000.5)
    with tempfile.TemporaryDirectory() as folder:
        plain = os.path.join(folder, "float32.tif")
        lzw = os.path.join(folder, "float32_lzw.tif")
        tifffile.imwrite(plain, image)
        subprocess.run(["tiffcp", "-c", "lzw", plain, lzw], check=True)
        for path in (plain, lzw):
            with Image.open(path) as im:
                assert (np.asarray(im) == image).all()
        ours = tarvel_ms(sys.argv[1], folder)
        peers = {
            "float32.tif": {"tifffile": best_ms(lambda: tifffile.imread(plain)),
                            "PIL": best_ms(lambda: np.asarray(Image.open(plain)))},
            "float32_lzw.tif": {"PIL": best_ms(lambda: np.asarray(Image.open(lzw)))},
        }
        again = tarvel_ms(sys.argv[1], folder)
        ours = {k: min(v, again[k]) for k, v in ours.items()}
        sizes = {name: os.path.getsize(os.path.join(folder, name)) for name in FILES}
    print(f"{SIDE} x {SIDE} float32 slice; times in ms (best of runs), ratio = peer time / Tarvel time")
    print(f"{'file':16} {'bytes':>9} {'pread':>7} {'Tarvel':>7} {'peer':>9} {'peer ms':>8} {'ratio':>6}")
    for name, bench in FILES.items():
        for peer, ms in peers[name].items():
            t = ours[bench]
            print(f"{name:16} {sizes[name]:9d} {ours['Plain' + bench]:7.3f} {t:7.3f} {peer:>9} {ms:8.3f}"
                  f" {ms / t:6.2f}")


if __name__ == "__main__":
    main()
