#!/usr/bin/python3
"""Runs bench_processed (SaveProcessedImages over 512 16-bit TIFFs of 512 x 512 with a display
window and a 3 x 3 box-car) and times the peer on the same files in the same session: tifffile
reading each file, numpy mapping the window onto 0..65535, scipy.ndimage.uniform_filter(size=3)
and tifffile writing it. Prints both times in ms and their ratio.

usage: peers_processed.py BENCH_PROCESSED_PROGRAM
"""
import glob
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
import scipy.ndimage
import tifffile


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "tarvel.json")
        subprocess.run([program, "--benchmark_out=" + out, "--benchmark_out_format=json"], check=True,
                       capture_output=True, env=dict(os.environ, TARVEL_BENCH_PROCESSED_DIR=folder))
        with open(out) as f:
            tarvel = [b["real_time"] for b in json.load(f)["benchmarks"]][0]
        files = sorted(glob.glob(os.path.join(folder, "src_rec*.tif")))
        os.makedirs(os.path.join(folder, "peer"), exist_ok=True)
        best = None
        for _ in range(2):
            start = time.perf_counter()
            for k, name in enumerate(files):
                v = tifffile.imread(name).astype(np.float32)
                v = np.clip((v - 1000.0) * (65535.0 / 39000.0), 0, 65535)
                v = scipy.ndimage.uniform_filter(v, size=3)
                tifffile.imwrite(os.path.join(folder, "peer", "peer%04d.tif" % k), v.astype(np.uint16))
            elapsed = (time.perf_counter() - start) * 1000
            best = elapsed if best is None else min(best, elapsed)
        print("SaveProcessedImages %.0f ms, tifffile + numpy + scipy %.0f ms: %.1f x faster"
              % (tarvel, best, best / tarvel))


if __name__ == "__main__":
    main()
