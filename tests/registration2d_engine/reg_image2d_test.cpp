// The registration pair's records: pixel sizes from densities, the grid, the histogram.
#include <gtest/gtest.h>

#include <cstring>

#include "registration2d/engine/RegImage2D.h"

namespace {

RegImage2D Image(int w, int h, float pixelMm, int bits = 8) {
    RegImage2D image;
    // Shape must come before any samples are filled in: it makes room for them, and the 16-bit
    // case below copies straight into that buffer.
    image.Shape(w, h, bits);
    image.pixelSizeX = image.pixelSizeY = pixelMm;
    return image;
}

}  // namespace

// The density is in pixels per metre and the result in millimetres, 1000 / density: 100000 gives
// 0.01. A density below 1 counts as absent, so 0.5 gives the fallback and not 2000 mm.
TEST(RegImage2D, PixelSizeFromDensity) {
    EXPECT_FLOAT_EQ(PixelSizeFromDensity(100000), 0.01f);  // 10 µm
    EXPECT_FLOAT_EQ(PixelSizeFromDensity(1), 1000.0f);
    EXPECT_FLOAT_EQ(PixelSizeFromDensity(0.5), 0.001f);  // no density: 1 µm
    EXPECT_FLOAT_EQ(PixelSizeFromDensity(0), 0.001f);
}

// The grid takes the pixel size of the chosen image and, in each direction, the larger of the two
// extents counted in those pixels. Sizes 60 x 50 and 64 x 40 with equal pixels give 64 x 50.
// Halves go up: 3 x 0.015 / 0.01 = 4.5 becomes 5. In the first row the target covers only 50 x 40
// grid pixels, so the reference's 100 x 80 stands.
TEST(RegImage2D, GridTable) {
    struct Case {
        const char* what;
        int tw, th;
        float tp;
        int rw, rh;
        float rp;
        bool useTarget;
        int gw, gh;
        float gp;
        bool resample;
    } cases[] = {
        {"same size, smaller target pixels", 100, 80, 0.005f, 100, 80, 0.010f, false, 100, 80,
         0.010f, false},
        {"same size, larger target pixels", 100, 80, 0.020f, 100, 80, 0.010f, false, 200, 160,
         0.010f, true},
        {"target resolution", 100, 80, 0.005f, 100, 80, 0.010f, true, 200, 160, 0.005f, true},
        {"equal pixels", 64, 64, 0.01f, 64, 64, 0.01f, false, 64, 64, 0.01f, false},
        {"other sizes, equal pixels", 60, 50, 0.01f, 64, 40, 0.01f, false, 64, 50, 0.01f, true},
        {"rounding up from .5", 3, 3, 0.015f, 4, 4, 0.01f, false, 5, 5, 0.01f, true},
    };
    for (const Case& c : cases) {
        const RegImage2D t = Image(c.tw, c.th, c.tp), r = Image(c.rw, c.rh, c.rp);
        const RegGrid2D g = MakeRegGrid(t, r, c.useTarget);
        EXPECT_EQ(g.width, c.gw) << c.what;
        EXPECT_EQ(g.height, c.gh) << c.what;
        EXPECT_FLOAT_EQ(g.pixelSizeX, c.gp) << c.what;
        EXPECT_FLOAT_EQ(g.centreX, c.gw * 0.5f) << c.what;
        EXPECT_FLOAT_EQ(g.centreY, c.gh * 0.5f) << c.what;
        EXPECT_EQ(NeedsResampling(t, r, g), c.resample) << c.what;
    }
}

TEST(RegImage2D, LoadedDefaultsAndHistogram) {
    // 8-bit: grey palette, first byte counted.
    RegImage2D grey = Image(3, 2, 0.01f);
    grey.samples = {0, 0, 7, 255, 7, 7};
    grey.SetLoadedDefaults();
    ASSERT_EQ(grey.palette.size(), 256u);
    // Each palette entry is the grey of its own index, so a sample's value is also its brightness.
    EXPECT_EQ(grey.palette[18].rgbRed, 18);
    EXPECT_EQ(grey.palette[18].rgbGreen, 18);
    EXPECT_EQ(grey.palette[18].rgbReserved, 0);
    EXPECT_EQ(grey.windowHigh, 255);
    EXPECT_EQ(grey.weight, 100);
    EXPECT_EQ(grey.histogram[0], 2);
    EXPECT_EQ(grey.histogram[7], 3);
    EXPECT_EQ(grey.histogram[255], 1);

    // 24-bit: no palette, each pixel once by its first byte.
    RegImage2D colour = Image(2, 1, 0.01f, 24);
    EXPECT_TRUE(colour.palette.empty());
    // Two pixels of three bytes make 6: rows are packed, without the padding to four bytes that a
    // BMP row has.
    EXPECT_EQ(colour.rowBytes, 6);
    // Only the first byte of each three is counted. Both pixels begin with 9, so bin 9 holds 2 and
    // the 200s and 100s leave no trace.
    colour.samples = {9, 200, 200, 9, 100, 100};
    colour.SetLoadedDefaults();
    EXPECT_EQ(colour.histogram[9], 2);
    EXPECT_EQ(colour.histogram[200], 0);
    EXPECT_EQ(colour.windowHigh, 255);

    // 16-bit: high bytes, window 0..65535.
    RegImage2D deep = Image(2, 1, 0.01f, 16);
    const uint16_t values[2] = {0x1234, 0xFF01};
    // samples is a buffer of bytes, so the two 16-bit values are copied in as 4 bytes. 0x1234 is
    // then counted in bin 0x12 and 0xFF01 in bin 0xFF.
    std::memcpy(deep.samples.data(), values, 4);
    deep.SetLoadedDefaults();
    EXPECT_TRUE(deep.palette.empty());
    EXPECT_EQ(deep.histogram[0x12], 1);
    EXPECT_EQ(deep.histogram[0xFF], 1);
    EXPECT_EQ(deep.windowHigh, 65535);
}
