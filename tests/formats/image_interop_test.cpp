// Files written by independent Debian tools (tests/formats/image_fixtures/make_fixtures.py) read
// by Tarvel, and files written by Tarvel checked by those tools (check_written.py beside them).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <tuple>

#include "formats/PrivateImageBlock.h"
#include "formats/bmp_file.h"
#include "formats/jpg_png_file.h"
#include "formats/tif_file.h"
#include "tests/formats/image_file_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using tq::test::FieldAt;
using tq::test::Fixture;

// Unequal odd sides make swapped axes show and leave rows short of the 4-byte boundary that BMP
// pads to: 37 grey bytes are stored as 40, 111 colour bytes as 112, 37 one-bit pixels as 8. The
// buffers in these tests are packed, so a reader that left the padding in would shift every row
// after the first.
constexpr int W = 37, H = 23;

// The fixtures' values at column x, row y counted from the top.
uint8_t Grey8(int x, int y) { return static_cast<uint8_t>((7 * x + 13 * y) % 256); }
// Within the 37 x 23 fixtures the largest value is 1000 * 36 + 17 * 22 = 36374, so the modulo
// never wraps there, while both bytes of a sample and its top bit are put to use. Swapped bytes
// therefore show at once.
uint16_t Grey16(int x, int y) { return static_cast<uint16_t>((1000 * x + 17 * y) % 65536); }
// Blue, green, red as the readers deliver colour.
uint8_t Colour(int x, int y, int byte) {
    // At x = 10, y = 5 the grey value is 70 + 65 = 135, so the three bytes are 50, 255 - 135 = 120
    // and 135. Three different formulas make exchanged channels visible.
    return byte == 0   ? static_cast<uint8_t>((x * y) % 256)
           : byte == 1 ? static_cast<uint8_t>(255 - Grey8(x, y))
                       : Grey8(x, y);
}

// Compares a bottom-up buffer of `pixelBytes` per pixel with `expected(x, y, byte)`: the largest
// difference, or with `mean` the mean difference (lossy files).
double Difference(const uint8_t* buffer, int pixelBytes,
                  const std::function<int(int, int, int)>& expected, bool mean = false) {
    // The worst single byte decides for lossless files, so one wrong pixel is enough to fail; a
    // mean would dilute it over the whole picture.
    int worst = 0;
    double sum = 0;
    // Here i counts buffer rows from the bottom while the expected patterns count from the top, so
    // buffer row 0 is compared with y = 22 and row 22 with y = 0. A reader that forgot to flip the
    // picture fails in all rows but the middle one.
    for (int i = 0; i < H; ++i)
        for (int x = 0; x < W; ++x)
            for (int b = 0; b < pixelBytes; ++b) {
                // The byte is promoted to int before the subtraction, so the difference can go
                // negative and abs gives its true size instead of a wrapped one.
                const int d =
                    std::abs(buffer[(i * W + x) * pixelBytes + b] - expected(x, H - 1 - i, b));
                worst = std::max(worst, d);
                sum += d;
            }
    // The mean is taken over bytes, not pixels: a colour picture divides by 37 * 23 * 3 = 2553.
    // The sum is a double, so the fraction survives.
    return mean ? sum / (W * H * pixelBytes) : worst;
}

// The 16-bit counterpart of Difference, with the same bottom-up row order. It compares whole
// samples in the machine's byte order, so a file stored in the other order must have been swapped
// by the reader.
int Grey16Difference(const uint16_t* buffer) {
    int worst = 0;
    for (int i = 0; i < H; ++i)
        for (int x = 0; x < W; ++x)
            worst = std::max(worst, std::abs(buffer[i * W + x] - Grey16(x, H - 1 - i)));
    return worst;
}

// Each file goes through ReadBmpHeader and then ReadBmp. The header keeps the depth stored in the
// file, while the pixels of the 1-bit and 4-bit files are delivered as one byte each, which is why
// a case has both a bit count and a byte count.
TEST(ImageInterop, BitmapsOfEveryDepthFromPil) {
    struct Case {
        const char* name;
        int bits;
        int pixelBytes;
        std::function<int(int, int, int)> expected;
    };
    // One-bit pixels are widened to 0 and 255, but 4-bit ones come back as the bare numbers 0 to
    // 15, so their colours have to be looked up in the palette. The fourth byte of the 32-bit file
    // is a constant 200, which shows that it is delivered and not cleared.
    const Case cases[] = {
        {"pil_grey8.bmp", 8, 1, [](int x, int y, int) { return Grey8(x, y); }},
        {"pil_rgb24.bmp", 24, 3, [](int x, int y, int b) { return Colour(x, y, b); }},
        {"pil_rgba32.bmp", 32, 4,
         [](int x, int y, int b) { return b == 3 ? 200 : Colour(x, y, b); }},
        {"pil_bits1.bmp", 1, 1, [](int x, int y, int) { return Grey8(x, y) >= 128 ? 255 : 0; }},
        {"hand_bits4.bmp", 4, 1, [](int x, int y, int) { return (x + y) % 16; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BITMAPINFOHEADER header{};
        RGBQUAD palette[256] = {};
        ASSERT_EQ(ReadBmpHeader(Fixture(c.name).c_str(), &header, nullptr, palette, nullptr), 1);
        EXPECT_EQ(header.biBitCount, c.bits);
        EXPECT_EQ(header.biWidth, W);
        // ReadBmp is told no buffer size, so pixelBytes has to be the number of bytes it really
        // writes per pixel. A value that is too small here would let it write past the end of the
        // vector.
        std::vector<uint8_t> out(static_cast<size_t>(W * H * c.pixelBytes));
        ASSERT_EQ(ReadBmp(Fixture(c.name).c_str(), out.data(), palette, nullptr, nullptr, 0,
                          nullptr, 0, 0),
                  1);
        EXPECT_EQ(Difference(out.data(), c.pixelBytes, c.expected), 0);
        // Entry 3 has green 255 - 3 * 16 = 207. Together with the pixel check this shows that the
        // indices stay unmapped and that the palette reaches the caller.
        if (c.bits == 4) {
            EXPECT_EQ(palette[3].rgbGreen, 255 - 48);
        }
    }
    BITMAPINFOHEADER header{};
    // Here the palette is null as well, so the header alone can be asked for.
    ASSERT_EQ(ReadBmpHeader(Fixture("pil_grey8.bmp").c_str(), &header, nullptr, nullptr, nullptr),
              1);
    // 100000 pixels a metre is a pixel of 10 micrometres.
    EXPECT_EQ(header.biXPelsPerMeter, 100000);
}

TEST(ImageInterop, BitmapsWithTheLongerInformationHeadersOfImageMagick) {
    for (const char* name : {"hand_grey8_v4.bmp", "hand_grey8_v5.bmp"}) {
        SCOPED_TRACE(name);
        BITMAPINFOHEADER header{};
        RGBQUAD palette[256] = {};
        PrivateImageBlock block{};
        ASSERT_EQ(ReadBmpHeader(Fixture(name).c_str(), &header, &block, palette, nullptr), 1);
        // A version 4 header takes 108 bytes and a version 5 header 124, yet the caller gets a
        // plain 40-byte BITMAPINFOHEADER, and its biSize has to say so.
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(block.high, block.low);  // none: the pixels follow the palette
        // A palette of its own for ReadBmp, so that the header reader and the pixel reader are
        // each checked for where they find the palette. Entries taken from right behind byte 40
        // would be shifted by (108 - 40) / 4 = 17 places in a version 4 file, which the grey ramp
        // check below detects.
        RGBQUAD fromPixels[256] = {};
        std::vector<uint8_t> out(static_cast<size_t>(W * H));
        ASSERT_EQ(ReadBmp(Fixture(name).c_str(), out.data(), fromPixels, nullptr, nullptr, 0,
                          nullptr, 0, 0),
                  1);
        EXPECT_EQ(Difference(out.data(), 1, [](int x, int y, int) { return Grey8(x, y); }), 0);
        // The colour masks behind the first 40 bytes are no palette entries.
        for (const RGBQUAD* p : {palette, fromPixels})
            for (int i : {0, 1, 2, 255})
                EXPECT_EQ(std::tie(p[i].rgbBlue, p[i].rgbGreen, p[i].rgbRed),
                          std::make_tuple(i, i, i))
                    << i;
    }
}

// The same two patterns stored in different ways: either byte order, strips or tiles, plain or
// compressed. The expected pixels do not depend on the storage, so a new variant needs just a row
// in the table.
TEST(ImageInterop, TiffsFromTifffileTiffcpAndPil) {
    struct Case {
        const char* name;
        int bits;
        float pixelSize;  // micrometres; 0: not checked
    };
    const Case cases[] = {
        {"tifffile_grey8.tif", 8, 10},       {"tifffile_grey16.tif", 16, 10},
        {"tifffile_grey16_be.tif", 16, 0},   {"tiffcp_grey16_lzw.tif", 16, 10},
        {"tiffcp_grey8_deflate.tif", 8, 10}, {"tiffcp_grey8_tiled.tif", 8, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int width = 0, height = 0;
        float x = 0, y = 0;
        BITMAPINFOHEADER header{};
        ASSERT_EQ(ReadTifHeader(Fixture(c.name).c_str(), 0, &width, &height, &x, &y, &header,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                  1);
        EXPECT_EQ(width, W);
        EXPECT_EQ(height, H);
        EXPECT_EQ(header.biBitCount, c.bits);
        // A size of 0 in the table skips the check, as for the big-endian file.
        if (c.pixelSize > 0) {
            EXPECT_NEAR(x, c.pixelSize, 1e-3);
            EXPECT_NEAR(y, c.pixelSize, 1e-3);
        }
        const int bytes = c.bits / 8;
        std::vector<uint8_t> out(static_cast<size_t>(W * H * bytes));
        int error = 0;
        // The caller states the bytes per pixel and the size it has room for, here taken from the
        // header just read. The error code is printed if the read fails.
        ASSERT_EQ(ReadTif(Fixture(c.name).c_str(), out.data(), bytes, width, height, nullptr,
                          nullptr, nullptr, nullptr, &error, 0, 0, nullptr, 0, nullptr),
                  1)
            << error;
        if (bytes == 1)
            EXPECT_EQ(Difference(out.data(), 1, [](int x, int y, int) { return Grey8(x, y); }), 0);
        else
            EXPECT_EQ(Grey16Difference(reinterpret_cast<const uint16_t*>(out.data())), 0);
    }

    // A colour LZW file: its header and pixels come from the codec, with no calibration.
    BITMAPINFOHEADER header{};
    PrivateImageBlock block{};
    float x = 0;
    // Width, height and the vertical pixel size are passed as null: a caller may ask for just some
    // of the results.
    ASSERT_EQ(ReadTifHeader(Fixture("pil_rgb.tif").c_str(), 0, nullptr, nullptr, &x, nullptr,
                            &header, &block, nullptr, nullptr, nullptr, nullptr, nullptr),
              1);
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(block.low, -1);
    EXPECT_EQ(block.high, -1);
    // 300 / 0.0254 is about 11811 pixels a metre, and 1e6 / 11811 is about 84.667 micrometres a
    // pixel.
    EXPECT_NEAR(x, 1e6f / 11811, 1e-3);  // 300 dots per inch
    std::vector<uint8_t> out(W * H * 3);
    ASSERT_EQ(ReadTif(Fixture("pil_rgb.tif").c_str(), out.data(), 3, W, H, nullptr, nullptr,
                      nullptr, nullptr, nullptr, 0, 0, nullptr, 0, nullptr),
              1);
    EXPECT_EQ(Difference(out.data(), 3, Colour), 0);

    // A caller whose buffer holds one byte a pixel is refused rather than overrun; with a grey
    // mode the decoder writes one byte a pixel and the read goes ahead.
    std::vector<uint8_t> grey(W * H);
    int error = 0;
    // The buffer has 37 * 23 = 851 bytes, while the colour pixels need 2553.
    EXPECT_EQ(ReadTif(Fixture("pil_rgb.tif").c_str(), grey.data(), 1, W, H, nullptr, nullptr,
                      nullptr, nullptr, &error, 0, 0, nullptr, 0, nullptr),
              0);
    EXPECT_EQ(error, -4);
    // Same file and same buffer; only the grey mode changes from 0 to 1. Just the return value is
    // checked here, not the grey values.
    EXPECT_EQ(ReadTif(Fixture("pil_rgb.tif").c_str(), grey.data(), 1, W, H, nullptr, nullptr,
                      nullptr, nullptr, &error, 0, 1, nullptr, 0, nullptr),
              1);
    // Nor is a caller that expects more bytes a pixel than the decoder writes: its rows would
    // come out packed at another pitch.
    std::vector<uint8_t> wide(W * H * 4);
    // Cleared so that the -4 expected below cannot be the one left by the first refusal.
    error = 0;
    // A row of 4-byte pixels would be 148 bytes long, but the decoder's rows are 111.
    EXPECT_EQ(ReadTif(Fixture("pil_rgb.tif").c_str(), wide.data(), 4, W, H, nullptr, nullptr,
                      nullptr, nullptr, &error, 0, 0, nullptr, 0, nullptr),
              0);
    EXPECT_EQ(error, -4);
}

// Depths other than whole 8, 16 and 32-bit samples, float samples behind a codec and codecs
// that pack a large picture into a few hundred bytes: each comes back as its writer stored it.
TEST(ImageInterop, TiffsOfOtherDepthsAndCodecs) {
    // Computed in float and only then widened to double, which loses nothing, so the comparison
    // can be exact. At x = 7, y = 0 it gives 7000 / 7 - 1000.5 = -0.5: negative values and
    // fractions both occur.
    const auto float32 = [](int x, int y) {
        return double{static_cast<float>(Grey16(x, y)) / 7.0f - 1000.5f};
    };
    const auto bits1 = [](int x, int y) { return Grey8(x, y) >= 128 ? 255.0 : 0.0; };
    const auto bits1White = [](int x, int y) {
        return Grey8(x, y) >= 128 ? 0.0 : 255.0;
    };  // 1 is black
    // The picture is 3000 x 3000, with the 16-bit pattern in its top-left 37 x 23 pixels and zeros
    // elsewhere. That is what lets it pack so small.
    const auto corner = [](int x, int y) { return x < W && y < H ? Grey16(x, y) * 1.0 : 0.0; };
    struct Case {
        const char* name;
        int bits;  // of the pixels delivered
        int side;  // 0: the fixtures' 37 x 23
        std::function<double(int, int)> expected;
    };
    // Four-bit samples are stretched by 17, so 15 becomes 255, unlike the indices of the 4-bit
    // bitmap. Twelve-bit samples are not stretched: 5000 % 4096 = 904 is delivered as 904 in a
    // 16-bit pixel.
    const Case cases[] = {
        {"tifffile_float32.tif", 32, 0, float32},
        {"tiffcp_float32_lzw.tif", 32, 0, float32},
        {"tiffcp_float32_deflate.tif", 32, 0, float32},
        {"tiffcp_float32_lzw_predictor3.tif", 32, 0, float32},
        {"tiffcp_float32_deflate_predictor3.tif", 32, 0, float32},
        {"tifffile_bits1.tif", 8, 0, bits1White},
        {"pil_bits1.tif", 8, 0, bits1},
        {"hand_bits4.tif", 8, 0, [](int x, int y) { return (x + y) % 16 * 17.0; }},
        {"hand_bits12.tif", 16, 0, [](int x, int y) { return Grey16(x, y) % 4096 * 1.0; }},
        {"tiffcp_big16_zstd.tif", 16, 3000, corner},
        {"tiffcp_big16_lzma.tif", 16, 3000, corner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = c.side > 0 ? c.side : W, h = c.side > 0 ? c.side : H;
        int width = 0, height = 0, error = 0;
        BITMAPINFOHEADER header{};
        // Not an ASSERT, because that would leave the test at the first bad file. A failure is
        // recorded and the loop goes on, so one run reports on every codec. The size is compared
        // before any pixels are read, as the buffer is built from the expected size.
        if (ReadTifHeader(Fixture(c.name).c_str(), 0, &width, &height, nullptr, nullptr, &header,
                          nullptr, nullptr, &error, nullptr, nullptr, nullptr) != 1 ||
            header.biBitCount != c.bits || width != w || height != h) {
            ADD_FAILURE() << "header: error " << error << ", " << header.biBitCount << " bits, "
                          << width << " x " << height;
            continue;
        }
        const int bytes = c.bits / 8;
        // The cast comes first so that the whole product is computed in size_t.
        std::vector<uint8_t> out(static_cast<size_t>(w) * h * bytes);
        if (ReadTif(Fixture(c.name).c_str(), out.data(), bytes, w, h, nullptr, nullptr, nullptr,
                    nullptr, &error, 0, 0, nullptr, 0, nullptr) != 1) {
            ADD_FAILURE() << "pixels: error " << error;
            continue;
        }
        // Mismatches are counted and checked once per file; a big picture has 9 million pixels,
        // and a message for each would bury the result.
        int wrong = 0;
        for (int i = 0; i < h; ++i)
            for (int x = 0; x < w; ++x) {
                // A byte offset, since the buffer is raw bytes whatever the depth. FieldAt copies
                // the sample out, so the offset needs no alignment.
                const size_t at = (static_cast<size_t>(i) * w + x) * bytes;
                double value = out[at];
                if (bytes == 2)
                    value = FieldAt<uint16_t>(out, at);
                else if (bytes == 4)
                    value = FieldAt<float>(out, at);
                // The comparison adds 1 for a mismatch and 0 for a match. A NaN differs from
                // everything and so counts as wrong.
                wrong += value != c.expected(x, h - 1 - i);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ImageInterop, PngsAndJpgsFromPil) {
    struct Case {
        const char* name;
        int bits;
        // 96 dots per inch is 96 / 0.0254, rounded to 3780; 11811 is 300 dots per inch.
        int perMetre;
        int greyMode;
        // What the decoder writes in this grey mode, which need not be bits / 8: pil_rgba.png has
        // 32 bits, but mode 0 drops the alpha and writes 3 bytes, while mode -1 keeps all 4. Mode
        // 3 turns the colour file into one byte a pixel, equal to its blue channel.
        int pixelBytes;
        double meanTolerance;  // lossy files; the others must match exactly
        std::function<int(int, int, int)> expected;
    };
    const auto grey = [](int x, int y, int) { return Grey8(x, y); };
    const Case cases[] = {
        {"pil_grey8_phys.png", 8, 100000, 0, 1, 0, grey},
        {"pil_grey8.png", 8, 3780, 0, 1, 0, grey},  // no pHYs: 96 dots per inch
        {"pil_rgb.png", 24, 3780, 0, 3, 0, Colour},
        {"pil_rgba.png", 32, 3780, -1, 4, 0,
         [](int x, int y, int b) { return b == 3 ? 200 : Colour(x, y, b); }},
        {"pil_rgba.png", 32, 3780, 0, 3, 0, Colour},
        {"pil_rgb.png", 24, 3780, 3, 1, 0, [](int x, int y, int) { return Colour(x, y, 0); }},
        {"pil_grey8.jpg", 8, 11811, 0, 1, 2, grey},
        {"pil_rgb.jpg", 24, 3780, 0, 3, 16, Colour},  // a harsh pattern, chroma subsampled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " grey mode " << c.greyMode);
        BITMAPINFOHEADER header{};
        PrivateImageBlock block{};
        int present = 7;
        ASSERT_EQ(ReadJpgPngHeader(Fixture(c.name).c_str(), &header, nullptr, &block, &present), 1);
        EXPECT_EQ(header.biBitCount, c.bits);
        EXPECT_EQ(header.biWidth, W);
        EXPECT_EQ(header.biHeight, H);
        EXPECT_EQ(header.biXPelsPerMeter, c.perMetre);
        EXPECT_EQ(block.low, -1);
        EXPECT_EQ(present, 7);  // no item: not written
        // ReadJpgPng is given neither the buffer's size nor the bytes per pixel, so pixelBytes and
        // greyMode of a case have to agree.
        std::vector<uint8_t> out(static_cast<size_t>(W * H * c.pixelBytes));
        ASSERT_EQ(ReadJpgPng(Fixture(c.name).c_str(), out.data(), nullptr, nullptr, nullptr,
                             nullptr, c.greyMode, 0),
                  1);
        if (c.meanTolerance > 0)
            EXPECT_LE(Difference(out.data(), c.pixelBytes, c.expected, true), c.meanTolerance);
        else
            EXPECT_EQ(Difference(out.data(), c.pixelBytes, c.expected), 0);
    }
    // JPG pixels decode exactly as PIL decodes them.
    for (const auto& [jpg, decoded, bytes] :
         {std::tuple{"pil_grey8.jpg", "pil_grey8_jpg_decoded.png", 1},
          std::tuple{"pil_rgb.jpg", "pil_rgb_jpg_decoded.png", 3}}) {
        // Both files go through ReadJpgPng, the second being a lossless PNG, so row order and
        // channel order cancel out and any difference comes from decoding the JPG.
        std::vector<uint8_t> ours(W * H * bytes), theirs(W * H * bytes);
        ASSERT_EQ(
            ReadJpgPng(Fixture(jpg).c_str(), ours.data(), nullptr, nullptr, nullptr, nullptr, 0, 0),
            1);
        ASSERT_EQ(ReadJpgPng(Fixture(decoded).c_str(), theirs.data(), nullptr, nullptr, nullptr,
                             nullptr, 0, 0),
                  1);
        EXPECT_EQ(ours, theirs) << jpg;
    }
    // PNG stores 16-bit samples with the high byte first, so on a little-endian machine this
    // passes only if the reader swaps them.
    std::vector<uint16_t> out(W * H);
    ASSERT_EQ(ReadJpgPng(Fixture("pil_grey16.png").c_str(), out.data(), nullptr, nullptr, nullptr,
                         nullptr, 0, 0),
              1);
    EXPECT_EQ(Grey16Difference(out.data()), 0);
}

// Runs the checker beside the fixtures over the files in `folder`; its output explains a failure.
void CheckWithDebianTools(const std::string& folder) {
    // Missing tools skip the check instead of failing it. GTEST_SKIP, like ASSERT_NE below,
    // returns from this function only, so a caller would carry on after it; both also require a
    // void function.
    if (std::system("/usr/bin/python3 -c 'import PIL, tifffile' 2>/dev/null") != 0 ||
        std::system("command -v exiftool >/dev/null && command -v tiffinfo >/dev/null") != 0)
        GTEST_SKIP() << "python3-pil, python3-tifffile, exiftool or tiffinfo missing";
    // The pipe carries standard output alone, so standard error is joined to it; otherwise a
    // Python traceback would be missing from the failure message.
    const std::string command =
        "/usr/bin/python3 " + Fixture("check_written.py") + " " + folder + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    // pclose waits for the checker and gives 0 only if it exited with 0. The output is read to its
    // end first, so the checker is never cut off while still writing.
    EXPECT_EQ(pclose(pipe), 0) << output;
}

TEST(ImageInterop, FilesTarvelWritesOpenInDebianTools) {
    tq::test::TempDir dir;
    // Bottom-up buffers of the fixtures' patterns.
    std::vector<uint8_t> grey(W * H), colour(W * H * 3);
    std::vector<uint16_t> grey16(W * H);
    std::vector<uint32_t> grey32(W * H);
    // The reverse of what Difference does: buffer row i receives picture row H - 1 - i, so the
    // writers get the picture bottom-up.
    for (int i = 0; i < H; ++i)
        for (int x = 0; x < W; ++x) {
            const int y = H - 1 - i;
            grey[i * W + x] = Grey8(x, y);
            grey16[i * W + x] = Grey16(x, y);
            // From x = 1 on the values exceed 65535, so a writer that kept just 16 bits of a
            // sample would be noticed.
            grey32[i * W + x] = 70000u * x + y;
            for (int b = 0; b < 3; ++b) colour[(i * W + x) * 3 + b] = Colour(x, y, b);
        }
    PrivateImageBlock block{};
    block.low = 100;
    block.high = 3000;
    block.density = 100000;
    // Returns a string by value; the temporary lives until the end of the full expression, so
    // c_str() stays valid during each call below.
    const auto file = [&](const char* name) { return dir.file(name); };
    ASSERT_EQ(SaveBmp(file("t_grey8.bmp").c_str(), grey.data(), W, H, 10, 10, 256, nullptr, &block,
                      nullptr, 0, 0, 1, 0, 0),
              1);
    ASSERT_EQ(SaveBmp(file("t_rgb24.bmp").c_str(), colour.data(), W, H, 10, 10, 0, nullptr, nullptr,
                      nullptr, 0, 0, 3, 0, 0),
              1);
    ASSERT_EQ(WriteTif(file("t_grey8.tif").c_str(), grey.data(), 1, W, H, 10, 10, 0, nullptr,
                       &block, nullptr, nullptr, nullptr, 0, 0, -1, nullptr),
              1);
    ASSERT_EQ(WriteTif(file("t_grey16.tif").c_str(), grey16.data(), 2, W, H, 12, 12, 0, nullptr,
                       &block, nullptr, nullptr, nullptr, 0, 0, -1, nullptr),
              1);
    ASSERT_EQ(WriteTif(file("t_grey32.tif").c_str(), grey32.data(), 4, W, H, 200, 200, 0, nullptr,
                       nullptr, nullptr, nullptr, nullptr, 0, 0, -1, nullptr),
              1);
    // 70000 columns do not fit a 16-bit width field, so the TIFF directory has to use 32-bit ones.
    // As 70000 % 251 = 222, the second row starts with another value than the first and exchanged
    // rows can be told apart.
    std::vector<uint8_t> wide(70000 * 2);
    for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<uint8_t>(i % 251);
    ASSERT_EQ(WriteTif(file("t_wide.tif").c_str(), wide.data(), 1, 70000, 2, 10, 10, 0, nullptr,
                       nullptr, nullptr, nullptr, nullptr, 0, 0, -1, nullptr),
              1);
    ASSERT_EQ(WriteJpgPng(file("t_grey8.png").c_str(), 90, 1, grey.data(), W, H, 10, 10, nullptr,
                          &block, 0, 0),
              1);
    ASSERT_EQ(WriteJpgPng(file("t_grey8.jpg").c_str(), 100, 1, grey.data(), W, H, 10, 10, nullptr,
                          &block, 0, 0),
              1);
    // Has to come last: the checker looks at the folder as a whole, and each ASSERT above ends the
    // test before it could run on an incomplete set.
    CheckWithDebianTools(dir.path().string());
}

}  // namespace
