#!/usr/bin/python3
"""Runs bench_ball_search and its peers in one session and prints the times and their ratios:
- the full scan of one 1024 x 1024 working image (three balls, 200 specks;
  bench/ball_scan_image.h) beside scipy.ndimage.label + center_of_mass and OpenCV's
  connectedComponentsWithStats on one thread;
- the document's run over 360 projections of 1024 x 1024 16-bit TIFF beside a tifffile + numpy +
  scipy script that reads, windows, thresholds, labels and takes centroids per projection.

usage: peers_ball_search.py BENCH_BALL_SEARCH_PROGRAM
"""
import glob
import os
import shutil
import tempfile

import tifffile
import json
import subprocess
import sys
import timeit

import cv2
import numpy as np
from scipy import ndimage

import peer_timing

N = 1024


def ball_scan_image():
    image = np.zeros((N, N), dtype=np.uint8)
    yy, xx = np.mgrid[0:N, 0:N]
    for bx, by in ((512, 200), (500, 512), (520, 824)):
        image[(xx - bx) ** 2 + (yy - by) ** 2 <= 400] = 200
    state = 2026

    def nxt():
        nonlocal state
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        return state % 1000 + 12

    for _ in range(200):
        x = nxt()
        y = nxt()
        image[y:y + 2, x:x + 2] = 150
    return image


def best_ms(job, repeat=7):
    return peer_timing.best_ms(job, repeat, warm_up=True)


def tarvel_ms(program, name, repetitions, env=None):
    run = subprocess.run([program, "--benchmark_format=json",
                          f"--benchmark_repetitions={repetitions}",
                          "--benchmark_report_aggregates_only=true",
                          f"--benchmark_filter={name}"],
                         check=True, capture_output=True, text=True, env=env)
    for b in json.loads(run.stdout)["benchmarks"]:
        if b.get("error_occurred"):
            raise SystemExit(f"{name}: {b.get('error_message')}")
        if b.get("aggregate_name") in ("min", "mean") or repetitions == 1:
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
            return b["real_time"] * scale
    raise SystemExit("no benchmark result")


def peer_run(folder):
    """Reads, windows (0 .. 40000 onto 0 .. 255, inverted), thresholds, labels and takes the
    centroids of every projection, as the document's run does with its display bitmap."""
    found = 0
    for path in sorted(glob.glob(os.path.join(folder, "balls*.tif"))):
        image = tifffile.imread(path)
        shown = np.minimum(image.astype(np.uint32) * 255 // 40000, 255).astype(np.uint8)
        mask = (255 - shown) > 0
        labels, n = ndimage.label(mask)
        centres = ndimage.center_of_mass(mask, labels, range(1, n + 1))
        found += len(centres) == 3
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    image = ball_scan_image()
    mask = image > 0

    def scipy_job():
        labels, n = ndimage.label(mask)
        return ndimage.center_of_mass(mask, labels, range(1, n + 1))

    cv2.setNumThreads(1)

    def cv_job():
        return cv2.connectedComponentsWithStats(mask.astype(np.uint8), connectivity=4)

    program = sys.argv[1]
    ours = tarvel_ms(program, "full_scan", 5)
    scipy_ms = best_ms(scipy_job)
    cv_ms = best_ms(cv_job)
    ours = min(ours, tarvel_ms(program, "full_scan", 5))
    print(f"full scan 1024 x 1024, 3 balls + 200 specks: tarvel {ours:.3f} ms, "
          f"scipy label+center_of_mass {scipy_ms:.3f} ms (scipy/tarvel {scipy_ms / ours:.2f}), "
          f"OpenCV connectedComponentsWithStats {cv_ms:.3f} ms (tarvel/opencv {ours / cv_ms:.2f})")

    folder = tempfile.mkdtemp(prefix="tarvel-balls-")
    try:
        env = dict(os.environ, TARVEL_BALL_SCAN_DIR=folder)
        tarvel_ms(program, "run_360", 1, env)  # writes the scan and warms the page cache
        run_ms = tarvel_ms(program, "run_360", 1, env)
        start = timeit.default_timer()
        peer_found = peer_run(folder)
        peer_ms = (timeit.default_timer() - start) * 1000.0
        run_ms = min(run_ms, tarvel_ms(program, "run_360", 1, env))
        print(f"run over 360 projections of 1024 x 1024 16-bit TIFF: tarvel {run_ms:.0f} ms, "
              f"tifffile+numpy+scipy {peer_ms:.0f} ms ({peer_found} of 360 with three blobs; "
              f"peer/tarvel {peer_ms / run_ms:.2f})")
    finally:
        shutil.rmtree(folder, ignore_errors=True)

if __name__ == "__main__":
    main()
