/*
 * Checks CDib as a store of pixels and as a picture to paint. Most tests build a small bitmap with
 * Make, write bytes straight into GetBits and compare what Draw leaves in a QImage, often by way
 * of DrawInto. Two conventions run through the expected values: stored rows count from the bottom
 * while image rows count from the top, and stored colours are blue first. In the grey scheme a
 * value is shown slightly darker than stored, 200 as 199 and 255 as 254, so the expected numbers
 * are not the written ones.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <memory>

#include "display/engine/CDib.h"

namespace {

// The colour window spans 0 to 255. The result of Create is not checked: for a size that cannot be
// held the pointer is still valid, but the object is empty and GetHeader returns null.
std::unique_ptr<CDib> Make(int width, int height, int bits, ColorScheme scheme = 0) {
    auto dib = std::make_unique<CDib>();
    dib->Create({width, height}, bits, scheme, 0, 255, -1, -1, 50, 0, nullptr);
    return dib;
}

TEST(Dib, CreateLaysOutABottomUpDibWithPaddedRows) {
    struct Case {
        int width, bits;
        uint32_t stride;
        int colors;
    };
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 15 bytes and take 16, 9
    // pixels of 4 bits are 4.5 bytes and take 8. Depths up to 8 bits have 2 to the power of bits
    // colours, deeper ones none.
    const Case cases[] = {{5, 8, 8, 256}, {5, 24, 16, 0}, {3, 1, 4, 2},
                          {9, 4, 8, 16},  {3, 16, 8, 0},  {3, 32, 12, 0}};
    for (const Case& c : cases) {
        auto dib = Make(c.width, 3, c.bits);
        const BITMAPINFOHEADER* h = dib->GetHeader();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->biSize, 40u);
        EXPECT_EQ(h->biHeight, 3);
        EXPECT_EQ(h->biPlanes, 1);
        EXPECT_EQ(h->biSizeImage, 0u);
        EXPECT_EQ(h->biClrUsed, uint32_t(c.colors));
        EXPECT_EQ(dib->GetBytesPerLine(), c.stride) << c.bits;
        EXPECT_EQ(dib->GetImageSize(), c.stride * 3);
        EXPECT_EQ(dib->GetPaletteSize(), c.colors);
        EXPECT_EQ(dib->GetDimensions(false).cx, c.width);
        EXPECT_EQ(dib->GetDimensions(true).cx, int(c.stride));
    }
}

TEST(Dib, EmptyForSizesItCannotHold) {
    // The last size needs 40,000,000,000 bytes. Cut to 32 bits that would be 1,345,294,336, a size
    // that looks possible, so the check has to be made before the product is narrowed.
    for (SIZE size : {SIZE{0, 5}, SIZE{5, -1}, SIZE{100000, 100000}}) {
        auto dib = Make(size.cx, size.cy, 32);
        EXPECT_EQ(dib->GetHeader(), nullptr);
        EXPECT_EQ(dib->GetImageSize(), 0u);
        EXPECT_EQ(dib->GetDimensions(false).cx, 0);
        EXPECT_EQ(dib->GetBytesPerLine(), 0u);
    }
}

TEST(Dib, FreeKeepsWindowGammaAndCustomColour) {
    CDib dib;
    const uint8_t custom[4] = {1, 2, 3, 0};
    // Each setting gets a value other than its cleared state, so the checks can tell what Free
    // resets from what it keeps. The 25 reads back as gamma 2.0.
    dib.Create({4, 4}, 8, 18, 20, 40, -1, -1, 25, 1, custom);
    dib.SetForceGrey(1);
    dib.Free();
    EXPECT_EQ(dib.GetHeader(), nullptr);
    EXPECT_EQ(dib.GetScheme(), 0);
    EXPECT_EQ(dib.GetLinear(), 0);
    EXPECT_EQ(dib.GetContrastHigh(), 0);
    EXPECT_EQ(dib.GetWindowLow(), 20);
    EXPECT_EQ(dib.GetWindowHigh(), 40);
    EXPECT_FLOAT_EQ(dib.GetGamma(), 2.0f);
    EXPECT_EQ(dib.GetForceGrey(), 1);
    EXPECT_EQ(dib.GetCustomColor()[2], 3);
}

TEST(Dib, SetResolutionRoundsPixelsPerMetre) {
    auto dib = Make(2, 2, 8);
    // The arguments are millimetres per pixel: 1000 / 0.005 is 200000 pixels per metre, and 1000 /
    // 0.003 rounds to 333333. Zero or a negative size leaves that axis as it was, and a result too
    // large for the field stops at INT32_MAX.
    dib->SetResolution(0.005f, 0.003f);
    EXPECT_EQ(dib->GetHeader()->biXPelsPerMeter, 200000);
    EXPECT_EQ(dib->GetHeader()->biYPelsPerMeter, 333333);
    dib->SetResolution(0, -1);
    EXPECT_EQ(dib->GetHeader()->biXPelsPerMeter, 200000);
    dib->SetResolution(1e-12f, 0);
    EXPECT_EQ(dib->GetHeader()->biXPelsPerMeter, INT32_MAX);
}

TEST(Dib, CopyBitsRgbTurnsRowsIntoRedGreenBlue) {
    auto grey = Make(5, 2, 8, 12);
    grey->GetBits()[0] = 128;
    grey->GetBits()[8 + 4] = 255;
    SIZE size{};
    auto rgb = grey->CopyBitsRgb(&size);
    ASSERT_TRUE(rgb);
    // The copy is as wide as the padded 8-bit row, 8 for 5 pixels, so pixel 4 of row 1 starts at
    // (8 + 4) * 3. The 24-bit copy below has the same width.
    EXPECT_EQ(size.cx, 8);  // the padded row
    EXPECT_EQ(size.cy, 2);
    EXPECT_EQ(rgb[0], 255);  // black body at 128: red 255, green 126, blue 0
    EXPECT_EQ(rgb[1], 126);
    EXPECT_EQ(rgb[2], 0);
    EXPECT_EQ(rgb[(8 + 4) * 3 + 2], 252);

    auto colour = Make(5, 2, 24);
    uint8_t* row1 = colour->GetBits() + colour->GetBytesPerLine();
    row1[12] = 1, row1[13] = 2, row1[14] = 3;  // blue, green, red of pixel 4
    rgb = colour->CopyBitsRgb(&size);
    ASSERT_TRUE(rgb);
    EXPECT_EQ(size.cx, 8);
    EXPECT_EQ(rgb[(8 + 4) * 3 + 0], 3);
    EXPECT_EQ(rgb[(8 + 4) * 3 + 2], 1);
    EXPECT_EQ(rgb[(8 + 5) * 3], 0);  // beyond the width: black

    auto wide = Make(5, 2, 32);
    // 32-bit pixels are not converted, yet the size is still filled in, so callers have to test
    // the returned pointer and not the size.
    EXPECT_FALSE(wide->CopyBitsRgb(&size));
    EXPECT_EQ(size.cx, 5);
    EXPECT_FALSE(CDib().CopyBitsRgb(&size));
}

// Draws a bitmap into a white RGB32 image and returns it.
QImage DrawInto(const CDib& dib, int width, int height, POINT src = {0, 0}, SIZE srcSize = {0, 0}) {
    QImage target(width, height, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    // A source size of 0 x 0 stands for the whole bitmap.
    EXPECT_EQ(dib.Draw(painter, {0, 0}, {width, height}, src, srcSize), 1);
    painter.end();
    return target;
}

TEST(DibDraw, IndexedBitmapShowsItsSchemeUprightAndScaled) {
    // 3 x 2 pixels; the first stored row is the bottom row of the picture.
    auto dib = Make(3, 2, 8, 12);
    uint8_t* bits = dib->GetBits();
    const uint8_t bottom[3] = {0, 128, 255};
    const uint8_t top[3] = {255, 0, 128};
    std::memcpy(bits, bottom, 3);
    std::memcpy(bits + dib->GetBytesPerLine(), top, 3);

    const QImage out = DrawInto(*dib, 6, 4);  // every pixel doubled
    const QRgb black = qRgb(0, 0, 0), mid = qRgb(255, 126, 0), hot = qRgb(255, 255, 252);
    const QRgb expected[2][3] = {{hot, black, mid}, {black, mid, hot}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(out.pixel(x, y), expected[y / 2][x / 2]) << x << "," << y;

    // Changing the scheme changes what is drawn, not the pixels.
    dib->SetColorTable(0, 255, 1, 50, nullptr);
    // Pixel (0, 1) is the bottom left one, stored as 0. It was black under the first scheme and is
    // white under this one.
    EXPECT_EQ(DrawInto(*dib, 3, 2).pixel(0, 1), qRgb(255, 255, 255));
    EXPECT_EQ(dib->GetBits()[0], 0);
}

TEST(DibDraw, SourceRectangleCountsRowsFromTheBottom) {
    auto dib = Make(2, 3, 8, 0);
    for (int r = 0; r < 3; ++r)
        std::memset(dib->GetBits() + r * dib->GetBytesPerLine(), 100 * r, 2);
    // Source rows 1 and 2 from the bottom: the top two rows of the picture.
    const QImage out = DrawInto(*dib, 2, 2, {0, 1}, {2, 2});
    EXPECT_EQ(qRed(out.pixel(0, 0)), 199);  // stored row 2 (value 200) is the top
    EXPECT_EQ(qRed(out.pixel(0, 1)), 99);
}

TEST(DibDraw, DirectColourDepthsKeepTheirBytes) {
    auto colour = Make(2, 1, 24);
    uint8_t* p = colour->GetBits();
    p[0] = 10, p[1] = 20, p[2] = 30, p[3] = 200, p[4] = 100, p[5] = 0;
    QImage out = DrawInto(*colour, 2, 1);
    EXPECT_EQ(out.pixel(0, 0), qRgb(30, 20, 10));
    EXPECT_EQ(out.pixel(1, 0), qRgb(0, 100, 200));

    auto wide = Make(1, 1, 32);
    wide->GetBits()[0] = 1, wide->GetBits()[1] = 2, wide->GetBits()[2] = 3;
    EXPECT_EQ(DrawInto(*wide, 1, 1).pixel(0, 0), qRgb(3, 2, 1));

    auto high = Make(2, 1, 16);  // 5-5-5 with the top bit unused
    // Red is in bits 10 to 14 and blue in bits 0 to 4. The full 5-bit value 31 has to widen to
    // 255, not to 248.
    const uint16_t fives[2] = {0x7C00, 0x001F};
    std::memcpy(high->GetBits(), fives, sizeof fives);
    out = DrawInto(*high, 2, 1);
    EXPECT_EQ(out.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(1, 0), qRgb(0, 0, 255));

    auto mono = Make(9, 1, 1);
    // The highest bit is the leftmost pixel. Nine pixels are used so that the last one falls into
    // a second byte.
    mono->GetBits()[0] = 0x80;  // leftmost pixel set
    mono->GetBits()[1] = 0x80;  // pixel 8 set
    out = DrawInto(*mono, 9, 1);
    EXPECT_EQ(out.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_EQ(out.pixel(8, 0), qRgb(255, 255, 255));

    auto nibbles = Make(2, 1, 4);
    // The high half of the byte is the left pixel, so 0x0F is colour 0 followed by colour 15.
    nibbles->GetBits()[0] = 0x0F;
    out = DrawInto(*nibbles, 2, 1);
    EXPECT_EQ(out.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(out.pixel(1, 0), qRgb(14, 14, 14));
}

TEST(DibDraw, ShrinkingAveragesTheSourcePixelsOfEachTargetPixel) {
    // One-pixel stripes of 0 and 255 (shown as 0 and 254), 20 wide, shrunk to 4 wide: every target
    // pixel covers five stripes, three dark and two light or the other way round.
    struct Case {
        bool across;  // stripes run across the rows instead of down the columns
        int dark, light;
    };
    // Two light stripes of five give 2 * 254 / 5 = 101.6, three give 152.4. Down the columns the
    // first target pixel covers columns 0 to 4, with light ones at 1 and 3. Across the rows the
    // top target pixel covers stored rows 15 to 19, with light ones at 15, 17 and 19, so the order
    // is reversed.
    for (const Case c : {Case{false, 102, 152}, Case{true, 152, 102}}) {
        auto dib = c.across ? Make(1, 20, 8, 0) : Make(20, 1, 8, 0);
        for (int i = 0; i < 20; ++i)
            dib->GetBits()[c.across ? i * dib->GetBytesPerLine() : i] = i % 2 ? 255 : 0;
        const QImage out = c.across ? DrawInto(*dib, 1, 4) : DrawInto(*dib, 4, 1);
        for (int i = 0; i < 4; ++i) {
            const int expected = i % 2 ? c.light : c.dark;
            EXPECT_NEAR(qRed(out.pixel(c.across ? 0 : i, c.across ? i : 0)), expected, 2)
                << c.across << " " << i;
        }
    }
}

// Every shrunk pixel is the average colour of the source area it covers, pixels it covers in part
// counted by their share: checked against that average written out in doubles, for an indexed
// colour scheme and for 24-bit pixels, at ratios that are not whole numbers, and a part of the
// bitmap.
TEST(DibDraw, ShrinkingIsTheExactAreaAverageOfTheColours) {
    struct Case {
        int bits, width, height, targetWidth, targetHeight;
        QRect part;  // source rectangle, rows from the bottom; empty for the whole bitmap
    };
    const Case cases[] = {{8, 37, 29, 10, 7, {}},
                          {24, 23, 31, 9, 13, {}},
                          {8, 40, 30, 7, 30, {}},  // shrinks across only
                          {8, 40, 30, 11, 6, QRect(5, 3, 30, 20)}};
    // A fixed start makes each run use the same pixels. The bytes are taken from bits 16 to 23
    // because the low bits of such a generator repeat quickly.
    uint32_t seed = 7;
    for (const Case& c : cases) {
        auto dib = Make(c.width, c.height, c.bits, 12);  // a colour scheme, not a grey ramp
        for (uint32_t i = 0; i < dib->GetImageSize(); ++i)
            dib->GetBits()[i] = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
        const QRect src = c.part.isEmpty() ? QRect(0, 0, c.width, c.height) : c.part;
        // QRect::bottom() is the last row inside the rectangle. For the part that starts at row 3
        // with 20 rows it is 22, so y = 0 reads stored row 22 and y = 19 reads row 3.
        const auto colourAt = [&](int x, int y) {  // y from the top of the source rectangle
            const uint8_t* row = dib->GetBits() + size_t(src.bottom() - y) * dib->GetBytesPerLine();
            if (c.bits == 24)
                return qRgb(row[3 * (src.left() + x) + 2], row[3 * (src.left() + x) + 1],
                            row[3 * (src.left() + x)]);
            const RGBQUAD q = dib->GetColorTable()[row[src.left() + x]];
            return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
        };
        QImage out(c.targetWidth, c.targetHeight, QImage::Format_RGB32);
        {
            QPainter painter(&out);
            ASSERT_EQ(dib->Draw(painter, {0, 0}, {c.targetWidth, c.targetHeight},
                                {src.left(), src.top()}, {src.width(), src.height()}),
                      1);
        }
        const double sx = double(src.width()) / c.targetWidth,
                     sy = double(src.height()) / c.targetHeight;
        for (int ty = 0; ty < c.targetHeight; ++ty)
            for (int tx = 0; tx < c.targetWidth; ++tx) {
                double sum[3] = {};
                for (int y = 0; y < src.height(); ++y)
                    for (int x = 0; x < src.width(); ++x) {
                        // Width of the overlap between source column x and target column tx, 0 if
                        // they do not meet. With 37 columns on 10, sx is 3.7: target 0 covers 0 to
                        // 3.7 and takes 0.7 of column 3, and target 1 takes the other 0.3.
                        const double wx = std::max(
                            0.0, std::min(x + 1.0, (tx + 1) * sx) - std::max(double(x), tx * sx));
                        const double wy = std::max(
                            0.0, std::min(y + 1.0, (ty + 1) * sy) - std::max(double(y), ty * sy));
                        const QRgb q = colourAt(x, y);
                        sum[0] += wx * wy * qRed(q);
                        sum[1] += wx * wy * qGreen(q);
                        sum[2] += wx * wy * qBlue(q);
                    }
                const QRgb got = out.pixel(tx, ty);
                const int channels[3] = {qRed(got), qGreen(got), qBlue(got)};
                // The weights of one target pixel add up to sx * sy. A tolerance of 0.51 leaves
                // room for rounding to the nearest whole value and hardly more.
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(channels[k], sum[k] / (sx * sy), 0.51)
                        << c.bits << "-bit " << tx << "," << ty << " channel " << k;
            }
    }
}

TEST(DibDraw, ShrinkingOneWayAndGrowingTheOtherKeepsWholePixelsWhereItGrows) {
    auto dib = Make(4, 2, 8, 0);
    const uint8_t bottom[4] = {0, 255, 0, 255};
    std::memcpy(dib->GetBits(), bottom, 4);  // the top row stays 0
    // Across, each target column averages 0 and 254 to 127. Upwards each row is doubled, and image
    // row 1 must stay exactly 0, which it would not if the growing direction blended neighbouring
    // rows.
    const QImage out = DrawInto(*dib, 2, 4);
    for (int x = 0; x < 2; ++x) {
        EXPECT_EQ(qRed(out.pixel(x, 0)), 0) << x;
        EXPECT_EQ(qRed(out.pixel(x, 1)), 0) << x;
        EXPECT_NEAR(qRed(out.pixel(x, 2)), 127, 2) << x;
        EXPECT_EQ(out.pixel(x, 3), out.pixel(x, 2)) << x;
    }
}

TEST(DibDraw, ThirtyTwoBitPixelsAreOpaqueWhateverTheirFourthByte) {
    // A premultiplied target would take the fourth byte, 0 in a DIB, as the pixel's alpha.
    auto dib = Make(2, 2, 32);
    for (int i = 0; i < 4; ++i) {
        uint8_t* p = dib->GetBits() + 4 * i;
        p[0] = 10, p[1] = 20, p[2] = 100, p[3] = 0;
    }
    // Same size, enlarged and shrunk, since the alpha has to come out as 255 in each of these
    // cases.
    for (SIZE size : {SIZE{2, 2}, SIZE{4, 4}, SIZE{1, 1}}) {
        QImage target(4, 4, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        QPainter painter(&target);
        dib->Draw(painter, {0, 0}, size, {0, 0}, {0, 0});
        painter.end();
        EXPECT_EQ(target.pixel(0, 0), qRgba(100, 20, 10, 255)) << size.cx;
    }
}

TEST(DibDraw, SourceBeyondTheBitmapDrawsOnlyItsPartInside) {
    auto dib = Make(2, 2, 8, 0);
    std::memset(dib->GetBits(), 200, dib->GetImageSize());
    QImage target(4, 4, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    // Columns 1 .. 2 and rows 1 .. 2 from the bottom: only the top right pixel of the bitmap
    // exists, and it lands at the bottom left of the doubled destination.
    EXPECT_EQ(dib->Draw(painter, {0, 0}, {4, 4}, {1, 1}, {2, 2}), 1);
    painter.end();
    EXPECT_EQ(qRed(target.pixel(0, 2)), 199);
    EXPECT_EQ(qRed(target.pixel(1, 3)), 199);
    // These two pixels belong to source column 2 and source row 2, which do not exist. Their share
    // of the destination stays white and the existing pixel is not stretched over it.
    EXPECT_EQ(target.pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(0, 1), qRgb(255, 255, 255));
}

TEST(DibDraw, NegativeDestinationSizesMirror) {
    auto dib = Make(2, 1, 8, 0);
    dib->GetBits()[0] = 255;  // the left pixel is the light one
    QImage target(2, 1, QImage::Format_RGB32);
    target.fill(Qt::blue);
    QPainter painter(&target);
    // Starting at 2 with width -2 covers columns 1 and 0 in that order, so the light left pixel
    // ends up on the right.
    EXPECT_EQ(dib->Draw(painter, {2, 0}, {-2, 1}, {0, 0}, {0, 0}), 1);
    painter.end();
    EXPECT_EQ(target.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(target.pixel(1, 0), qRgb(254, 254, 254));
}

TEST(DibDraw, HeaderThatNoLongerFitsThePixelsDrawsNothing) {
    struct Case {
        int32_t height;
        uint16_t bitCount;
    };
    // GetHeader hands out a writable header, so it can stop matching the pixels. At 32 bits the 4
    // x 4 bitmap would need 64 bytes where 16 were allocated, and drawing it would read past the
    // end. Draw has to return 0 and leave the target white.
    for (const Case c : {Case{-4, 8}, Case{0, 8}, Case{4, 32}}) {
        auto dib = Make(4, 4, 8, 0);
        dib->GetHeader()->biHeight = c.height;
        dib->GetHeader()->biBitCount = c.bitCount;
        QImage target(4, 4, QImage::Format_RGB32);
        target.fill(Qt::white);
        QPainter painter(&target);
        EXPECT_EQ(dib->Draw(painter, {0, 0}, {4, 4}, {0, 0}, {0, 0}), 0)
            << c.height << " " << c.bitCount;
        painter.end();
        EXPECT_EQ(target.pixel(0, 0), qRgb(255, 255, 255));
    }
}

TEST(DibDraw, NothingToDrawWithoutPixels) {
    QImage target(2, 2, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    EXPECT_EQ(CDib().Draw(painter, {0, 0}, {2, 2}, {0, 0}, {0, 0}), 0);
    painter.end();
    EXPECT_EQ(target.pixel(0, 0), qRgb(255, 255, 255));
}

}  // namespace
