#!/usr/bin/python3
"""Makes the image fixtures of the image-file tests with independent writers from Debian
(python3-pil, python3-tifffile, libtiff-tools). Run once with Debian's /usr/bin/python3; the files
are kept beside this script. Every picture is 37 x 23 pixels (odd, so rows need padding) with
these values at column x, row y counted from the top:
  grey 8-bit:   (7x + 13y) mod 256
  grey 16-bit:  (1000x + 17y) mod 65536
  colour:       red = grey 8-bit, green = 255 - red, blue = (x * y) mod 256
  float 32-bit: grey 16-bit / 7 - 1000.5 (each step rounded to single precision)
  4-bit:        (x + y) mod 16;  12-bit: grey 16-bit mod 4096;  1-bit: grey 8-bit >= 128
The zstd and LZMA files are 3000 x 3000 16-bit, grey 16-bit in the top-left corner and 0 elsewhere,
in one strip, so that a few hundred bytes stand for 18 MB.
"""
import os
import struct
import subprocess

import numpy as np
import tifffile
from PIL import Image

W, H = 37, 23
HERE = os.path.dirname(os.path.abspath(__file__))
y, x = np.mgrid[0:H, 0:W]
GREY8 = ((7 * x + 13 * y) % 256).astype(np.uint8)
GREY16 = ((1000 * x + 17 * y) % 65536).astype(np.uint16)
FLOAT32 = GREY16.astype(np.float32) / np.float32(7) - np.float32(1000.5)
RGB = np.dstack([GREY8, 255 - GREY8, ((x * y) % 256).astype(np.uint8)]).astype(np.uint8)


def path(name):
    return os.path.join(HERE, name)


def bmp_fixtures():
    Image.fromarray(GREY8).save(path("pil_grey8.bmp"), dpi=(2540, 2540))
    Image.fromarray(RGB).save(path("pil_rgb24.bmp"))
    rgba = np.dstack([RGB, np.full((H, W), 200, np.uint8)])
    Image.fromarray(rgba, "RGBA").save(path("pil_rgba32.bmp"))
    Image.fromarray(GREY8 >= 128).save(path("pil_bits1.bmp"))
    # PIL writes no 4-bit bitmaps: one by hand, palette entry i = (16i, 255 - 16i, i), pixel
    # value (x + y) mod 16.
    rows = []
    for row in range(H - 1, -1, -1):
        nibbles = [(col + row) % 16 for col in range(W)] + [0]
        packed = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, W, 2))
        rows.append(packed + b"\0" * (-len(packed) % 4))
    pixels = b"".join(rows)
    palette = b"".join(bytes((i, 255 - 16 * i, 16 * i, 0)) for i in range(16))
    off = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", off + len(pixels), 0, 0, off)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 4, 0, len(pixels), 3780, 3780, 16, 16)
    with open(path("hand_bits4.bmp"), "wb") as f:
        f.write(header + info + palette + pixels)
    # ImageMagick's default layout: a 108-byte (version 4) or 124-byte (version 5) information
    # header that carries colour masks and a colour space behind the first 40 bytes, then the
    # palette. Grey palette entry i = (i, i, i); PIL must read each back as written.
    rows = b"".join(GREY8[row].tobytes() + b"\0" * (-W % 4) for row in range(H - 1, -1, -1))
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    for size in (108, 124):
        off = 14 + size + len(palette)
        header = struct.pack("<2sIHHI", b"BM", off + len(rows), 0, 0, off)
        info = struct.pack("<IiiHHIIiiII", size, W, H, 1, 8, 0, len(rows), 2835, 2835, 256, 256)
        info += struct.pack("<IIII4s", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, b"BGRs")
        info += b"\0" * (size - len(info))
        name = path("hand_grey8_v%d.bmp" % (4 if size == 108 else 5))
        with open(name, "wb") as f:
            f.write(header + info + palette + rows)
        with Image.open(name) as im:
            assert im.mode == "L" or im.getpalette()[:6] == [0, 0, 0, 1, 1, 1], name
            assert (np.asarray(im.convert("L")) == GREY8).all(), name


def tiff_fixtures():
    tifffile.imwrite(path("tifffile_grey8.tif"), GREY8, resolution=(2540, 2540), resolutionunit="INCH")
    tifffile.imwrite(path("tifffile_grey16.tif"), GREY16, resolution=(1000, 1000), resolutionunit="CENTIMETER")
    tifffile.imwrite(path("tifffile_grey16_be.tif"), GREY16, byteorder=">", rowsperstrip=5)
    subprocess.run(["tiffcp", "-c", "lzw:2", path("tifffile_grey16.tif"), path("tiffcp_grey16_lzw.tif")], check=True)
    subprocess.run(["tiffcp", "-c", "zip", path("tifffile_grey8.tif"), path("tiffcp_grey8_deflate.tif")], check=True)
    subprocess.run(["tiffcp", "-t", "-w", "16", "-l", "16", path("tifffile_grey8.tif"), path("tiffcp_grey8_tiled.tif")],
                   check=True)
    Image.fromarray(RGB).save(path("pil_rgb.tif"), compression="tiff_lzw", dpi=(300, 300))


def write_packed_tiff(name, bits, values):
    """A baseline little-endian grey TIFF of `bits` per sample, rows packed from the high bit and
    padded to whole bytes: no Debian tool writes these depths without extra packages."""
    rows = b""
    for row in values:
        acc, count, packed = 0, 0, bytearray()
        for v in row:
            acc, count = (acc << bits) | int(v), count + bits
            while count >= 8:
                count -= 8
                packed.append((acc >> count) & 0xFF)
        if count:
            packed.append((acc << (8 - count)) & 0xFF)
        rows += bytes(packed)
    entries = [(256, 3, 1, W), (257, 3, 1, H), (258, 3, 1, bits), (259, 3, 1, 1), (262, 3, 1, 1),
               (273, 4, 1, 8), (277, 3, 1, 1), (278, 3, 1, H), (279, 4, 1, len(rows))]
    directory = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        field = struct.pack("<I", value) if kind == 4 else struct.pack("<HH", value, 0)
        directory += struct.pack("<HHI", tag, kind, count) + field
    directory += struct.pack("<I", 0)
    with open(path(name), "wb") as f:
        f.write(b"II*\0" + struct.pack("<I", 8 + len(rows)) + rows + directory)


def tiff_depth_fixtures():
    tifffile.imwrite(path("tifffile_float32.tif"), FLOAT32, resolution=(2540, 2540), resolutionunit="INCH")
    for option, name in (("lzw", "lzw"), ("zip", "deflate"), ("lzw:3", "lzw_predictor3"), ("zip:3", "deflate_predictor3")):
        subprocess.run(["tiffcp", "-c", option, path("tifffile_float32.tif"), path("tiffcp_float32_" + name + ".tif")],
                       check=True)
    tifffile.imwrite(path("tifffile_bits1.tif"), GREY8 >= 128)
    Image.fromarray(GREY8 >= 128).save(path("pil_bits1.tif"))  # no BitsPerSample: 1 by default
    write_packed_tiff("hand_bits4.tif", 4, (x + y) % 16)
    write_packed_tiff("hand_bits12.tif", 12, GREY16 % 4096)
    # PIL reads the hand-made depths as written: 4-bit scaled to 0..255, 12-bit as stored.
    with Image.open(path("hand_bits4.tif")) as im:
        assert (np.asarray(im) == (x + y) % 16 * 17).all()
    with Image.open(path("hand_bits12.tif")) as im:
        assert (np.asarray(im) == GREY16 % 4096).all()
    big = np.zeros((3000, 3000), np.uint16)
    big[:H, :W] = GREY16
    tifffile.imwrite(path("big.tif"), big)
    for scheme in ("zstd", "lzma"):
        subprocess.run(["tiffcp", "-c", scheme, "-r", "3000", path("big.tif"), path("tiffcp_big16_" + scheme + ".tif")],
                       check=True)
    os.remove(path("big.tif"))


def png_jpg_fixtures():
    Image.fromarray(GREY8).save(path("pil_grey8_phys.png"), dpi=(2540, 2540))
    Image.fromarray(GREY8).save(path("pil_grey8.png"))
    Image.fromarray(GREY16).save(path("pil_grey16.png"))
    Image.fromarray(RGB).save(path("pil_rgb.png"))
    rgba = np.dstack([RGB, np.full((H, W), 200, np.uint8)])
    Image.fromarray(rgba, "RGBA").save(path("pil_rgba.png"))
    Image.fromarray(GREY8).save(path("pil_grey8.jpg"), quality=95, dpi=(300, 300))
    Image.fromarray(RGB).save(path("pil_rgb.jpg"), quality=95)
    # What PIL's decoder makes of the two JPG files, kept losslessly for an exact comparison.
    for name in ("pil_grey8", "pil_rgb"):
        with Image.open(path(name + ".jpg")) as im:
            im.save(path(name + "_jpg_decoded.png"))


if __name__ == "__main__":
    bmp_fixtures()
    tiff_fixtures()
    tiff_depth_fixtures()
    png_jpg_fixtures()
