#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "display/engine/ImageWindowModel.h"

namespace {

// A window prepared as the navigation code prepares one: a w x h bitmap and its source image.
void Prepare(ImageWindowModel& win, int w, int h, int bitCount, int sourceType) {
    win.Reset(false, false);
    win.dib.Create({w, h}, bitCount, 0, 0, 255, -1, -1, 50, 0, nullptr);
    win.bExtended = 1;
    win.bRgb = bitCount == 24;
    win.CreateDisplayImage(sourceType);
}

uint8_t Shown(const ImageWindowModel& win, int x, int y) {
    return win.dib.GetBits()[static_cast<size_t>(y) * win.dib.GetBytesPerLine() + x];
}

// The display byte of a 16-bit value, written out as the window's definition gives it.
int Expected(int v, int lo, int hi, int gamma) {
    const bool linear = gamma == 50 || gamma < 1 || gamma > 99;
    if (linear && lo == 0 && hi == 65535) return v >> 8;
    if (v >= hi) return 255;
    if (v <= lo) return 0;
    if (linear)
        return static_cast<int>(static_cast<float>(v - lo) *
                                (255.0f / static_cast<float>(hi - lo)));
    const float e = -0.69314718f / std::log(static_cast<float>(gamma) / 100.0f);
    const float r = 1.0f / static_cast<float>(hi - lo);
    return static_cast<int>(std::pow(static_cast<float>(v - lo) * r, e) * 255.0f + 0.5f);
}

TEST(SliceDisplay, WorkedValues) {
    struct Case {
        uint16_t lo, hi;
        uint8_t gamma;
        uint16_t v;
        int shown;
    };
    const Case cases[] = {
        {0, 65535, 50, 0x12FF, 0x12}, {1000, 2000, 50, 1000, 0},   {1000, 2000, 50, 999, 0},
        {1000, 2000, 50, 2000, 255},  {1000, 2000, 50, 1500, 127}, {1000, 2000, 70, 1500, 66},
        {1000, 2000, 70, 1750, 146},  {1000, 2000, 30, 1500, 171}, {1000, 2000, 30, 1250, 115}};
    ImageWindowModel win;
    for (const Case& c : cases) {
        Prepare(win, 4, 1, 8, 2);
        const uint16_t row[4] = {c.v, c.v, c.v, c.v};
        ASSERT_EQ(win.SetSliceData(row, 4, 1, 1, 2, c.lo, c.hi, 0, c.gamma), 1);
        EXPECT_EQ(Shown(win, 3, 0), c.shown)
            << c.lo << "-" << c.hi << " gamma " << int{c.gamma} << " v " << c.v;
    }
    EXPECT_EQ(win.wWindowLow, 1000);
    EXPECT_EQ(win.bGammaPercent, 30);
}

TEST(SliceDisplay, EverySixteenBitValueFollowsTheDefinition) {
    std::vector<uint16_t> all(65536);
    for (int v = 0; v < 65536; ++v) all[v] = static_cast<uint16_t>(v);
    struct Window {
        uint16_t lo, hi;
        uint8_t gamma;
    };
    // Equal or reversed ends fall to 0 or 255 by the comparisons; gammas outside 1..99 are linear.
    const Window windows[] = {{0, 65535, 50},   {1000, 2000, 50}, {100, 60000, 70},
                              {7, 40000, 25},   {5000, 5001, 90}, {300, 300, 50},
                              {2000, 1000, 30}, {0, 65535, 0},    {10, 1000, 100}};
    ImageWindowModel win;
    Prepare(win, 256, 256, 8, 2);
    auto check = [&win](const Window& w) {
        for (int v = 0; v < 65536; ++v)
            ASSERT_EQ(Shown(win, v % 256, v / 256), Expected(v, w.lo, w.hi, w.gamma))
                << w.lo << "-" << w.hi << " gamma " << int{w.gamma} << " v " << v;
    };
    // Through a new slice, and through a new window over the slice already held.
    for (const Window& w : windows) {
        ASSERT_EQ(win.SetSliceData(all.data(), 256, 256, 256, 2, w.lo, w.hi, 0, w.gamma), 1);
        check(w);
        ASSERT_EQ(win.SetSliceData(all.data(), 256, 256, 256, 2, 0, 65535, 0, 50), 1);
        ASSERT_EQ(win.SetDisplayWindow(w.lo, w.hi, w.gamma, 0), 1);
        check(w);
    }
}

TEST(SliceDisplay, EightBitGreyIgnoresTheWindowColourIsStretched) {
    ImageWindowModel win;
    Prepare(win, 3, 2, 8, 1);
    const uint8_t grey[6] = {0, 60, 255, 1, 2, 3};
    ASSERT_EQ(win.SetSliceData(grey, 3, 2, 2, 1, 50, 200, 0, 50), 1);
    EXPECT_EQ(Shown(win, 1, 0), 60);
    EXPECT_EQ(win.pImg8->rows[1][2], 3);

    Prepare(win, 2, 1, 24, 1);
    const uint8_t colour[6] = {0, 50, 125, 126, 200, 255};
    ASSERT_EQ(win.SetSliceData(colour, 6, 1, 1, 1, 0, 255, 0, 50), 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Shown(win, i, 0), colour[i]);
    ASSERT_EQ(win.SetDisplayWindow(50, 200, 50, 0), 1);
    const int stretched[6] = {0, 0, 128, 129, 255, 255};  // (v - 50) * 1.7 rounded
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Shown(win, i, 0), stretched[i]) << i;
}

TEST(SliceDisplay, TransposedSlicesEqualADirectTranspose) {
    // The sagittal window shows the slice with rows and columns swapped.
    struct Kind {
        int bitCount, type, samples, w, h;  // bitmap size w x h; the slice has w rows of h pixels
    };
    // Padded rows and partial tiles, and a slice that fills the picture in whole tiles.
    for (const Kind k : {Kind{8, 1, 1, 37, 45}, Kind{24, 1, 3, 37, 45}, Kind{8, 2, 1, 37, 45},
                         Kind{8, 2, 1, 96, 40}}) {
        const int w = k.w, h = k.h;
        ImageWindowModel win;
        Prepare(win, w, h, k.bitCount, k.type);
        std::vector<uint16_t> slice16(static_cast<size_t>(w) * h);
        std::vector<uint8_t> slice8(static_cast<size_t>(w) * h * k.samples);
        for (size_t i = 0; i < slice16.size(); ++i) slice16[i] = static_cast<uint16_t>(i * 40503u);
        for (size_t i = 0; i < slice8.size(); ++i) slice8[i] = static_cast<uint8_t>(i * 7 + 3);
        const void* data = k.type == 2 ? static_cast<const void*>(slice16.data()) : slice8.data();
        ASSERT_EQ(win.SetSliceData(data, h, w * k.samples, w, k.type, 0, 65535, 1, 50), 1);
        for (int j = 0; j < h; ++j)
            for (int col = 0; col < w; ++col)
                for (int s = 0; s < k.samples; ++s) {
                    const size_t from = (static_cast<size_t>(col) * h + j) * k.samples + s;
                    const int expected = k.type == 2 ? slice16[from] >> 8 : slice8[from];
                    ASSERT_EQ(Shown(win, col * k.samples + s, j), expected)
                        << k.bitCount << " " << k.type;
                }
    }
}

// Pictures large enough to be copied in bands on the pool, with padded rows: every row of the
// picture and of the source image is the slice's (or blank beyond it), however dirty before.
TEST(SliceDisplay, LargeEightBitSlicesReachThePictureAndTheSourceImageWhole) {
    constexpr int w = 601, h = 530;  // 604 bytes a picture row
    const struct { int transpose, sliceRows; } cases[] = {{0, h}, {0, 300}, {1, h}};
    for (const auto [transpose, sliceRows] : cases) {
        SCOPED_TRACE(::testing::Message() << transpose << " " << sliceRows);
        ImageWindowModel win;
        Prepare(win, w, h, 8, 1);
        const size_t rowBytes = win.dib.GetBytesPerLine();
        std::memset(win.dib.GetBits(), 0xEE, rowBytes * h);
        for (int r = 0; r < h; ++r) std::memset(win.pImg8->rows[r], 0xEE, w);
        // Straight: sliceRows rows of w pixels; transposed: w rows of h pixels, shown as
        // columns (sliceRows is then the picture's own height).
        std::vector<uint8_t> slice(size_t(w) * h);
        for (size_t i = 0; i < slice.size(); ++i) slice[i] = static_cast<uint8_t>(i * 7 + 3);
        const int rows = transpose ? h : sliceRows;
        if (transpose)
            ASSERT_EQ(win.SetSliceData(slice.data(), h, w, w, 1, 0, 255, 1, 50), 1);
        else
            ASSERT_EQ(win.SetSliceData(slice.data(), w, h, sliceRows, 1, 0, 255, 0, 50), 1);
        for (int y = 0; y < h; ++y) {
            for (size_t x = 0; x < rowBytes; ++x) {
                const size_t from = transpose ? x * h + size_t(y) : size_t(y) * w + x;
                const int expected = y < rows && x < size_t(w) ? slice[from] : 0;
                ASSERT_EQ(Shown(win, int(x), y), expected) << x << "," << y;
                if (x < size_t(w)) ASSERT_EQ(win.pImg8->rows[y][x], expected) << x << "," << y;
            }
        }
    }
}

TEST(SliceDisplay, RefusalsLeaveThePictureAsItWas) {
    ImageWindowModel win;
    Prepare(win, 4, 3, 8, 1);  // an 8-bit window: no 16-bit source image
    const uint8_t first[12] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_EQ(win.SetSliceData(first, 4, 3, 3, 1, 0, 255, 0, 50), 1);
    const std::vector<uint8_t> before(win.dib.GetBits(),
                                      win.dib.GetBits() + win.dib.GetImageSize());
    const uint16_t wide[12] = {};
    struct Case {
        const char* what;
        int rowLength, check, rows, type, transpose;
    };
    const Case cases[] = {{"16-bit slice without a 16-bit source", 4, 3, 3, 2, 0},
                          {"row longer than the bitmap's", 5, 3, 3, 1, 0},
                          {"height that does not match", 4, 2, 3, 1, 0},
                          {"transposed row length other than the height", 4, 4, 4, 1, 1},
                          {"unknown type", 4, 3, 3, 7, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(
            win.SetSliceData(wide, c.rowLength, c.check, c.rows, c.type, 0, 255, c.transpose, 50),
            0)
            << c.what;
        EXPECT_EQ(std::memcmp(before.data(), win.dib.GetBits(), before.size()), 0) << c.what;
    }
    EXPECT_EQ(win.SetSliceData(nullptr, 4, 3, 3, 1, 0, 255, 0, 50), 0);
}

TEST(SliceDisplay, MoreRowsThanThePictureAreCutAtItsEdge) {
    ImageWindowModel win;
    Prepare(win, 4, 2, 8, 2);
    std::vector<uint16_t> rows(4 * 50, 0xFF00);
    ASSERT_EQ(win.SetSliceData(rows.data(), 4, 2, 50, 2, 0, 65535, 0, 50), 1);
    EXPECT_EQ(Shown(win, 3, 1), 0xFF);
    ASSERT_EQ(win.SetSliceData(rows.data(), 2, 4, 50, 2, 0, 65535, 1, 50), 1);
    EXPECT_EQ(Shown(win, 3, 1), 0xFF);
    // A shorter slice leaves the rest blank, in the picture and in the source image.
    ASSERT_EQ(win.SetSliceData(rows.data(), 4, 2, 1, 2, 0, 65535, 0, 50), 1);
    EXPECT_EQ(Shown(win, 3, 0), 0xFF);
    EXPECT_EQ(Shown(win, 3, 1), 0);
    EXPECT_EQ(win.pImg16->rows[1][3], 0);
    ASSERT_EQ(win.SetSliceData(rows.data(), 3, 2, 50, 2, 0, 65535, 0, 50), 1);
    EXPECT_EQ(Shown(win, 3, 1), 0);
}

TEST(SliceDisplay, PreviewTurnsOnlyBeyondAThousandthOfADegree) {
    ImageWindowModel win;
    Prepare(win, 16, 16, 8, 2);
    std::vector<uint16_t> slice(16 * 16, 0);
    for (int x = 0; x < 16; ++x) slice[8 * 16 + x] = 0xFFFF;  // one bright row
    ASSERT_EQ(win.SetSliceData(slice.data(), 16, 16, 16, 2, 0, 65535, 0, 50), 1);
    const std::vector<uint8_t> straight(win.dib.GetBits(),
                                        win.dib.GetBits() + win.dib.GetImageSize());
    ASSERT_EQ(win.SetDisplayWindow(0, 65535, 50, 0.0005f), 1);
    EXPECT_EQ(std::memcmp(straight.data(), win.dib.GetBits(), straight.size()), 0);
    ASSERT_EQ(win.SetDisplayWindow(0, 65535, 50, 30.0f), 1);
    EXPECT_NE(std::memcmp(straight.data(), win.dib.GetBits(), straight.size()), 0);
    EXPECT_EQ(Shown(win, 0, 8), 0);  // the row's turned ends leave its first pixel
}

TEST(SliceDisplay, FilterKeepsRowPaddingOutOfTheRightColumn) {
    // A width of 5 leaves 3 padding bytes a row; they must not darken the last column.
    ImageWindowModel win;
    Prepare(win, 5, 4, 8, 1);
    const std::vector<uint8_t> slice(5 * 4, 200);
    ASSERT_EQ(win.SetSliceData(slice.data(), 5, 4, 4, 1, 0, 255, 0, 50), 1);
    win.iFilterType = 0;
    win.iFilterSize = 1;
    ASSERT_TRUE(win.ApplyDisplayFilter());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(Shown(win, x, y), 200) << x << "," << y;
    EXPECT_EQ(Shown(win, 5, 0), 0);  // padding stays padding

    win.bRgb = 1;
    EXPECT_FALSE(win.ApplyDisplayFilter());
}

}  // namespace
