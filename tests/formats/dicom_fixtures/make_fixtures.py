#!/usr/bin/python3
"""Writes the small DICOM files the reader's tests use, with Debian's own tools: pydicom builds
the source images, dcmtk converts them (implicit VR, big endian, RLE with one fragment per frame
and split over several fragments), and pydicom decodes every file again to record the pixels the
reader must deliver: <name>.dcm beside <name>.pixels (frames x rows x columns x samples, 16-bit
samples little-endian, as pydicom's pixel_array holds them; palette files: the RGB colours of
every pixel, 8 bits each, high byte of the 16-bit tables).

Run from this folder: /usr/bin/python3 make_fixtures.py
"""
import os
import struct
import subprocess
import warnings

import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileDataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian, generate_uid
from PIL import Image

warnings.simplefilter("ignore")  # pydicom warns about the deliberately odd values
rng = np.random.default_rng(20261217)


def base(rows, columns, samples=1, bits=8, signed=0, photometric="MONOCHROME2", frames=1):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = FileDataset(None, {}, file_meta=meta, preamble=b"\0" * 128)
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.SOPClassUID = meta.MediaStorageSOPClassUID
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.Modality = "OT"
    ds.PatientName = "Doe^Jane"
    ds.PatientID = "TQ-0001"
    ds.SamplesPerPixel = samples
    ds.PhotometricInterpretation = photometric
    if samples == 3:
        ds.PlanarConfiguration = 0
    if frames > 1:
        ds.NumberOfFrames = frames
    ds.Rows = rows
    ds.Columns = columns
    ds.PixelSpacing = [0.01, 0.01]
    ds.BitsAllocated = bits
    ds.BitsStored = bits
    ds.HighBit = bits - 1
    ds.PixelRepresentation = signed
    return ds


def save(ds, name, pixels):
    ds.PixelData = pixels.tobytes()
    ds.save_as(name + ".dcm", write_like_original=False)


def run(*args):
    subprocess.run(args, check=True)


def record(name):
    """The pixels as pydicom decodes them, the reference the tests compare with. RLE files are
    first decompressed by dcmtk's dcmdrle, which joins the fragments of each frame."""
    ds = pydicom.dcmread(name + ".dcm")
    if ds.file_meta.TransferSyntaxUID == pydicom.uid.RLELossless:
        run("dcmdrle", "-q", name + ".dcm", "decoded.tmp")
        ds = pydicom.dcmread("decoded.tmp")
        os.remove("decoded.tmp")
    pixels = ds.pixel_array
    if ds.PhotometricInterpretation == "PALETTE COLOR":
        pixels = (pydicom.pixel_data_handlers.util.apply_color_lut(pixels, ds) >> 8).astype(np.uint8)
    pixels.astype(pixels.dtype.newbyteorder("<")).tofile(name + ".pixels")


# 8-bit grey, 5 x 3 (rows of odd length), from a BMP through img2dcm, then implicit VR.
grey8 = rng.integers(0, 256, (3, 5), dtype=np.uint8)
Image.fromarray(grey8, "L").save("source_grey8.bmp")
run("img2dcm", "-q", "-i", "BMP", "source_grey8.bmp", "grey8_explicit.dcm")
os.remove("source_grey8.bmp")
run("dcmconv", "-q", "+ti", "grey8_explicit.dcm", "grey8_implicit.dcm")

# 24-bit colour from a BMP through img2dcm; the same as RLE (three segments).
rgb = rng.integers(0, 256, (4, 6, 3), dtype=np.uint8)
Image.fromarray(rgb, "RGB").save("source_rgb.bmp")
run("img2dcm", "-q", "-i", "BMP", "source_rgb.bmp", "rgb_explicit.dcm")
os.remove("source_rgb.bmp")
run("dcmcrle", "-q", "rgb_explicit.dcm", "rgb_rle.dcm")

# 16-bit unsigned, 12 bits stored, three frames; as implicit VR, big endian and RLE.
frames = rng.integers(0, 4096, (3, 4, 7), dtype=np.uint16)
ds = base(4, 7, bits=16, frames=3)
ds.BitsStored = 12
ds.HighBit = 11
save(ds, "u16_frames_explicit", frames)
run("dcmconv", "-q", "+ti", "u16_frames_explicit.dcm", "u16_frames_implicit.dcm")
run("dcmconv", "-q", "+tb", "u16_frames_explicit.dcm", "u16_frames_bigendian.dcm")
run("dcmcrle", "-q", "u16_frames_explicit.dcm", "u16_frames_rle.dcm")

# 16-bit signed, the full range including -32768 and 32767.
signed = rng.integers(-32768, 32768, (5, 6), dtype=np.int16)
signed[0, 0], signed[0, 1], signed[0, 2] = -32768, 32767, 0
ds = base(5, 6, bits=16, signed=1)
save(ds, "s16_explicit", signed)
run("dcmconv", "-q", "+ti", "s16_explicit.dcm", "s16_implicit.dcm")

# One 16-bit frame whose RLE stream dcmcrle splits into fragments of 1 KiB, and two frames
# split the same way (with the offset table telling where the second frame starts).
noise = rng.integers(0, 65536, (2, 24, 30), dtype=np.uint16)
ds = base(24, 30, bits=16)
save(ds, "u16_single", noise[0])
run("dcmcrle", "-q", "+fs", "1", "u16_single.dcm", "u16_fragments_rle.dcm")
os.remove("u16_single.dcm")
ds = base(24, 30, bits=16, frames=2)
save(ds, "u16_pair", noise)
run("dcmcrle", "-q", "+fs", "1", "u16_pair.dcm", "u16_frames_fragments_rle.dcm")
os.remove("u16_pair.dcm")

# 8-bit PALETTE COLOR with 16-bit tables whose first mapped value is 16.
indices = rng.integers(0, 256, (3, 8), dtype=np.uint8)
ds = base(3, 8, photometric="PALETTE COLOR")
lut = [(np.arange(240) * c + o) % 65536 for c, o in ((257, 0), (131, 4000), (37, 60000))]
for name, table in zip(("Red", "Green", "Blue"), lut):
    setattr(ds, name + "PaletteColorLookupTableDescriptor", [240, 16, 16])
    setattr(ds, name + "PaletteColorLookupTableData", table.astype("<u2").tobytes())
save(ds, "palette8", indices)

# Long-length value representations and nested sequences ahead of the image attributes. Each
# private element's value, read with a 16-bit length of 0 (its reserved bytes) and its 32-bit
# length as the next header, would give a Slice Thickness of 9.
ds = base(2, 3)
trap = b"SH\0\0" + b"\x18\x00\x50\x00DS\x04\x009.0 "
block = ds.private_block(0x0009, "TARVEL TEST", create=True)
for offset, vr in enumerate(("OB", "OD", "OF", "OL", "OV", "OW", "SV", "UC", "UN", "UR", "UT", "UV")):
    if vr in ("UC", "UR", "UT"):
        value = trap.decode("latin-1")
    elif vr in ("SV", "UV"):
        value = list(struct.unpack("<qq" if vr == "SV" else "<QQ", trap))
    else:
        value = trap
    block.add_new(offset, vr, value)
item = Dataset()
item.Rows = 77  # inside a sequence item: the last Rows read wins, as the reader keeps one record
inner = Dataset()
inner.Columns = 55
item.ReferencedImageSequence = Sequence([inner])
ds.SourceImageSequence = Sequence([item])
icon = Dataset()
icon.Rows = 9
icon.Columns = 9
ds.IconImageSequence = Sequence([icon])
ds.Rows = 2  # after the sequences again
ds.Columns = 3
save(ds, "long_vrs_sequences", rng.integers(0, 256, (2, 3), dtype=np.uint8))
# The same with sequences and items of undefined length, in both VR encodings.
run("dcmconv", "-q", "-e", "long_vrs_sequences.dcm", "sequences_undefined_explicit.dcm")
run("dcmconv", "-q", "-e", "+ti", "long_vrs_sequences.dcm", "sequences_undefined_implicit.dcm")

for f in sorted(os.listdir(".")):
    if f.endswith(".dcm"):
        record(f[:-4])
