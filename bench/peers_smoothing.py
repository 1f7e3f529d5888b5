#!/usr/bin/python3
"""Runs bench_smoothing and its peers on a 2048 x 2048 16-bit image in one session and prints
each filter's time beside scipy.ndimage and single-threaded OpenCV, as ratios.

usage: peers_smoothing.py BENCH_SMOOTHING_PROGRAM
"""
import json
import subprocess
import sys

import cv2
import numpy as np
from scipy import ndimage

import peer_timing

SIZE = 2048


def best_ms(job, repeat=7):
    return peer_timing.best_ms(job, repeat, warm_up=True)


def peer_times(image):
    cv2.setNumThreads(1)
    out = np.empty_like(image)
    # Kernels of the same sizes: scipy's Gaussian with sigma 1 truncated at radius 1 or 2.
    scipy_jobs = {
        "box3": lambda: ndimage.uniform_filter(image, size=3, output=out),
        "box5": lambda: ndimage.uniform_filter(image, size=5, output=out),
        "median3": lambda: ndimage.median_filter(image, size=3, output=out),
        "median5": lambda: ndimage.median_filter(image, size=5, output=out),
        "gauss3": lambda: ndimage.gaussian_filter(image, sigma=1.0, truncate=1.0, output=out),
        "gauss5": lambda: ndimage.gaussian_filter(image, sigma=1.0, truncate=2.0, output=out),
    }
    cv_jobs = {
        "box3": lambda: cv2.blur(image, (3, 3), dst=out),
        "box5": lambda: cv2.blur(image, (5, 5), dst=out),
        "median3": lambda: cv2.medianBlur(image, 3, dst=out),
        "median5": lambda: cv2.medianBlur(image, 5, dst=out),
        "gauss3": lambda: cv2.GaussianBlur(image, (3, 3), 0, dst=out),
        "gauss5": lambda: cv2.GaussianBlur(image, (5, 5), 0, dst=out),
    }
    return ({k: best_ms(j, 3 if k.startswith("median") else 7) for k, j in scipy_jobs.items()},
            {k: best_ms(j) for k, j in cv_jobs.items()})


def tarvel_times(program):
    run = subprocess.run([program, "--benchmark_format=json", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True)
    times = {}
    for b in json.loads(run.stdout)["benchmarks"]:
        if b.get("aggregate_name") == "min" or (b.get("aggregate_name") == "mean" and
                                                b["run_name"] not in times):
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
            times[b["run_name"]] = b["real_time"] * scale
    return times


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    rng = np.random.default_rng(2048)
    image = rng.integers(0, 65536, size=(SIZE, SIZE), dtype=np.uint16)
    ours = tarvel_times(sys.argv[1])
    scipy_ms, cv_ms = peer_times(image)
    ours_again = tarvel_times(sys.argv[1])
    ours = {k: min(v, ours_again[k]) for k, v in ours.items()}
    base = ours["baseline/read_write"]
    print(f"2048 x 2048 16-bit image; baseline (read + write of the image) {base:.3f} ms")
    print(f"{'filter':8} {'tarvel ms':>10} {'/baseline':>10} {'scipy ms':>10} {'scipy/tarvel':>13}"
          f" {'opencv ms':>10} {'tarvel/opencv':>14}")
    for name in ("box3", "box5", "median3", "median5", "gauss3", "gauss5"):
        t = ours[name]
        print(f"{name:8} {t:10.2f} {t / base:10.1f} {scipy_ms[name]:10.2f} {scipy_ms[name] / t:13.1f}"
              f" {cv_ms[name]:10.2f} {t / cv_ms[name]:14.2f}")


if __name__ == "__main__":
    main()
