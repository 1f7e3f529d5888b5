// Series written by other programs (tifffile, PIL, pydicom through Debian's python3) recognised
// as the same kinds as the series Tarvel writes itself, and the recognition rules that differ
// from a plain reading of the files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "formats/dataset_recognition.h"
#include "formats/raw_stack.h"
#include "formats/recon_info.h"
#include "formats/scan_log.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

// Writes every series into its own folder below argv[1]; prints "done" when all are written.
constexpr const char* kWriters = R"(
import os, sys, warnings
import numpy as np
import pydicom, tifffile
from PIL import Image
from pydicom.dataset import FileDataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid
warnings.simplefilter("ignore")
root = sys.argv[1]
def folder(name):
    os.makedirs(os.path.join(root, name))
    return os.path.join(root, name)
y, x = np.mgrid[0:8, 0:8]
grey8 = ((7 * x + 13 * y) % 256).astype(np.uint8)
grey16 = (grey8.astype(np.uint16) * 257)
d = folder("tifffile")
for i in range(12):
    tifffile.imwrite(os.path.join(d, "proj%04d.tif" % i), grey16 + i)
d = folder("tifffile_rec")
for i in range(5):
    tifffile.imwrite(os.path.join(d, "scan_rec%04d.tif" % i), grey8)
d = folder("pil_bmp")
for i in range(5):
    Image.fromarray(grey8).save(os.path.join(d, "scan_rec%04d.bmp" % i))
d = folder("pil_png")
for i in range(4):
    Image.fromarray(grey8).save(os.path.join(d, "scan_rec%04d.png" % i))
d = folder("pil_rgb")
for i in range(3):
    Image.fromarray(np.dstack([grey8, 255 - grey8, grey8])).save(os.path.join(d, "photo%04d.bmp" % i))
def dicom(path, pixels, samples=1, photometric="MONOCHROME2", frames=1, spacing=None):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = FileDataset(None, {}, file_meta=meta, preamble=b"\0" * 128)
    ds.is_little_endian, ds.is_implicit_VR = True, False
    ds.SOPClassUID, ds.SOPInstanceUID = meta.MediaStorageSOPClassUID, meta.MediaStorageSOPInstanceUID
    ds.Modality = "CT"
    ds.SamplesPerPixel, ds.PhotometricInterpretation = samples, photometric
    if samples == 3:
        ds.PlanarConfiguration = 0
    if frames > 1:
        ds.NumberOfFrames = frames
    ds.Rows, ds.Columns = 8, 8
    ds.PixelSpacing = [0.01, 0.01]
    if spacing is not None:
        ds.SpacingBetweenSlices = spacing
    bits = pixels.dtype.itemsize * 8
    ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = bits, bits, bits - 1, 0
    ds.PixelData = pixels.tobytes()
    ds.save_as(path, write_like_original=False)
d = folder("pydicom")
for i in range(5):
    dicom(os.path.join(d, "ct%04d.dcm" % i), grey16)
d = folder("pydicom_frames")
dicom(os.path.join(d, "stack.dcm"), np.stack([grey16] * 6), frames=6)
d = folder("pydicom_rgb_frames")
dicom(os.path.join(d, "colour.dcm"), np.stack([np.dstack([grey8] * 3)] * 4), samples=3, photometric="RGB", frames=4)
# Headers that claim more than the pixel data holds, or slices absurdly far apart.
d = folder("pydicom_claims")
dicom(os.path.join(d, "billions.dcm"), np.stack([grey16] * 3), frames=3, spacing=0.02)
ds = pydicom.dcmread(os.path.join(d, "billions.dcm"))
ds.NumberOfFrames = 2000000000
ds.save_as(os.path.join(d, "billions.dcm"), write_like_original=False)
dicom(os.path.join(d, "far.dcm"), np.stack([grey16] * 3), frames=3, spacing=1e12)
print("done")
)";

// A series of 8 x 8 images through Tarvel's own writers; returns its first file.
std::string WriteOwnSeries(const tq::test::TempDir& dir, const char* prefix, FixtureFormat format,
                           int count, bool projections) {
    DatasetFixture f;
    f.folder = dir.path().string();
    f.prefix = prefix;
    f.format = format;
    f.width = f.height = 8;
    f.count = count;
    f.projections = projections;
    return WriteDataset(f).front();
}

class ForeignSeries : public testing::Test {
protected:
    static void SetUpTestSuite() {
        root = new tq::test::TempDir;
        ASSERT_EQ(tq::test::RunPython(kWriters, {root->path().string()}), "done\n");
        // The scan log beside the projections is the test's own.
        WriteFixtureScanLog(root->file("tifffile/proj.log"), 15.0f, 10, 8, 8, false);
    }
    static void TearDownTestSuite() {
        delete root;
        root = nullptr;
    }
    static inline tq::test::TempDir* root = nullptr;
};

TEST_F(ForeignSeries, RecognisedAsTheKindsOfTarvelsOwnSeries) {
    const struct {
        const char* file;
        DatasetKind kind;
        int32_t totalSeq;
        int32_t lastFound = -1;  // -1: not checked
    } cases[] = {
        {"tifffile/proj0003.tif", DatasetKind::ShadowImages, 12},
        {"tifffile_rec/scan_rec0002.tif", DatasetKind::CrossSectionsNoRecord, 5},
        {"pil_bmp/scan_rec0000.bmp", DatasetKind::CrossSectionsNoRecord, 5},
        {"pil_png/scan_rec0001.png", DatasetKind::CrossSectionsNoRecord, 4},
        {"pil_rgb/photo0001.bmp", DatasetKind::ColourRgb, 3},
        {"pydicom/ct0004.dcm", DatasetKind::CrossSectionsNoRecord, 5},
        {"pydicom_frames/stack.dcm", DatasetKind::CrossSectionsNoRecord, 6},
        // Colour is told from the header even where the series needs no counting.
        {"pydicom_rgb_frames/colour.dcm", DatasetKind::ColourRgb, 4},
        // The frames the pixel data holds, two slice distances apart.
        {"pydicom_claims/billions.dcm", DatasetKind::CrossSectionsNoRecord, 3, 4},
        // A step beyond int: the last index is cut to int's range instead of overflowing.
        {"pydicom_claims/far.dcm", DatasetKind::CrossSectionsNoRecord, 3, INT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        DatasetInfo info{};
        std::string report;
        AcqInfo acq{};
        RecInfo rec{};
        ASSERT_EQ(AnalyseDataset(root->file(c.file), &info, report, 1, &acq, &rec, nullptr, 4, 1),
                  1)
            << report;
        EXPECT_EQ(info.iType, c.kind) << report;
        EXPECT_EQ(info.iTotalSeq, c.totalSeq);
        if (c.lastFound != -1) {
            EXPECT_EQ(info.iLastFound, c.lastFound);
        }
        if (c.kind == DatasetKind::ShadowImages) {
            EXPECT_EQ(acq.rotationStep, 15.0f);
            EXPECT_EQ(report, "");
        }
    }
}

TEST(RecognitionRules, ColourInterfileIsColourWithoutCounting) {
    tq::test::TempDir dir;
    std::ofstream(dir.file("rgb.hdr"))
        << "[Data header]\r\n!Format Label=Korvane Interfile\r\n"
           "!name of data file=rgb.img\r\n!number of bytes per pixel=3\r\n"
           "!matrix size [1]=4\r\n!matrix size [2]=2\r\n";
    std::ofstream(dir.file("rgb.img")) << std::string(24, 'x');
    DatasetInfo info{};
    std::string report;
    ASSERT_EQ(
        AnalyseDataset(dir.file("rgb.hdr"), &info, report, 1, nullptr, nullptr, nullptr, 4, 1), 1);
    EXPECT_EQ(info.iType, DatasetKind::ColourRgb);
}

TEST(RecognitionRules, TwelveBitRawHeaderIsNotRead) {
    // A depth that is not whole bytes has no pixel layout the readers know: the header is
    // refused rather than read at a rounded depth.
    tq::test::TempDir dir;
    const std::string path = dir.file("stack.f4f");
    for (float bits : {16.0f, 12.0f}) {
        RawStackHeader header{};
        header.word[kRawImageCount] = 2;
        header.word[kRawWidth] = 4;
        header.word[kRawHeight] = 4;
        header.word[kRawBitsPerPixel] = bits;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(&header), sizeof header);
        const int whole = bits == 16.0f;
        RawStackHeader read{};
        int error = 0;
        EXPECT_EQ(ReadRawHeader(path, &read, nullptr, nullptr, nullptr, &error, nullptr), whole)
            << bits;
        EXPECT_EQ(error, whole ? 0 : -4);
        DatasetInfo info{};
        std::string report;
        EXPECT_EQ(AnalyseDataset(path, &info, report, 0, nullptr, nullptr, nullptr, 4, 1), whole)
            << bits;
        if (!whole) {
            EXPECT_NE(report.find("Failed to read file header"), std::string::npos) << report;
        }
    }
}

TEST(RecognitionRules, OldLogBesideCrossSectionsOnlyFillsWhatTheScanLogLeftEmpty) {
    // Both places where cross-sections look for an old log: beside a reconstruction text file
    // ("slice") and beside a "_rec" series ("scan_rec", whose old log drops the "_rec").
    for (const char* prefix : {"slice", "scan_rec"}) {
        SCOPED_TRACE(prefix);
        tq::test::TempDir dir;
        const std::string slice = WriteOwnSeries(dir, prefix, FixtureFormat::Bmp8, 3, false);
        const std::string stem = prefix == std::string("slice") ? "slice" : "scan";
        WriteFixtureScanLog(dir.file(std::string(prefix) + ".log"), 0.5f, 10, 8, 8, false);
        DatasetInfo info{};
        std::string report;
        AcqInfo acq{};
        RecInfo rec{};
        // No old log at all: a failed read of one must not clear the scan log's record.
        ASSERT_EQ(AnalyseDataset(slice, &info, report, 1, &acq, &rec, nullptr, 4, 1), 1);
        EXPECT_EQ(acq.rotationStep, 0.5f);
        // An old log with another pixel size beside the slices changes nothing either.
        std::ofstream(dir.file(stem + "_par.txt")) << "5.5     pixel size\r\n";
        ASSERT_EQ(AnalyseDataset(slice, &info, report, 1, &acq, &rec, nullptr, 4, 1), 1);
        EXPECT_EQ(acq.rotationStep, 0.5f);
        EXPECT_EQ(acq.imagePixelSize, 10.0f);
        // Without the scan log, the old log fills the record.
        std::filesystem::remove(dir.file(std::string(prefix) + ".log"));
        ASSERT_EQ(AnalyseDataset(slice, &info, report, 1, &acq, &rec, nullptr, 4, 1), 1);
        EXPECT_EQ(acq.imagePixelSize, 5.5f);
    }
}

TEST(RecognitionRules, RotationStepThatIsNotANumberLeavesTheProjectionsWithoutLog) {
    tq::test::TempDir dir;
    const std::string first = WriteOwnSeries(dir, "proj", FixtureFormat::Tif16, 12, true);
    WriteFixtureScanLog(dir.file("proj.log"), 15.0f, 10, 8, 8, false);
    std::string log = tq::test::ReadFileBytes(dir.file("proj.log"));
    const size_t step = log.find("Rotation Step (deg)=");
    ASSERT_NE(step, std::string::npos);
    log.replace(step, log.find('\n', step) - step, "Rotation Step (deg)=nan\r");
    std::ofstream(dir.file("proj.log"), std::ios::binary) << log;
    DatasetInfo info{};
    std::string report;
    AcqInfo acq{};
    ASSERT_EQ(AnalyseDataset(first, &info, report, 1, &acq, nullptr, nullptr, 4, 1), 1);
    EXPECT_EQ(info.iType, DatasetKind::ShadowImagesNoLog);
    EXPECT_NE(report.find("Invalid rotation step: nan"), std::string::npos) << report;
}

}  // namespace
