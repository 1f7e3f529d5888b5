#!/usr/bin/python3
"""scipy's trilinear sampling of the plane that bench_volumes samples, on the same volume."""
import time

import numpy as np
from scipy import ndimage

n = 512
z, y, x = np.meshgrid(np.arange(n), np.arange(n), np.arange(n), indexing="ij")
vol = ((x * 7 + y * 3 + z) % 65536).astype(np.uint16)
del x, y, z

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
print(f"scipy map_coordinates order=1, 1024x1024 plane: {best * 1000:.1f} ms")
