#!/usr/bin/python3
"""Runs bench_ball_search and its peers in one session on the same 1024 x 1024 working image
(three balls, 200 specks; bench/ball_scan_image.h) and prints the times and their ratios:
scipy.ndimage.label + center_of_mass, and OpenCV's connectedComponentsWithStats on one thread.

usage: peers_ball_search.py BENCH_BALL_SEARCH_PROGRAM
"""
import json
import subprocess
import sys
import timeit

import cv2
import numpy as np
from scipy import ndimage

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
    job()
    return min(timeit.repeat(job, number=1, repeat=repeat)) * 1000.0


def tarvel_ms(program):
    run = subprocess.run([program, "--benchmark_format=json", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True)
    for b in json.loads(run.stdout)["benchmarks"]:
        if b.get("aggregate_name") == "min" or b.get("aggregate_name") == "mean":
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
            return b["real_time"] * scale
    raise SystemExit("no benchmark result")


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

    ours = tarvel_ms(sys.argv[1])
    scipy_ms = best_ms(scipy_job)
    cv_ms = best_ms(cv_job)
    ours = min(ours, tarvel_ms(sys.argv[1]))
    print(f"full scan 1024 x 1024, 3 balls + 200 specks: tarvel {ours:.3f} ms, "
          f"scipy label+center_of_mass {scipy_ms:.3f} ms (scipy/tarvel {scipy_ms / ours:.2f}), "
          f"OpenCV connectedComponentsWithStats {cv_ms:.3f} ms (tarvel/opencv {ours / cv_ms:.2f})")


if __name__ == "__main__":
    main()
