#!/usr/bin/python3
"""Runs bench_navigation, numpy's copies of the three axis planes of a 1024^3 8-bit volume and
scipy's trilinear sampling of the three oblique planes through it in one session, and prints the
ratios (targets: axial within 1.5 x memcpy, coronal and sagittal at least 2 x faster than numpy; a
whole navigation of the 1024^3 volume within one 60 Hz frame straight, two turned; from the page
store within 1.5 x the pread pass; a one-plane navigation: axial within 2 x memcpy, coronal and
sagittal at least 2 x faster than numpy, p90 within 1.5 x the median).

usage: peers_navigation.py BENCH_NAVIGATION_PROGRAM
"""
import json
import subprocess
import sys
import time

import numpy as np
from scipy import ndimage

FRAME_US = 1e6 / 60


def best_us(job, repeats):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        job()
        best = min(best, time.perf_counter() - start)
    return best * 1e6


def numpy_planes_us(vol):
    """Best times of vol[k], vol[:, j, :] and vol[:, :, i] copied into a preallocated plane."""
    out = np.empty((1024, 1024), np.uint8)
    views = (lambda: vol[512], lambda: vol[:, 512, :], lambda: vol[:, :, 512])
    return [best_us(lambda: np.copyto(out, view()), 10) for view in views]


def scipy_oblique_us(vol):
    """The three 1024 x 1024 planes of the general pose, sampled with order=1."""
    c, s = np.cos, np.sin
    # Rotation z-x'-z'' of (20, 35, 10) degrees: the pose's axes are its matrix's columns.
    a, b, g = np.radians([20.0, 35.0, 10.0])
    rz = lambda t: np.array([[c(t), -s(t), 0], [s(t), c(t), 0], [0, 0, 1]])
    rx = lambda t: np.array([[1, 0, 0], [0, c(t), -s(t)], [0, s(t), c(t)]])
    m = rz(a) @ rx(b) @ rz(g)
    j, i = np.mgrid[0:1024, 0:1024].astype(np.float32)
    out = np.empty((1024, 1024), np.uint8)
    centre = np.array([512.0, 512.0, 512.0], np.float32)
    coords = []
    for u, v in ((m[:, 0], m[:, 1]), (m[:, 0], m[:, 2]), (m[:, 1], m[:, 2])):
        pts = centre[:, None, None] + u[:, None, None] * (i - 512) + v[:, None, None] * (j - 512)
        coords.append(np.stack([pts[2], pts[1], pts[0]]).astype(np.float32))

    def sample():
        for cs in coords:
            ndimage.map_coordinates(vol, cs, output=out, order=1, mode="constant")

    return best_us(sample, 2)


def main():
    run = subprocess.run([sys.argv[1], "--benchmark_format=json"], check=True,
                         capture_output=True, text=True)
    results = [b for b in json.loads(run.stdout)["benchmarks"] if "error_occurred" not in b]
    ours = {b["name"]: b["real_time"] for b in results}
    one_plane = {int(b["name"].split("plane:")[1].split("/")[0]): b for b in results
                 if b["name"].startswith("BM_NavigateOnePlane/")}
    vol = np.empty((1024, 1024, 1024), np.uint8)
    vol.reshape(-1)[:] = 1
    numpy_us = numpy_planes_us(vol)
    scipy_us = scipy_oblique_us(vol)
    del vol

    def engine(planes, pose, paged):
        return ours[f"BM_ResliceEngine/planes:{planes}/pose:{pose}/paged:{paged}/real_time"]

    def navigate(pose, paged):
        return ours[f"BM_NavigateTo/pose:{pose}/paged:{paged}/real_time"]

    memcpy = ours["BM_PlaneMemcpy8/real_time"]
    pread = ours["BM_PreadPass/real_time"]
    print(f"1024x1024 plane of a 1024^3 8-bit volume: memcpy {memcpy:.0f} us")
    for k, (name, mask) in enumerate((("axial", 1), ("coronal", 2), ("sagittal", 4))):
        us = engine(mask, 0, 0)
        print(f"  {name:8}: engine {us:.0f} us, {us / memcpy:.2f} x memcpy, "
              f"numpy {numpy_us[k]:.0f} us, numpy / engine {numpy_us[k] / us:.1f}")
    print("one-plane NavigateTo into the view-plane buffers, 1024^3 8-bit in memory:")
    for k, (name, mask) in enumerate((("axial", 1), ("coronal", 2), ("sagittal", 4))):
        one = one_plane[mask]
        median, p90 = one["p50_us"], one["p90_us"]
        print(f"  {name:8}: median {median:.0f} us, p90 {p90:.0f} us (p90 / median "
              f"{p90 / median:.2f}); median {median / memcpy:.2f} x memcpy, "
              f"numpy / median {numpy_us[k] / median:.1f}")
    print("three planes, 1024^3 8-bit in memory (engine alone; NavigateTo with the windows):")
    for pose, name in ((0, "straight"), (1, "about z"), (2, "general")):
        e, n = engine(7, pose, 0), navigate(pose, 0)
        print(f"  {name:8}: engine {e:.0f} us, NavigateTo {n:.0f} us = {n / FRAME_US:.2f} frames of 60 Hz")
    print(f"  general pose: scipy map_coordinates(order=1) of the three planes {scipy_us:.0f} us, "
          f"scipy / engine {scipy_us / engine(7, 2, 0):.1f}")
    for pose, degrees in ((3, 10), (1, 30)):
        print(f"turned coronal and sagittal rows, 512^3 16-bit in the page store, {degrees} deg "
              f"about z, beside every page read whole (the road before) from the same store:")
        for paged, name in ((1, "crossed rows"), (2, "crossed rows or copy columns")):
            whole = ours[f"BM_TurnedFromWholePages/pose:{pose}/paged:{paged}/real_time"]
            key = f"BM_ResliceEngine/planes:6/pose:{pose}/paged:{paged}/real_time"
            b = next(r for r in results if r["name"] == key)
            print(f"  {name:30}: {ours[key]:.0f} us, whole pages {whole:.0f} us "
                  f"({whole / ours[key]:.1f} x faster), "
                  f"{b['MiB_read']:.0f} MiB read of {512 ** 3 * 2 / 2 ** 20:.0f}")
    print(f"three planes, 512^3 16-bit in the page store: pread pass {pread:.0f} us")
    for pose, name in ((0, "straight"), (1, "about z")):
        e, n = engine(7, pose, 1), navigate(pose, 1)
        print(f"  {name:8}: engine {e:.0f} us ({e / pread:.2f} x pread), "
              f"NavigateTo {n:.0f} us ({n / pread:.2f} x pread)")


if __name__ == "__main__":
    main()
