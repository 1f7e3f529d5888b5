#!/usr/bin/python3
"""Runs bench_volumes and scipy's trilinear sampling of the same plane through the same volume in
one session, and prints the ratios (target: the sampler at least 10 x faster than scipy).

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


def main():
    run = subprocess.run([sys.argv[1], "--benchmark_format=json"], check=True,
                         capture_output=True, text=True)
    ours = {b["name"]: b["real_time"] for b in json.loads(run.stdout)["benchmarks"]}
    scipy_ms = scipy_plane_ms()
    sample = ours["BM_SampleObliquePlane16/real_time"]
    print(f"oblique plane 1024x1024 through 512^3 16-bit: Tarvel {sample:.2f} ms, "
          f"scipy map_coordinates(order=1) {scipy_ms:.1f} ms, ratio {scipy_ms / sample:.1f} x")
    print(f"  axial slice memcpy {ours['BM_AxialSliceCopy16']:.3f} ms")
    memory, paged = ours["BM_FullPassInMemory"], ours["BM_FullPassPageFile"]
    print(f"full pass over 1 GiB: in memory {memory:.0f} ms, page file {paged:.0f} ms, "
          f"ratio {paged / memory:.1f} x")


if __name__ == "__main__":
    main()
