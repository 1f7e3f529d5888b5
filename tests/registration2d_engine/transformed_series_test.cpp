/*
 * Runs WriteTransformedSeries on small image series written to a temporary folder and checks the
 * files it leaves there as well as the counts it returns. Both tests start from the same rotation
 * and shift setup, and the second one switches off the rotation and the Z shift. The first writes
 * 16-bit TIFF slices and lets scipy resample them independently, so geometry errors show up as
 * grey-level differences. The second feeds an 8-bit BMP series with one missing and one cut-off
 * slice, to pin down the failure count and the report text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/bmp_file.h"
#include "formats/tif_file.h"
#include "registration2d/engine/overlay_dialog_rules.h"
#include "registration2d/engine/transformed_series.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"

using tq::test::RunPython;
using tq::test::TempDir;

namespace {

// Width and height differ so that swapped axes cannot go unnoticed. The Python script below
// repeats 48 and 40 as literals, so change them together.
constexpr int kW = 48, kH = 40;

// Slice n of the primary: a smooth pattern that differs per slice (bottom-up rows).
std::vector<uint16_t> Slice(int n) {
    // The largest value, at n = 4, stays below 4000 + 37 * 47 + 11 * 39 + 13 = 6181 and so fits 16
    // bits. Neighbouring slices differ by 1000 at every pixel, so reading the wrong slice breaks
    // the tolerance of 1.
    std::vector<uint16_t> v(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            v[size_t(y) * kW + x] = uint16_t(1000 * n + 37 * x + 11 * y + (x * y) % 13);
    return v;
}

OverlaySetup Turned() {
    OverlaySetup s;
    s.primaryWidth = s.secondaryWidth = kW;
    s.primaryHeight = s.secondaryHeight = kH;
    s.primaryCentreX = s.secondaryCentreX = kW / 2;
    s.primaryCentreY = s.secondaryCentreY = kH / 2;
    // The shifts below count pixels and slices, not units of this size: the script adds 2.25
    // straight to x, and shiftZ = 1 moves by one slice.
    s.pixelSizeX = s.pixelSizeY = s.pixelSizeZ = 10;
    s.rotation = 7.5f;
    s.shiftX = 2.25f;
    s.shiftY = -1.5f;
    s.shiftZ = 1.0f;
    s.secondaryFirstIndex = 0;
    s.secondarySliceCount = 3;
    return s;
}

}  // namespace

TEST(TransformedSeries, EqualsThePrimaryResampledByScipy) {
    TempDir dir;
    int error = 0;
    // Outputs 0 to 2 are compared with slices 1 to 3, so slices 0 and 4 are neighbours on either
    // side.
    for (int n = 0; n <= 4; ++n) {
        const auto v = Slice(n);
        ASSERT_TRUE(WriteTif(dir.file("ct_000" + std::to_string(n) + ".tif").c_str(), v.data(), 2,
                             kW, kH, 10, 10, 0, nullptr, nullptr, nullptr, &error, nullptr, 0, 0, 0,
                             nullptr));
    }
    TransformedSeriesJob job;
    job.primaryPath = dir.file("ct_0000.tif");
    job.primaryBits = 16;
    job.setup = Turned();
    job.firstIndex = 0;
    job.count = 3;
    const TransformedSeriesResult result = WriteTransformedSeries(job);
    EXPECT_EQ(result.written, 3);
    EXPECT_EQ(result.failed, 0);
    // Output i is primary slice i + 1 turned about the centre and shifted; scipy samples the
    // same source positions (bottom-up rows, as the buffers hold them) with order 1.
    const std::string out = RunPython(
        "import sys, math, numpy as np, tifffile\n"
        "from scipy.ndimage import map_coordinates\n"
        "d = sys.argv[1]; W, H = 48, 40\n"
        "t = math.radians(7.5); w = math.cos(t); v = math.sin(t)\n"
        "j, i = np.meshgrid(np.arange(W), np.arange(H))\n"
        "x = 24 + 2.25 - 24 * w + 20 * v + j * w - i * v\n"
        "y = 20 - 1.5 - 24 * v - 20 * w + j * v + i * w\n"
        "worst = 0\n"
        "for k in range(3):\n"
        "    src = tifffile.imread(f'{d}/ct_{k + 1:04d}.tif')[::-1].astype(float)\n"
        "    got = tifffile.imread(f'{d}/ct_TransFormed_{k:04d}.tif')[::-1].astype(float)\n"
        "    exp = map_coordinates(src, [y, x], order=1)\n"
        "    inner = (x >= 1) & (x < W - 2) & (y >= 1) & (y < H - 2)\n"
        "    worst = max(worst, np.abs(got - exp)[inner].max())\n"
        "    print(k, int(inner.sum()) > 1000, bool((got[~((x >= 0) & (x < W) & (y >= 0) & (y < H))] == 0).all()))\n"
        "print(worst <= 1.0)\n",
        {dir.path().string()});
    // As a check of the formula, output pixel (24, 20), the centre, samples the source at (26.25,
    // 18.5). The script leaves out a border where edge handling may differ, allows one grey level
    // for rounding, and wants exactly 0 where the source position lies outside the image.
    EXPECT_EQ(out, "0 True True\n1 True True\n2 True True\nTrue\n");
}

TEST(TransformedSeries, UnreadableSlicesAreCountedAndEightBitBmpKept) {
    TempDir dir;
    std::vector<uint8_t> v(size_t(kW) * kH, 77);
    int error = 0;
    // Slices 0 and 2 exist; slice 1 is missing and slice 3 is truncated.
    for (int n : {0, 2, 3})
        ASSERT_TRUE(SaveBmp(dir.file("p_000" + std::to_string(n) + ".bmp").c_str(), v.data(), kW,
                            kH, 10, 10, 256, nullptr, nullptr, &error, 0, 0, 1, 1, 0));
    // The slice is saved whole and then cut to 200 bytes, so it exists and opens but cannot supply
    // its 48 * 40 = 1920 pixels.
    tq::test::WriteFileBytes(dir.file("p_0003.bmp"),
                             tq::test::ReadFileBytes(dir.file("p_0003.bmp")).substr(0, 200));
    TransformedSeriesJob job;
    job.primaryPath = dir.file("p_0000.bmp");
    job.primaryBits = 8;
    job.setup = Turned();
    job.setup.shiftZ = 0;
    job.setup.rotation = 0;
    job.count = 4;
    const TransformedSeriesResult result = WriteTransformedSeries(job);
    // With shiftZ at 0, output n depends on slice n, so two bad slices cost two outputs. Slice 2
    // is still written after slice 1 has failed, and keeps its own number.
    EXPECT_EQ(result.written, 2);
    EXPECT_EQ(result.failed, 2);
    EXPECT_EQ(TransformedSeriesReport(result, 4, dir.file("p_TransFormed_0000.bmp")),
              "2 of 4 transformed slices were written to " + dir.path().string() +
                  "/\n2 slices could not be read or written.");
    const std::string out = RunPython(
        "import sys, numpy as np\nfrom PIL import Image\n"
        "a = np.asarray(Image.open(sys.argv[1]).convert('L'))\n"
        "print(a.shape, int(a[10, 10]))\n",
        {dir.file("p_TransFormed_0002.bmp")});
    EXPECT_EQ(out, "(40, 48) 77\n");
}
