#!/usr/bin/python3
"""Runs bench_volumes, scipy's trilinear sampling of the same plane through the same volume and
numpy's copies of the same axis planes in one session, and prints the ratios (targets: the
sampler at least 10 x faster than scipy; axial planes within 1.5 x memcpy, coronal and sagittal
at least 2 x faster than numpy).

usage: peers_volumes.py BENCH_VOLUMES_PROGRAM
"""
import json
import subprocess
import sys
import time

import numpy as np
from scipy import ndimage


def scipy_plane_ms():
    n = 512
    z, y, x = np.meshgrid(np.arange(n), np.arange(n), np.arange(n), indexing="ij")
    vol = ((x * 7 + y * 3 + z) % 65536).astype(np.uint16)
    del x, y, z
    # The plane of BM_SampleObliquePlane16: 1024 x 1024 pixels of half a voxel, tilted twice.
    u = np.array([np.cos(0.5), np.sin(0.5), 0.0])
    t = np.array([0.0, np.cos(0.3), np.sin(0.3)])
    v = t - u * t.dot(u)
    v /= np.linalg.norm(v)
    j, i = np.mgrid[0:1024, 0:1024].astype(np.float64)
    pts = (np.array([256.0, 256.0, 256.0])[:, None, None]
           + u[:, None, None] * (i - 512) * 0.5 + v[:, None, None] * (j - 512) * 0.5)
    coords = np.stack([pts[2], pts[1], pts[0]])  # z, y, x order of the array
    out = np.empty((1024, 1024), np.uint16)
    best = float("inf")
    for _ in range(5):
        start = time.perf_counter()
        ndimage.map_coordinates(vol, coords, output=out, order=1, mode="constant")
        best = min(best, time.perf_counter() - start)
    return best * 1000.0


def numpy_planes_us():
    """Best times of vol[300], vol[:, 300, :] and vol[:, :, 300] copied out of a 1024^3 8-bit
    volume into a preallocated plane."""
    vol = np.empty((1024, 1024, 1024), np.uint8)
    vol.reshape(-1)[:] = 1
    out = np.empty((1024, 1024), np.uint8)
    times = []
    for view in (lambda: vol[300], lambda: vol[:, 300, :], lambda: vol[:, :, 300]):
        best = float("inf")
        for _ in range(20):
            start = time.perf_counter()
            np.copyto(out, view())
            best = min(best, time.perf_counter() - start)
        times.append(best * 1e6)
    return times


def main():
    run = subprocess.run([sys.argv[1], "--benchmark_format=json"], check=True,
                         capture_output=True, text=True)
    ours = {b["name"]: b["real_time"] for b in json.loads(run.stdout)["benchmarks"]}
    scipy_ms = scipy_plane_ms()
    sample = ours["BM_SampleObliquePlane16/real_time"]
    print(f"oblique plane 1024x1024 through 512^3 16-bit: Tarvel {sample:.2f} ms, "
          f"scipy map_coordinates(order=1) {scipy_ms:.1f} ms, ratio {scipy_ms / sample:.1f} x")
    print(f"  axial slice memcpy {ours['BM_AxialSliceCopy16']:.3f} ms")
    memcpy = ours["BM_PlaneMemcpy8/real_time"]
    names = ("axial", "coronal", "sagittal")
    print(f"1024x1024 plane of a 1024^3 8-bit volume: memcpy {memcpy:.0f} us")
    for k, numpy_us in enumerate(numpy_planes_us()):
        for interpolate in (1, 0):
            us = ours[f"BM_AxisPlane8/{k}/{interpolate}/real_time"]
            print(f"  {names[k]:8} interpolate {interpolate}: Tarvel {us:.0f} us, "
                  f"{us / memcpy:.2f} x memcpy, numpy {numpy_us:.0f} us, "
                  f"numpy / Tarvel {numpy_us / us:.1f}")
    alloc, block = ours["BM_AllocateVolume8/real_time"], ours["BM_VirtualAllocBlock1GiB/real_time"]
    print(f"allocate 1024^3 8-bit volume {alloc:.0f} us, its block alone {block:.0f} us")
    memory, paged = ours["BM_FullPassInMemory"], ours["BM_FullPassPageFile"]
    print(f"full pass over 1 GiB: in memory {memory:.0f} ms, page file {paged:.0f} ms, "
          f"ratio {paged / memory:.1f} x")


if __name__ == "__main__":
    main()
