#!/usr/bin/python3
"""Checks the files that the image-file tests wrote with Tarvel (argument: their folder) using
independent readers from Debian: python3-pil, python3-tifffile, tiffinfo and exiftool. The
pictures hold the patterns of make_fixtures.py; exits nonzero with a list of what differs."""
import subprocess
import sys

import numpy as np
import tifffile
from PIL import Image

W, H = 37, 23
y, x = np.mgrid[0:H, 0:W]
GREY8 = ((7 * x + 13 * y) % 256).astype(np.uint8)
GREY16 = ((1000 * x + 17 * y) % 65536).astype(np.uint16)
GREY32 = (70000 * x + y).astype(np.uint32)
RGB = np.dstack([GREY8, 255 - GREY8, ((x * y) % 256).astype(np.uint8)]).astype(np.uint8)
WIDE = (np.arange(70000 * 2) % 251).astype(np.uint8).reshape(2, 70000)[::-1]

folder = sys.argv[1]
problems = []


def expect(what, ok):
    if not ok:
        problems.append(what)


def exif_comment(name):
    out = subprocess.run(["exiftool", "-b", "-UserComment", f"{folder}/{name}"], capture_output=True)
    return out.stdout


def tiff_clean(name):
    out = subprocess.run(["tiffinfo", f"{folder}/{name}"], capture_output=True, text=True)
    # The private tags are unknown to libtiff by design; any other remark is a fault.
    remarks = [line for line in out.stderr.splitlines() if "Unknown field with tag" not in line]
    expect(f"{name}: tiffinfo fails or complains: {remarks}", out.returncode == 0 and not remarks)


for name, pixels in (("t_grey8.bmp", GREY8), ("t_rgb24.bmp", RGB)):
    with Image.open(f"{folder}/{name}") as im:
        expect(f"{name}: pixels", np.array_equal(np.array(im.convert("RGB" if pixels.ndim == 3 else "L")), pixels))
        expect(f"{name}: dpi {im.info.get('dpi')}", abs(im.info["dpi"][0] - 2540) < 0.5)

for name, pixels, dpi in (("t_grey8.tif", GREY8, 2540), ("t_grey16.tif", GREY16, 25400 / 12),
                          ("t_grey32.tif", GREY32, 127), ("t_wide.tif", WIDE, 2540)):
    tiff_clean(name)
    with tifffile.TiffFile(f"{folder}/{name}") as tif:
        page = tif.pages[0]
        data = page.asarray()
        expect(f"{name}: pixels", data.dtype == pixels.dtype and np.array_equal(data, pixels))
        xres = page.tags["XResolution"].value
        expect(f"{name}: resolution {xres}", abs(xres[0] / xres[1] - dpi) < 1e-3 * dpi)
        if name in ("t_grey8.tif", "t_grey16.tif"):
            tags = {t.code: t.value for t in page.tags.values()}
            expect(f"{name}: range tags {tags.get(0xFF00)} {tags.get(0xFF01)}",
                   tags.get(0xFF00) == 100 and tags.get(0xFF01) == 3000)

with Image.open(f"{folder}/t_grey8.png") as im:
    expect("t_grey8.png: pixels", im.mode == "L" and np.array_equal(np.array(im), GREY8))
    expect(f"t_grey8.png: dpi {im.info.get('dpi')}", abs(im.info["dpi"][0] - 2540) < 0.01)
expect(f"t_grey8.png: user comment {exif_comment('t_grey8.png')!r}",
       exif_comment("t_grey8.png") == b"HU 100 3000 100000\0")

with Image.open(f"{folder}/t_grey8.jpg") as im:
    diff = np.abs(np.array(im).astype(int) - GREY8).max()
    expect(f"t_grey8.jpg: pixels differ by {diff}", im.mode == "L" and diff <= 3)
    expect(f"t_grey8.jpg: dpi {im.info.get('dpi')}", im.info.get("dpi") == (2540, 2540))
comment = exif_comment("t_grey8.jpg")
expect(f"t_grey8.jpg: user comment {comment!r}",
       len(comment) == 56 and comment[:8] == b"Korvane\0"
       and np.frombuffer(comment[8:20], "<i4").tolist() == [100, 3000, 100000])

if problems:
    print("\n".join(problems))
    sys.exit(1)
print("all files read the same in Debian's tools")
