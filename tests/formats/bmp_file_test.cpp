/*
 * Checks the BMP reader and writer by saving small pictures, looking at the raw bytes and reading
 * them back. SaveBmp builds the header and palette from plain arguments, while WriteBmp takes a
 * finished header; ReadBmpHeader, ReadBmp and LoadDib read the result. A file holds a 14-byte file
 * header, the information header, an optional palette, an optional 56-byte private block and then
 * rows padded to 4 bytes. Pixels in memory have the file's row order, bottom row first, unless
 * flip flags are given. The functions returning an int give 1 or 0 and put the cause in the error
 * argument, which may be null.
 */
#include "formats/bmp_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "formats/failure_reasons.h"
#include "tests/formats/image_file_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using tq::test::FieldAt;
using tq::test::FileBytes;
using tq::test::Pattern;
using tq::test::SetFieldAt;
using tq::test::TempDir;
using tq::test::WriteFileBytes;

// Sets just the range and the density; the remaining fields keep their initial values.
PrivateImageBlock Block(int32_t low, int32_t high, int32_t density) {
    PrivateImageBlock block{};
    block.low = low;
    block.high = high;
    block.density = density;
    return block;
}

// A 1-bit file built by hand: 10 x 2 pixels, palette white then black (which the reader ignores).
std::vector<uint8_t> OneBitFile() {
    // File header, information header, two palette entries of 4 bytes and two rows. Ten pixels at
    // one bit need 2 bytes, padded to 4, so the pixels start at 14 + 40 + 8 = 62 and the file has
    // 70 bytes.
    std::vector<uint8_t> f(14 + 40 + 8 + 2 * 4, 0);
    f[0] = 'B';
    f[1] = 'M';
    SetFieldAt<uint32_t>(f, 2, static_cast<uint32_t>(f.size()));
    SetFieldAt<uint32_t>(f, 10, 62);
    SetFieldAt<uint32_t>(f, 14, 40);
    SetFieldAt<int32_t>(f, 18, 10);
    SetFieldAt<int32_t>(f, 22, 2);
    SetFieldAt<uint16_t>(f, 26, 1);
    SetFieldAt<uint16_t>(f, 28, 1);
    SetFieldAt<uint32_t>(f, 54, 0x00FFFFFF);  // white
    // The highest bit is the leftmost pixel, so the second bit of the next byte is pixel 8 + 1 =
    // 9.
    f[62] = 0b10100000;                       // bottom row: pixels 0 and 2 set
    f[63] = 0b01000000;                       // pixel 9 set
    f[66] = 0b11111111;                       // top row: pixels 0..7 set
    return f;
}

TEST(BmpFile, RoundTripsEveryDepthAndPadding) {
    TempDir dir;
    struct Case {
        uint8_t bytesPerPixel;
        int width;
        bool block;
        uint32_t offBits;
    };
    // The last number is the expected start of the pixels: 14 + 40 = 54, plus 256 x 4 = 1024 for
    // an 8-bit palette, plus 56 for the block. An 8-bit file with a block therefore starts them at
    // 1134, a colour file with one at 110. The widths include rows that need padding and rows that
    // do not.
    const Case cases[] = {
        {1, 4, false, 1078}, {1, 5, true, 1134}, {1, 7, false, 1078},
        {3, 4, true, 110},   {3, 5, false, 54},  {4, 3, true, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.bytesPerPixel} << " bytes, width " << c.width);
        const int height = 3;
        const auto pixels = Pattern(size_t{c.bytesPerPixel} * c.width * height);
        PrivateImageBlock block = Block(-1000, 3000, 100000);
        const std::string path = dir.file("a.bmp");
        // Starts at a value that is not 0, so the check after saving proves that success clears
        // the error.
        int error = 99;
        ASSERT_EQ(SaveBmp(path.c_str(), pixels.data(), c.width, height, 10.0f, 12.0f,
                          c.bytesPerPixel == 1 ? 256 : 0, nullptr, c.block ? &block : nullptr,
                          &error, 0, 0, c.bytesPerPixel, 0, 0),
                  1);
        EXPECT_EQ(error, 0);
        const auto file = FileBytes(path);
        EXPECT_EQ(FieldAt<uint32_t>(file, 10), c.offBits);
        EXPECT_EQ(FieldAt<uint32_t>(file, 2), file.size());

        BITMAPINFOHEADER header{};
        PrivateImageBlock read{};
        RGBQUAD palette[256] = {};
        ASSERT_EQ(ReadBmpHeader(path.c_str(), &header, &read, palette, &error), 1);
        EXPECT_EQ(header.biWidth, c.width);
        EXPECT_EQ(header.biHeight, height);
        EXPECT_EQ(header.biBitCount, 8 * c.bytesPerPixel);
        // Pixel sizes are in micrometres, the header stores pixels per metre: 1000000 / 10 =
        // 100000 and 1000000 / 12 = 83333, without the fraction.
        EXPECT_EQ(header.biXPelsPerMeter, 100000);
        EXPECT_EQ(header.biYPelsPerMeter, 83333);
        EXPECT_EQ(header.biClrUsed, c.bytesPerPixel == 1 ? 256u : 0u);
        if (c.block) {
            EXPECT_TRUE(HasPrivateBlockTag(read));
            EXPECT_EQ(read.low, -1000);
            EXPECT_EQ(read.high, 3000);
            EXPECT_EQ(read.density, 100000);
        } else {
            EXPECT_EQ(read.low, 0);
            EXPECT_EQ(read.high, 0);
        }

        // The filler makes bytes that the reader did not write stand out. The buffer has no room
        // for padding, so reading without the pad flag must return tightly packed rows.
        std::vector<uint8_t> back(pixels.size(), 0xEE);
        ASSERT_EQ(ReadBmp(path.c_str(), back.data(), nullptr, nullptr, nullptr, 0, &error, 0, 0),
                  1);
        EXPECT_EQ(back, pixels);
    }
}

TEST(BmpFile, ShortRowsAreWrittenPaddedAndLongOnesDirectly) {
    TempDir dir;
    const auto five = Pattern(5 * 2);
    ASSERT_EQ(SaveBmp(dir.file("5.bmp").c_str(), five.data(), 5, 2, 1, 1, 0, nullptr, nullptr,
                      nullptr, 1, 0, 1, 1, 0),
              1);
    auto file = FileBytes(dir.file("5.bmp"));
    ASSERT_EQ(file.size(), 1078u + 16u);
    EXPECT_EQ(FieldAt<uint32_t>(file, 34), 16u);  // biSizeImage: rows of 8 bytes
    // The second row starts 8 bytes after the first in the file but 5 bytes after it in memory.
    // The three bytes between are written as zeros, not as the start of the next row.
    EXPECT_TRUE(std::equal(five.begin() + 5, five.end(), file.begin() + 1078 + 8));
    EXPECT_EQ(file[1078 + 5], 0);
    EXPECT_EQ(file[1078 + 7], 0);
    // The grey palette flag gives a ramp when no entries were asked for.
    EXPECT_EQ(FieldAt<uint32_t>(file, 46), 256u);
    // Palette entries are 4 bytes each from offset 54, so entry 200 holds 200, or C8 in hex, in
    // all three colours.
    EXPECT_EQ(FieldAt<uint32_t>(file, 54 + 4 * 200), 0x00C8C8C8u);
}

TEST(BmpFile, FallingPaletteAndPixelDensities) {
    TempDir dir;
    const uint8_t pixels[4] = {1, 2, 3, 4};
    struct Case {
        float size;
        int perMetre;
        int32_t expected;
    };
    // A size of 3 gives 333333. With 1e-7 the quotient would be 1e13, too large for the 32-bit
    // field, and with 0 there is no quotient; both are stored as 1. When perMetre is set, the
    // number is taken as a density already and just loses its fraction.
    for (const Case c : {Case{10, 0, 100000}, Case{3, 0, 333333}, Case{1e-7f, 0, 1}, Case{0, 0, 1},
                         Case{5000.4f, 1, 5000}}) {
        const std::string path = dir.file("d.bmp");
        ASSERT_EQ(SaveBmp(path.c_str(), pixels, 4, 1, c.size, c.size, 4, nullptr, nullptr, nullptr,
                          0, 1, 1, 0, c.perMetre),
                  1);
        const auto file = FileBytes(path);
        EXPECT_EQ(FieldAt<int32_t>(file, 38), c.expected) << c.size;
        // The four entries fall 3, 2, 1, 0; the last one lies at 54 + 3 x 4 = 66.
        EXPECT_EQ(FieldAt<uint32_t>(file, 54), 0x00030303u);  // falling ramp of 4 entries
        EXPECT_EQ(FieldAt<uint32_t>(file, 66), 0u);
    }
}

TEST(BmpFile, BlockWithoutRangeIsLeftOutAndForeignTagsReadAsNoRange) {
    TempDir dir;
    const auto pixels = Pattern(4 * 2 * 3);
    // Equal low and high values describe no range, so the pixels follow the headers at 54 with no
    // block between.
    PrivateImageBlock flat = Block(7, 7, 1);
    ASSERT_EQ(SaveBmp(dir.file("f.bmp").c_str(), pixels.data(), 4, 2, 10, 10, 0, nullptr, &flat,
                      nullptr, 0, 0, 3, 0, 0),
              1);
    EXPECT_EQ(FieldAt<uint32_t>(FileBytes(dir.file("f.bmp")), 10), 54u);

    PrivateImageBlock block = Block(1, 2, 3);
    ASSERT_EQ(SaveBmp(dir.file("b.bmp").c_str(), pixels.data(), 4, 2, 10, 10, 0, nullptr, &block,
                      nullptr, 0, 0, 3, 0, 0),
              1);
    const auto good = FileBytes(dir.file("b.bmp"));
    // A 24-bit file has no palette, so the block and its 8-byte tag start at 54. Changing one bit
    // in any of those bytes must make the block foreign. The header still reads successfully, but
    // the range is set to 0 over the 5 and 6 that the caller passed in.
    for (size_t i = 0; i < 8; ++i) {
        auto bad = good;
        bad[54 + i] ^= 0x20;
        WriteFileBytes(dir.file("bad.bmp"), bad);
        BITMAPINFOHEADER header;
        PrivateImageBlock read = Block(5, 6, 7);
        ASSERT_EQ(ReadBmpHeader(dir.file("bad.bmp").c_str(), &header, &read, nullptr, nullptr), 1);
        EXPECT_EQ(read.low, 0) << "tag byte " << i;
        EXPECT_EQ(read.high, 0);
    }
}

TEST(BmpFile, PaletteAndBlockFollowALongerInformationHeader) {
    TempDir dir;
    const uint8_t pixels[4] = {0, 1, 2, 3};
    PrivateImageBlock block = Block(-100, 900, 5);
    ASSERT_EQ(SaveBmp(dir.file("s.bmp").c_str(), pixels, 4, 1, 10, 10, 4, nullptr, &block, nullptr,
                      0, 1, 1, 0, 0),
              1);
    const auto saved = FileBytes(dir.file("s.bmp"));
    // These are the sizes of the version 4 and version 5 information headers.
    for (uint32_t size : {108u, 124u}) {
        // The same file with the header grown as later versions have it: colour masks behind
        // the first 40 bytes, which a reader at 14 + 40 would take for palette entries.
        auto grown = saved;
        std::vector<uint8_t> more(size - 40, 0);
        SetFieldAt<uint32_t>(more, 0, 0x00FF0000);
        SetFieldAt<uint32_t>(more, 4, 0x0000FF00);
        // The extra bytes push palette, block and pixels back together, so the file size, pixel
        // offset and header size fields must all be raised to match. For 108 that is 68 bytes: the
        // pixels move from 54 + 16 + 56 = 126 to 194.
        grown.insert(grown.begin() + 54, more.begin(), more.end());
        SetFieldAt<uint32_t>(grown, 2, static_cast<uint32_t>(grown.size()));
        SetFieldAt<uint32_t>(grown, 10, FieldAt<uint32_t>(saved, 10) + size - 40);
        SetFieldAt<uint32_t>(grown, 14, size);
        WriteFileBytes(dir.file("g.bmp"), grown);

        BITMAPINFOHEADER header{};
        PrivateImageBlock read{};
        RGBQUAD palette[256] = {};
        ASSERT_EQ(ReadBmpHeader(dir.file("g.bmp").c_str(), &header, &read, palette, nullptr), 1)
            << size;
        // The caller gets a plain 40-byte header whatever the file has, so code that places a
        // palette right behind it keeps working.
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(FieldAt<uint32_t>(grown, 54 + size - 40),
                  0x00030303u);  // the falling ramp's first entry
        EXPECT_EQ(palette[0].rgbRed, 3) << size;
        EXPECT_EQ(palette[3].rgbRed, 0) << size;
        EXPECT_EQ(read.low, -100) << size;
        EXPECT_EQ(read.high, 900) << size;
        // ReadBmp finds the palette on its own path, so it is checked separately from
        // ReadBmpHeader.
        uint8_t out[4] = {};
        RGBQUAD fromPixels[256] = {};
        ASSERT_EQ(
            ReadBmp(dir.file("g.bmp").c_str(), out, fromPixels, nullptr, nullptr, 0, nullptr, 0, 0),
            1);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(pixels, pixels + 4));
        EXPECT_EQ(fromPixels[1].rgbGreen, 2) << size;
    }
}

TEST(BmpFile, OneBitPixelsBecomeBlackAndWhiteWithAGreyRamp) {
    TempDir dir;
    WriteFileBytes(dir.file("1.bmp"), OneBitFile());
    BITMAPINFOHEADER header;
    ASSERT_EQ(ReadBmpHeader(dir.file("1.bmp").c_str(), &header, nullptr, nullptr, nullptr), 1);
    // The count in the file was left at 0, which in a 1-bit file means two colours; the reader
    // fills that in.
    EXPECT_EQ(header.biClrUsed, 2u);
    // One byte for each of the 10 x 2 pixels, as the reader expands bits to 0 or 255.
    uint8_t out[20];
    RGBQUAD palette[256] = {};
    ASSERT_EQ(ReadBmp(dir.file("1.bmp").c_str(), out, palette, nullptr, nullptr, 0, nullptr, 0, 0),
              1);
    const uint8_t expected[20] = {255, 0,   255, 0,   0,   0,   0,   0,   0, 255,
                                  255, 255, 255, 255, 255, 255, 255, 255, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(out, out + 20), std::vector<uint8_t>(expected, expected + 20));
    // The file's first entry is white, yet entry 0 reads as black: the grey ramp replaces the
    // stored palette to suit the expanded pixels.
    EXPECT_EQ(palette[0].rgbRed, 0);
    EXPECT_EQ(palette[200].rgbGreen, 200);
    EXPECT_EQ(palette[255].rgbBlue, 255);
}

TEST(BmpFile, RgbToGreyModes) {
    const uint8_t pixel[3] = {10, 20, 30};  // blue, green, red
    const uint8_t white[3] = {255, 255, 255};
    // Indexed by mode. Modes 1 to 3 pick red, green or blue; 4 and 5 both give 21 here, where a
    // plain average would be 20. Modes 0 and 6 give 0. White has to stay 255 in modes 1 to 5, so
    // the weighting must not lose a level to rounding.
    const int expected[] = {0, 30, 20, 10, 21, 21, 0};
    for (uint16_t mode = 0; mode <= 6; ++mode) {
        EXPECT_EQ(RgbToGrey(pixel, mode), expected[mode]) << mode;
        if (mode >= 1 && mode <= 5) {
            EXPECT_EQ(RgbToGrey(white, mode), 255) << mode;
        }
    }
}

TEST(BmpFile, RectanglesPitchesAndFlips) {
    TempDir dir;
    const int width = 9, height = 4;
    const auto grey = Pattern(width * height, 2);
    const auto colour = Pattern(3 * width * height, 3);
    ASSERT_EQ(SaveBmp(dir.file("g.bmp").c_str(), grey.data(), width, height, 1, 1, 256, nullptr,
                      nullptr, nullptr, 0, 0, 1, 0, 0),
              1);
    ASSERT_EQ(SaveBmp(dir.file("c.bmp").c_str(), colour.data(), width, height, 1, 1, 0, nullptr,
                      nullptr, nullptr, 0, 0, 3, 0, 0),
              1);
    const POINT origin{2, 1};
    const SIZE size{5, 2};
    struct Case {
        const char* name;
        size_t bytesPerPixel;
        int pad;
        size_t pitch;
    };
    // The rectangle is 5 pixels wide. With pad set, rows in memory are rounded up to 4 bytes, 5 to
    // 8 and 15 to 16; without it they are packed. The caller must size the buffer by the pitch
    // that goes with the flag.
    for (const Case c : {Case{"g.bmp", 1, 1, 8}, Case{"g.bmp", 1, 0, 5}, Case{"c.bmp", 3, 1, 16},
                         Case{"c.bmp", 3, 0, 15}}) {
        SCOPED_TRACE(testing::Message() << c.name << " pad " << c.pad);
        const auto& source = c.bytesPerPixel == 1 ? grey : colour;
        std::vector<uint8_t> out(c.pitch * 2, 0xEE);
        ASSERT_EQ(ReadBmp(dir.file(c.name).c_str(), out.data(), nullptr, &origin, &size, c.pad,
                          nullptr, 0, 0),
                  1);
        // Row 0 of the output is stored row 1, counted from the bottom of the picture, and column
        // 2 is its first pixel. Just the pixels are compared, not the bytes that pad a row.
        for (size_t i = 0; i < 2; ++i)
            for (size_t j = 0; j < 5 * c.bytesPerPixel; ++j)
                ASSERT_EQ(out[i * c.pitch + j],
                          source[((1 + i) * width + 2) * c.bytesPerPixel + j]);
    }

    // Both flags: the whole picture upright (top row first) and mirrored.
    std::vector<uint8_t> flipped(width * height);
    ASSERT_EQ(ReadBmp(dir.file("g.bmp").c_str(), flipped.data(), nullptr, nullptr, nullptr, 0,
                      nullptr, kBmpMirror | kBmpReverseRows, 0),
              1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(flipped[y * width + x], grey[(height - 1 - y) * width + (width - 1 - x)]);

    // A flipped rectangle describes the flipped picture: its first pixel is the picture's
    // top-right corner.
    const POINT corner{0, 0};
    const SIZE one{1, 1};
    uint8_t pixel = 0;
    // With both flags, position 0,0 is stored row 3, column 8, so the pixel is number 3 x 9 + 8 =
    // 35. The rectangle is applied after the flips, not before.
    ASSERT_EQ(ReadBmp(dir.file("g.bmp").c_str(), &pixel, nullptr, &corner, &one, 0, nullptr,
                      kBmpMirror | kBmpReverseRows, 0),
              1);
    EXPECT_EQ(pixel, grey[(height - 1) * width + width - 1]);

    // Grey conversion of 24-bit rows, mode 5.
    std::vector<uint8_t> converted(width * height);
    RGBQUAD palette[256];
    ASSERT_EQ(ReadBmp(dir.file("c.bmp").c_str(), converted.data(), palette, nullptr, nullptr, 0,
                      nullptr, 0, 5),
              1);
    // Output pixel 7 comes from the three bytes at 7 x 3 = 21. The converted picture has no
    // palette of its own, so the caller gets a grey ramp.
    EXPECT_EQ(converted[7], RgbToGrey(&colour[21], 5));
    EXPECT_EQ(palette[77].rgbRed, 77);
}

TEST(BmpFile, RectanglesOutsideThePictureFail) {
    TempDir dir;
    const auto grey = Pattern(8 * 4);
    ASSERT_EQ(SaveBmp(dir.file("g.bmp").c_str(), grey.data(), 8, 4, 1, 1, 256, nullptr, nullptr,
                      nullptr, 0, 0, 1, 0, 0),
              1);
    uint8_t out[64];
    const POINT inside{0, 0};
    const SIZE size{2, 2};
    struct Case {
        POINT origin;
        SIZE size;
    };
    // Each case leaves the 8 x 4 picture by one pixel: 7 + 2 = 9 columns, 3 + 2 = 5 rows, then a
    // width of 9 and a height of 5. The rectangle is refused, not trimmed.
    for (const Case c :
         {Case{{7, 0}, {2, 1}}, Case{{0, 3}, {1, 2}}, Case{{0, 0}, {9, 1}}, Case{{0, 0}, {1, 5}}}) {
        int error = 0;
        EXPECT_EQ(
            ReadBmp(dir.file("g.bmp").c_str(), out, nullptr, &c.origin, &c.size, 0, &error, 0, 0),
            0);
        EXPECT_EQ(error, kErrorCorruptFile);
    }
    // Origin and size go together: giving one without the other fails in the same way as a bad
    // rectangle.
    int error = 0;
    EXPECT_EQ(ReadBmp(dir.file("g.bmp").c_str(), out, nullptr, &inside, nullptr, 0, &error, 0, 0),
              0);
    EXPECT_EQ(error, kErrorCorruptFile);
    error = 0;
    EXPECT_EQ(ReadBmp(dir.file("g.bmp").c_str(), out, nullptr, nullptr, &size, 0, &error, 0, 0), 0);
    EXPECT_EQ(error, kErrorCorruptFile);
}

TEST(BmpFile, BrokenFilesFailWithTheirCode) {
    TempDir dir;
    const auto grey = Pattern(16 * 16);
    ASSERT_EQ(SaveBmp(dir.file("g.bmp").c_str(), grey.data(), 16, 16, 1, 1, 256, nullptr, nullptr,
                      nullptr, 0, 0, 1, 0, 0),
              1);
    const auto good = FileBytes(dir.file("g.bmp"));
    auto huge = good;
    // 100000 x 100000 is 10 billion pixels, more than 32 bits can count, so a size worked out in
    // 32 bits would wrap to a smaller number.
    SetFieldAt<int32_t>(huge, 18, 100000);
    SetFieldAt<int32_t>(huge, 22, 100000);
    auto notBm = good;
    notBm[0] = 'X';
    auto topDown = good;
    // A negative height marks rows stored top to bottom, a layout this reader refuses.
    SetFieldAt<int32_t>(topDown, 22, -16);
    auto compressed = good;
    SetFieldAt<uint32_t>(compressed, 30, BI_RLE8);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The cuts fall inside each part in turn: the file header ends at 14, the information header
    // at 54 and the palette at 1078. The last cut removes a single pixel byte.
    const Case cases[] = {
        {"empty", {}},
        {"cut file header", {good.begin(), good.begin() + 10}},
        {"cut info header", {good.begin(), good.begin() + 40}},
        {"cut palette", {good.begin(), good.begin() + 300}},
        {"cut pixels", {good.begin(), good.end() - 1}},
        {"not BM", notBm},
        {"100000 x 100000", huge},
        {"top-down", topDown},
        {"compressed", compressed},
    };
    // Holds 16 x 16 pixels and no more, so the huge case depends on ReadBmp refusing the file
    // before it copies anything.
    std::vector<uint8_t> out(16 * 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(dir.file("x.bmp"), c.bytes);
        int error = 0;
        EXPECT_EQ(ReadBmp(dir.file("x.bmp").c_str(), out.data(), nullptr, nullptr, nullptr, 0,
                          &error, 0, 0),
                  0);
        EXPECT_EQ(error, kErrorCorruptFile);
        BITMAPINFOHEADER header;
        RGBQUAD palette[256];
        error = 0;
        // The header reader must fail for the same list, including the file that lacks just its
        // last pixel byte, so it also compares the file's length with what the header promises.
        EXPECT_EQ(ReadBmpHeader(dir.file("x.bmp").c_str(), &header, nullptr, palette, &error), 0);
        EXPECT_EQ(error, kErrorCorruptFile);
    }
    int error = 0;
    BITMAPINFOHEADER header;
    EXPECT_EQ(ReadBmpHeader(dir.file("missing.bmp").c_str(), &header, nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, 2);  // file not found
    error = 0;
    EXPECT_EQ(ReadBmpHeader(nullptr, &header, nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, kErrorBadArguments);
    EXPECT_EQ(LoadDib(dir.file("missing.bmp").c_str(), nullptr), nullptr);
}

TEST(BmpFile, LoadDibHoldsHeaderPaletteAndBlock) {
    TempDir dir;
    const auto grey = Pattern(4 * 4);
    PrivateImageBlock block = Block(0, 255, 5);
    ASSERT_EQ(SaveBmp(dir.file("g.bmp").c_str(), grey.data(), 4, 4, 1, 1, 256, nullptr, &block,
                      nullptr, 0, 0, 1, 0, 0),
              1);
    uint32_t length = 0;
    const auto dib = LoadDib(dir.file("g.bmp").c_str(), &length);
    ASSERT_NE(dib, nullptr);
    // The result is the header, 256 palette entries and the private block in one piece, 40 + 1024
    // + 56 bytes, with no pixels behind them.
    ASSERT_EQ(length, 40u + 1024u + 56u);
    PrivateImageBlock stored;
    // Copied out because the block lies in a plain byte buffer, which need not be aligned for the
    // struct.
    std::memcpy(&stored, dib.get() + 40 + 1024, sizeof stored);
    EXPECT_TRUE(HasPrivateBlockTag(stored));
    EXPECT_EQ(stored.high, 255);
}

TEST(BmpFile, FailedWriteLeavesTheOldFile) {
    TempDir dir;
    const auto grey = Pattern(4 * 4);
    const std::string path = dir.file("keep.bmp");
    ASSERT_EQ(SaveBmp(path.c_str(), grey.data(), 4, 4, 1, 1, 256, nullptr, nullptr, nullptr, 0, 0,
                      1, 0, 0),
              1);
    const auto before = FileBytes(path);
    // A header whose size cannot be recorded in a BMP file is refused before the file is touched.
    BITMAPINFOHEADER huge{};
    // 70000 x 70000 is 4.9 billion bytes, above the 4294967295 that the 32-bit size fields can
    // hold. The pixel buffer has just 16 bytes, so the refusal must also come before any pixel is
    // read.
    huge.biSize = 40;
    huge.biWidth = 70000;
    huge.biHeight = 70000;
    huge.biBitCount = 8;
    int error = 0;
    EXPECT_EQ(WriteBmp(path.c_str(), grey.data(), &huge, nullptr, &error, 0, 0, 0), 0);
    EXPECT_EQ(error, kErrorBadArguments);
    EXPECT_EQ(FileBytes(path), before);
    // A folder that does not exist gives the cause of the failed create.
    EXPECT_EQ(SaveBmp(dir.file("no/such/folder.bmp").c_str(), grey.data(), 4, 4, 1, 1, 0, nullptr,
                      nullptr, &error, 0, 0, 1, 0, 0),
              0);
    EXPECT_EQ(error, 2);
    // One entry means keep.bmp alone: neither failed save may leave a partial or temporary file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
