/*
 * Checks saving at original resolution: the size of the output box, the slice files themselves,
 * and the difference series computed from target and reference slices already on disk. Slices are
 * written with the program's writer and read back by independent Python libraries, so an error
 * shared by its own writer and reader can't hide. The difference tests first write both input
 * series and then run the pass over an index range, with a progress object that can also ask it to
 * stop. Summary texts are checked on outcomes filled in by hand.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "document/engine/slice_block_reader.h"
#include "formats/file_names.h"
#include "registration3d/engine/reg_save_names.h"
#include "registration3d/engine/reg_save_original.h"
#include "registration3d/engine/reg_save_slices.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"

using tq::test::RunPython;
using tq::test::TempDir;

namespace {

// Pixels are as wide as they are high and slices equally spaced, so 100 slices at 0.01 mm span 1
// mm. Tests that need an offset in z set zOrigin afterwards.
RegDatasetFrame Frame(int width, int height, float pixel) {
    RegDatasetFrame f;
    f.width = width;
    f.height = height;
    f.slices = 100;
    f.pixelX = f.pixelY = pixel;
    f.sliceSpacing = pixel;
    return f;
}

// Stops once `stopAt` positions were reported.
class CountingProgress : public BlockReadProgress {
public:
    // The default of -1 lets a pass run to its end. With 2, Stopped turns true once SetPos has
    // been called twice, so the stopping point depends on how often positions are reported and not
    // on time.
    explicit CountingProgress(int stopAt = -1) : stopAt_(stopAt) {}
    bool Stopped() override { return stopAt_ >= 0 && calls_ >= stopAt_; }
    void SetPos(int percent) override {
        ++calls_;
        last = percent;
    }
    int last = -1;

private:
    int stopAt_;
    int calls_ = 0;
};

// A w x h slice whose pixel (x, y) is base + x + 3y (bottom-up rows).
std::vector<uint16_t> Ramp(int w, int h, int base) {
    // Ramp(10, 6, 1000) runs from 1000 at (0, 0) to 1000 + 9 + 15 = 1024 at (9, 5). Columns and
    // rows have different steps, so a flipped or transposed slice doesn't compare equal.
    std::vector<uint16_t> v(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) v[size_t(y) * size_t(w) + size_t(x)] = uint16_t(base + x + 3 * y);
    return v;
}

}  // namespace

TEST(RegSaveOriginal, OutputBoxTakesTheReferenceOnlyWhenClearlyLarger) {
    struct Case {
        int refWidth;
        float refPixel;
        int width;
    };
    // Target 200 wide at 0.01 mm.
    const Case cases[] = {{203, 0.01f, 200}, {205, 0.01f, 208}, {195, 0.01f, 200},
                          {102, 0.02f, 200}, {103, 0.02f, 208}, {98, 0.02f, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refWidth);
        // The reference width is compared in target pixels: 102 at 0.02 mm counts as 204 and
        // leaves the target's 200, while 103 counts as 206 and wins. A width that wins is rounded
        // up to a multiple of 4, so both 205 and 206 become 208.
        const RegOutputBox box = OriginalOutputBox(Frame(200, 150, 0.01f), Frame(c.refWidth, 150, c.refPixel));
        EXPECT_EQ(box.width, c.width);
        EXPECT_EQ(box.width % 4, 0);
    }
    RegDatasetFrame t = Frame(200, 150, 0.01f), r = Frame(200, 157, 0.01f);
    t.zOrigin = 0.1f;  // slices 0.1 ... 1.1 mm
    r.zOrigin = -0.2f;  // -0.2 ... 0.8 mm
    // The height 157 wins over 150 and, unlike the width, isn't rounded. The depth covers both
    // volumes, from -0.2 to 1.1 mm, which is 1.3 mm or 130 slices of 0.01 mm.
    const RegOutputBox box = OriginalOutputBox(t, r);
    EXPECT_EQ(box.height, 157);
    EXPECT_EQ(box.depth, 130);
}

TEST(RegSaveOriginal, SlicesReadBackByDebianReaders) {
    TempDir dir;
    const int w = 10, h = 6;
    const std::vector<uint16_t> wide = Ramp(w, h, 1000);
    RegGreyRange range{-1000, 3000};
    ASSERT_TRUE(WriteRegSlice(dir.file("a0001.tif"), "tif", wide.data(), w, h, 12.5f, 12.5f, range));
    std::vector<uint8_t> bytes(size_t(w) * h);
    // The largest value is 59 * 4 = 236, so nothing wraps around in a byte.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 4);
    for (const char* ext : {"bmp", "png", "jpg"})
        ASSERT_TRUE(WriteRegSlice(dir.file(std::string("b0001.") + ext), ext, bytes.data(), w, h,
                                  12.5f, 12.5f, {}));
    // Image readers return the top row first while the buffers hold the bottom row first, so the
    // expected arrays are reversed with [::-1]. The TIFF resolution is a fraction in pixels per
    // inch or per centimetre, turned back into micrometres per pixel to compare with the 12.5
    // passed in. A jpg may be off by 2 grey levels because its compression loses detail; bmp and
    // png must match exactly.
    const std::string out = RunPython(
        "import sys, tifffile, numpy as np\n"
        "from PIL import Image\n"
        "d = sys.argv[1]\n"
        "with tifffile.TiffFile(d + '/a0001.tif') as t:\n"
        "    a = t.pages[0].asarray(); xr = t.pages[0].tags['XResolution'].value\n"
        "    unit = t.pages[0].tags['ResolutionUnit'].value\n"
        "    um = (25400 if unit == 2 else 10000) * xr[1] / xr[0]\n"
        "exp = np.array([[1000 + x + 3 * y for x in range(10)] for y in range(6)])[::-1]\n"
        "print(a.dtype, (a == exp).all(), round(um, 2))\n"
        "for e in ('bmp', 'png', 'jpg'):\n"
        "    b = np.asarray(Image.open(d + '/b0001.' + e).convert('L')).astype(int)\n"
        "    exp = (np.arange(60).reshape(6, 10) * 4)[::-1]\n"
        "    print(e, b.shape, int(abs(b - exp).max()) <= (2 if e == 'jpg' else 0))\n",
        {dir.path().string()});
    EXPECT_EQ(out, "uint16 True 12.5\nbmp (6, 10) True\npng (6, 10) True\njpg (6, 10) True\n");
}

TEST(RegSaveOriginal, DifferencePassOverSavedSeries) {
    TempDir dir;
    const int w = 8, h = 5;
    RegDifferenceJob job;
    job.targetSeries = dir.file("s__Tar");
    job.referenceSeries = dir.file("s__Ref");
    job.differenceSeries = dir.file("s__Diff");
    job.targetExt = job.referenceExt = job.differenceExt = "tif";
    // The range is narrower than what is on disk: target 8 and reference 2 lie outside it and must
    // play no part.
    job.first = 3;
    job.last = 7;
    job.originalRange = true;
    // Target 3..8, reference 2..7: indices 3 to 7 pair up; 5 has no reference.
    for (int i = 3; i <= 8; ++i) {
        // Target slice i is the reference ramp plus i, so the ramp cancels and the whole
        // difference slice has one value, 32768 + i. Slice 3 gives 32771, and a slice paired with
        // the wrong index would show at once.
        const auto t = Ramp(w, h, 1000 + i);
        ASSERT_TRUE(WriteRegSlice(RegSliceFileName(job.targetSeries, i, 4, "tif"), "tif", t.data(),
                                  w, h, 20, 20, {}));
    }
    for (int i = 2; i <= 7; ++i) {
        if (i == 5) continue;
        const auto r = Ramp(w, h, 1000);
        ASSERT_TRUE(WriteRegSlice(RegSliceFileName(job.referenceSeries, i, 4, "tif"), "tif",
                                  r.data(), w, h, 20, 20, {}));
    }
    int logs = 0;
    // Counts the calls, as the callback must come once for the whole run and not once per slice.
    // It holds a reference to the local counter, which outlives both runs.
    job.atFirstIndex = [&logs] { ++logs; };
    std::string errors;
    CountingProgress progress;
    const RegDifferenceResult result = RunRegDifference(job, progress, errors);
    EXPECT_EQ(logs, 1);
    // Indices 3, 4, 6 and 7 are written. The gap at 5 is passed over without an error text, and
    // the run goes on to the end.
    EXPECT_EQ(result.written, 4);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.lastFile, dir.file("s__Diff0007.tif"));
    EXPECT_EQ(errors, "");
    const std::string out = RunPython(
        "import sys, glob, os, tifffile, numpy as np\n"
        "for f in sorted(glob.glob(sys.argv[1] + '/s__Diff*.tif')):\n"
        "    a = tifffile.imread(f)\n"
        "    print(os.path.basename(f), np.unique(a).tolist())\n",
        {dir.path().string()});
    EXPECT_EQ(out,
              "s__Diff0003.tif [32771]\ns__Diff0004.tif [32772]\ns__Diff0006.tif [32774]\n"
              "s__Diff0007.tif [32775]\n");

    // Stop after the second index: the two written, the interruption noted.
    for (int i = 3; i <= 7; ++i) std::remove(RegSliceFileName(job.differenceSeries, i, 4, "tif").c_str());
    CountingProgress stopping(2);
    errors.clear();
    const RegDifferenceResult stopped = RunRegDifference(job, stopping, errors);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.written, 2);
    EXPECT_EQ(errors, "\nUser interruption. ");

    // Saving the reference is requested but its success flag isn't set, which must read as a
    // failure.
    RegOriginalOutcome o;
    o.saveTarget = o.targetOk = true;
    o.saveReference = true;
    o.difference = true;
    o.differenceFiles = 4;
    EXPECT_EQ(RegOriginalSummary(o), "Save target OK.Save reference failed.Difference image: 4 files saved.");
    // A stop replaces the whole summary, including the parts that had succeeded.
    o.stopped = true;
    EXPECT_EQ(RegOriginalSummary(o), "User cancel. ");
    EXPECT_EQ(RegDifferenceTitle(5), "Saving 5 difference images (read tar/ref images from disk): ");
}

// One side is 16-bit and the other 8-bit, so the wide one has to be brought down to 8 bits before
// subtracting.
TEST(RegSaveOriginal, SixteenBitSidesNarrowedForAnEightBitDifference) {
    TempDir dir;
    const int w = 4, h = 2;
    RegDifferenceJob job;
    job.targetSeries = dir.file("t__Tar");
    job.referenceSeries = dir.file("t__Ref");
    job.differenceSeries = dir.file("t__Diff");
    job.targetExt = "tif";
    job.referenceExt = "png";
    job.differenceExt = "png";
    job.first = job.last = 0;
    // The window maps 1000 to 3000 onto 0 to 255, so a pixel of 2000 becomes 1000 / 2000 * 255 =
    // 127.5, rounded to 128. The png reference is already 8-bit and gets no window.
    job.targetWindow[0] = 1000;
    job.targetWindow[1] = 3000;
    const std::vector<uint16_t> t(size_t(w) * h, 2000);  // 128 through the window
    const std::vector<uint8_t> r(size_t(w) * h, 100);
    ASSERT_TRUE(WriteRegSlice(job.targetSeries + "0000.tif", "tif", t.data(), w, h, 20, 20, {}));
    ASSERT_TRUE(WriteRegSlice(job.referenceSeries + "0000.png", "png", r.data(), w, h, 20, 20, {}));
    std::string errors;
    CountingProgress progress;
    EXPECT_EQ(RunRegDifference(job, progress, errors).written, 1);
    const std::string out = RunPython(
        "import sys, numpy as np\nfrom PIL import Image\n"
        "print(np.unique(np.asarray(Image.open(sys.argv[1]))).tolist())\n",
        {job.differenceSeries + "0000.png"});
    EXPECT_EQ(out, "[156]\n");  // 128 - 100 + 128
}
