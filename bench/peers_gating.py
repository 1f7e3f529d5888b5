#!/usr/bin/python3
"""Runs bench_gating (a listmode scan of 360 steps x 10 frames of 512 x 512 16-bit TIFF files,
written by the fixture library into a folder kept for this script) and times the peers on the
same files in the same session: a tifffile.imread + numpy ROI-sum loop for the curve, a numpy
mean + tifffile.imwrite script for the sort into 4 gates, and scipy.ndimage.correlate + argmax
for the window search with the same 64 x 48 kernel. Prints times in ms and the ratios.

usage: peers_gating.py BENCH_GATING_PROGRAM
"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
import scipy.ndimage
import tifffile

import peer_timing

STEPS, FRAMES, SIZE = 360, 10, 512
ROI_X, ROI_Y, ROI_W, ROI_H = 140, 120, 160, 120


def tarvel_ms(program, folder):
    out = os.path.join(folder, "tarvel.json")
    subprocess.run([program, "--benchmark_out=" + out, "--benchmark_out_format=json"], check=True,
                   capture_output=True, text=True, env=dict(os.environ, TARVEL_BENCH_GATING_DIR=folder))
    with open(out) as f:
        runs = json.load(f)["benchmarks"]
    times = {b["run_name"].split("/iterations")[0]: b["real_time"] for b in runs}
    # The panel's run times both roads in alternating rounds and gives their medians.
    paired = next(b for b in runs if b["run_name"].startswith("curve/panel_get_curve"))
    return times, paired


def best_ms(job, repeat=2):
    return peer_timing.best_ms(job, repeat, warm_up=False)


def frame(folder, s, k):
    return os.path.join(folder, "scan", f"lung~{k:04d}~{s:04d}.tif")


def curve(folder):
    sums = np.empty(STEPS * FRAMES, np.float64)
    for s in range(STEPS):
        for k in range(FRAMES):
            img = tifffile.imread(frame(folder, s, k))
            sums[s * FRAMES + k] = img[ROI_Y:ROI_Y + ROI_H, ROI_X:ROI_X + ROI_W].sum()
    return sums


def sort(folder, out):
    os.makedirs(out, exist_ok=True)
    for s in range(STEPS):
        for b in range(4):
            members = [k for k in range(FRAMES) if b * 25 <= k * 10 < (b + 1) * 25 + (b == 3) * 0.1]
            stack = np.stack([tifffile.imread(frame(folder, s, k)) for k in members])
            mean = np.floor(stack.mean(axis=0) + 0.5).astype(np.uint16)
            tifffile.imwrite(os.path.join(out, f"lung~#{b:02d}04~{s:04d}.tif"), mean)


def kernel(w, h):
    cx, cy = w // 2, h // 2
    k = np.zeros((h, w), np.float32)
    for d in range(1, cy):
        for j in list(range(1, cx)) + list(range(cx + 1, 2 * cx)):
            k[cy - d, j] = k[cy + d, j] = 1.0 / d
    k[cy, cx] = 1
    return k


def search():
    rng = np.random.default_rng(7)
    m = rng.integers(0, 65536, (SIZE, SIZE)).astype(np.float32)
    k = kernel(64, 48)
    corr = scipy.ndimage.correlate(m, k, mode="constant")
    return np.unravel_index(np.argmax(corr), corr.shape)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory() as folder:
        ours, paired = tarvel_ms(sys.argv[1], folder)
        peers = {
            "curve": best_ms(lambda: curve(folder)),
            "sort": best_ms(lambda: sort(folder, os.path.join(folder, "peer_sorted")), repeat=1),
            "search": best_ms(search, repeat=3),
        }
    pairs = [("curve", "curve/retrieve_and_process", "tifffile + numpy ROI sums"),
             ("sort", "sort/4_gates", "numpy mean + tifffile.imwrite"),
             ("search", "search/window_512_64x48", "scipy.ndimage.correlate + argmax")]
    print("times in ms; ratio = peer time / Tarvel time")
    for key, name, label in pairs:
        print(f"{name:32s} {ours[name]:10.1f}   {label}: {peers[key]:10.1f}   ratio {peers[key] / ours[name]:.2f}")
    panel, engine = paired["panel_median_ms"], paired["engine_median_ms"]
    print(f"{'curve/panel_get_curve':32s} {panel:10.1f}   engine alone in the same rounds: "
          f"{engine:10.1f}   panel / engine (median of the rounds): {paired['panel_per_engine']:.2f}")
    base = ours["baseline/pread_and_sum"]
    print(f"{'baseline/pread_and_sum':32s} {base:10.1f}   curve / plain loop: {base / ours['curve/retrieve_and_process']:.2f} of its speed")


if __name__ == "__main__":
    main()
