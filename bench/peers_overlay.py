#!/usr/bin/python3
"""Runs bench_overlay (one 1024 x 1024 overlay slice with four 16-bit secondaries of 800 x 800,
zoom 1.3, turned 10 degrees, between two secondary slices) and times the peer on the same files
in the same session: tifffile reading the primary and the eight secondary slices, numpy
narrowing them through their windows and weighting the two slices, scipy.ndimage.map_coordinates
(order 1) bringing each secondary into the primary's grid, and the same weighted blend. Prints
both times, their ratio and whether Tarvel's slice fits in one 60 Hz frame.

usage: peers_overlay.py BENCH_OVERLAY_PROGRAM
"""
import json
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
import scipy.ndimage
import tifffile

import peer_timing

PRIMARY, SECONDARY, COUNT = 1024, 800, 4
ZOOM, TURN = 1.3, 10.0
WEIGHTS = [100 + 30 * k for k in range(COUNT + 1)]
COLOURS = [(60 * k, 200 - 40 * k, 220) for k in range(COUNT)]  # blue, green, red
WINDOWS = [(2000 * k, 50000 + 2000 * k) for k in range(1, COUNT + 1)]


def compose(folder):
    f32 = np.float32
    primary = tifffile.imread(os.path.join(folder, "p0001.tif")).astype(f32)
    d = f32(1) / f32(ZOOM)
    t = d - np.trunc(d)
    r = TURN * 3.1415926 / 180
    cz, sz = math.cos(r) / ZOOM, math.sin(r) / ZOOM
    j, i = np.mgrid[0:PRIMARY, 0:PRIMARY].astype(f32)
    c = PRIMARY / 2
    x = SECONDARY / 2 + (i - c) * cz - (j - c) * sz
    y = SECONDARY / 2 + (i - c) * sz + (j - c) * cz
    total = sum(WEIGHTS)
    m = (total - WEIGHTS[0]) / COUNT
    q = [f32(w / (total * 255.0) * m) for w in WEIGHTS]
    out = np.empty((PRIMARY, PRIMARY, 3), np.uint8)
    channels = []
    for k in range(COUNT):
        lo, hi = WINDOWS[k]
        pair = []
        for s in range(2):
            v = tifffile.imread(os.path.join(folder, "s%d_%04d.tif" % (k, s))).astype(f32)
            pair.append(np.clip((v - lo) * f32(255.0 / (hi - lo)), 0, 255).astype(np.uint8))
        mixed = pair[0] * (1 - t) + pair[1] * t
        channels.append(scipy.ndimage.map_coordinates(mixed, [y, x], order=1, cval=0))
    for b in range(3):
        acc = f32(255) * primary * q[0]
        for k in range(COUNT):
            acc += f32(COLOURS[k][b]) * channels[k] * q[k + 1]
        out[..., b] = np.minimum(255, acc + 0.5)
    return out


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        report = os.path.join(folder, "tarvel.json")
        subprocess.run([program, "--benchmark_out=" + report, "--benchmark_out_format=json",
                        "--benchmark_repetitions=5"], check=True, capture_output=True,
                       env=dict(os.environ, TARVEL_BENCH_OVERLAY_DIR=folder))
        with open(report) as f:
            runs = [b for b in json.load(f)["benchmarks"] if b.get("run_type") == "iteration"]
        tarvel = min(b["real_time"] for b in runs)
        peer = peer_timing.best_ms(lambda: compose(folder), 7, warm_up=True)
        print("SaveOverlaidImages (memory road) %.1f ms, tifffile + numpy + map_coordinates %.1f ms: "
              "%.1f x faster; %s one 60 Hz frame (16.7 ms)"
              % (tarvel, peer, peer / tarvel, "within" if tarvel <= 1000 / 60 else "beyond"))


if __name__ == "__main__":
    main()
