/*
 * Checks that pictures of several formats arrive in a CDib with the right bytes, depth and colour
 * table, and that a saved bitmap reads back. Expected pixels come from the format's own reader,
 * from stored decoded pixels, from Pillow or from arithmetic worked out in the test. Small TIFF
 * and raw stack files are written to a temporary folder first, then loaded, so their sample values
 * are known. Comparisons run over the whole image buffer, and since rows are padded to four bytes
 * the padding takes part in them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "display/engine/CDib.h"
#include "display/engine/image_file_info.h"
#include "formats/bmp_file.h"
#include "formats/dicom/dicom_reader.h"
#include "formats/jpg_png_file.h"
#include "formats/raw_stack.h"
#include "formats/tif_file.h"
#include "platform/ReplacingFile.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Fixture(const std::string& folder, const std::string& name) {
    return std::string(TARVEL_SOURCE_DIR) + "/tests/formats/" + folder + "/" + name;
}

// Needs a bitmap that holds a picture, because a failed load can leave GetBits null. The copy
// includes the padding at the end of each row.
std::vector<uint8_t> Bits(const CDib& dib) {
    return {dib.GetBits(), dib.GetBits() + dib.GetImageSize()};
}

// What the file's own reader gives for a picture laid out as the bitmap's header says.
std::vector<uint8_t> ReaderPixels(const std::string& path, int type, const CDib& dib) {
    const BITMAPINFOHEADER& h = *dib.GetHeader();
    std::vector<uint8_t> out(dib.GetImageSize());
    RGBQUAD palette[256];
    int error = 0, ok = 0;
    const int bytes = h.biBitCount / 8;
    // A row of three 8-bit pixels is 3 bytes packed and 4 padded, so the two differ whenever the
    // row size is not a multiple of four.
    const size_t packed = static_cast<size_t>(h.biWidth) * bytes, padded = dib.GetBytesPerLine();
    // The BMP and DICOM readers fill a buffer in the bitmap's own layout, so their output is
    // returned as it is. A failed read gives an empty vector, which cannot equal the bits of a
    // loaded picture and so fails the comparison.
    if (type == kImageBmp) {
        ok = ReadBmp(path.c_str(), out.data(), palette, nullptr, nullptr, 1, &error, 0, 0);
        return ok ? out : std::vector<uint8_t>{};
    }
    if (type == kImageDicom) {
        float lo, hi;
        ok = ReadDicom(path.c_str(), out.data(), &h, 0, palette, 1, 0, &error, &lo, &hi, nullptr);
        return ok ? out : std::vector<uint8_t>{};
    }
    std::vector<uint8_t> rows(packed * h.biHeight);
    if (type == kImageTif)
        ok = ReadTif(path.c_str(), rows.data(), bytes, h.biWidth, h.biHeight, palette, nullptr,
                     nullptr, nullptr, &error, 0, h.biBitCount == 8 ? 4 : 0, nullptr, 0, nullptr);
    else
        ok = ReadJpgPng(path.c_str(), rows.data(), palette, nullptr, nullptr, &error, 0, 0);
    if (!ok) return {};
    std::fill(out.begin(), out.end(), 0);
    // Spreads the packed rows to the padded row length and leaves the gap at 0, so the bitmap's
    // padding must be 0 as well to compare equal.
    for (int r = 0; r < h.biHeight; ++r)
        std::memcpy(out.data() + r * padded, rows.data() + r * packed, packed);
    return out;
}

TEST(DibFiles, TypeFromTheName) {
    // Letter case does not matter, and a bare "tif" counts even without a dot. The longer spelling
    // is accepted for TIFF but not for JPEG, which gives 0.
    const struct {
        const char* name;
        int type;
    } cases[] = {{"a.bmp", 1},  {"A.BMP", 1}, {"x.tif", 4}, {"x.TIFF", 4}, {"p.jpg", 2},
                 {"p.jpeg", 0}, {"p.PNG", 3}, {"s.f4f", 5}, {"d.dcm", 6},  {"tif", 4},
                 {"if", 0},     {"x.raw", 0}, {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(ImageFileTypeFromName(c.name), c.type) << c.name;
}

TEST(DibFiles, DebianMadeFixturesLoadAsTheirReadersGiveThem) {
    // The colour TIFF is expected with 8 bits, while the colour BMP, PNG, JPEG and DICOM files
    // keep 24. The 16-bit DICOM file is brought down to 8 as well.
    const struct {
        const char* folder;
        const char* name;
        int type;
        int bitCount;
    } cases[] = {
        {"image_fixtures", "pil_grey8.bmp", 1, 8},
        {"image_fixtures", "pil_rgb24.bmp", 1, 24},
        {"image_fixtures", "pil_grey8.png", 3, 8},
        {"image_fixtures", "pil_rgb.png", 3, 24},
        {"image_fixtures", "pil_grey8.jpg", 2, 8},
        {"image_fixtures", "pil_rgb.jpg", 2, 24},
        {"image_fixtures", "tifffile_grey8.tif", 4, 8},
        {"image_fixtures", "tiffcp_grey8_deflate.tif", 4, 8},
        {"image_fixtures", "tiffcp_grey8_tiled.tif", 4, 8},
        {"image_fixtures", "pil_rgb.tif", 4, 8},
        {"dicom_fixtures", "grey8_explicit.dcm", 6, 8},
        {"dicom_fixtures", "u16_frames_explicit.dcm", 6, 8},
        {"dicom_fixtures", "rgb_explicit.dcm", 6, 24},
        {"dicom_fixtures", "palette8.dcm", 6, 8},
    };
    for (const auto& c : cases) {
        const std::string path = Fixture(c.folder, c.name);
        CDib dib;
        std::string report;
        int high = -1, low = -1;
        const int loaded = c.type == kImageBmp ? dib.ReadBmpFile(path.c_str(), report)
                           : c.type == kImageDicom
                               ? dib.ReadDicomFile(path.c_str(), 0, &high, &low, report)
                           : c.type == kImageTif ? dib.LoadTif(path.c_str(), nullptr, nullptr)
                                                 : dib.LoadJpgPng(path.c_str());
        // Has to stop the test on failure, because the header is used next and ReaderPixels sizes
        // its buffers from it.
        ASSERT_EQ(loaded, 1) << c.name << " " << report;
        EXPECT_EQ(dib.GetHeader()->biBitCount, c.bitCount) << c.name;
        EXPECT_EQ(Bits(dib), ReaderPixels(path, c.type, dib)) << c.name;
        // After loading, the original table must match the current one in all 256 entries, so the
        // file's own colours are still at hand if the current table is changed.
        if (c.bitCount == 8) {
            ASSERT_NE(dib.GetOriginalTable(), nullptr) << c.name;
            EXPECT_EQ(
                std::memcmp(dib.GetOriginalTable(), dib.GetColorTable(), 256 * sizeof(RGBQUAD)), 0)
                << c.name;
        }
        if (c.type != kImageBmp && c.type != kImageDicom) {
            EXPECT_EQ(dib.GetScheme(), -2) << c.name;
        }
    }
}

TEST(DibFiles, DicomRowsLieBottomUpAsPydicomDecodedThem) {
    CDib dib;
    std::string report;
    const std::string path = Fixture("dicom_fixtures", "grey8_explicit.dcm");
    ASSERT_EQ(dib.ReadDicomFile(path.c_str(), 0, nullptr, nullptr, report), 1);
    const std::string pixels =
        tq::test::ReadFileBytes(Fixture("dicom_fixtures", "grey8_explicit.pixels"));
    const int w = dib.GetHeader()->biWidth, h = dib.GetHeader()->biHeight;
    // Guards the indexing below, which takes the stored pixels as w * h bytes without padding.
    ASSERT_EQ(pixels.size(), static_cast<size_t>(w) * h);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(dib.GetBits()[(h - 1 - r) * dib.GetBytesPerLine() + x],
                      static_cast<uint8_t>(pixels[r * w + x]));
}

TEST(DibFiles, OneAndFourBitBmpShowAsEightBit) {
    CDib dib;
    std::string report;
    ASSERT_EQ(dib.ReadBmpFile(Fixture("image_fixtures", "pil_bits1.bmp").c_str(), report), 1);
    EXPECT_EQ(dib.GetHeader()->biBitCount, 8);
    ASSERT_EQ(dib.GetPaletteSize(), 256);  // white arrives as 255 and needs its entry
    EXPECT_EQ(dib.GetColorTable()[255].rgbGreen, 255);
    // Entry 7 lies beyond the two colours of a 1-bit file, so this shows that the table goes on as
    // a grey ramp.
    EXPECT_EQ(dib.GetColorTable()[7].rgbRed, 7);
    for (uint32_t i = 0; i < dib.GetImageSize(); ++i) {
        const uint8_t v = dib.GetBits()[i];
        ASSERT_TRUE(v == 0 || v == 255) << i;
    }

    // Loads into the same object again, so the second picture has to replace the first one
    // completely.
    ASSERT_EQ(dib.ReadBmpFile(Fixture("image_fixtures", "hand_bits4.bmp").c_str(), report), 1);
    EXPECT_EQ(dib.GetHeader()->biBitCount, 8);
    EXPECT_EQ(Bits(dib), ReaderPixels(Fixture("image_fixtures", "hand_bits4.bmp"), kImageBmp, dib));
}

// A 16-bit TIFF written by the program's own writer.
std::string WriteTif16(const tq::test::TempDir& dir, const std::vector<uint16_t>& pixels, int w,
                       int h) {
    // The name is the same on each call, so a file has to be loaded before the next one is written
    // into the same folder.
    const std::string path = dir.file("slice.tif");
    int error = 0;
    EXPECT_EQ(WriteTif(path.c_str(), pixels.data(), 2, w, h, 10, 10, 0, nullptr, nullptr, nullptr,
                       &error, nullptr, 0, 0, 0, nullptr),
              1);
    return path;
}

TEST(DibFiles, SixteenBitTiffMapsThroughItsBrightestSample) {
    tq::test::TempDir dir;
    std::vector<uint16_t> pixels = {0, 600, 1000, 100, 0x1234, 7, 300, 900};
    // Replaces 0x1234, which is 4660, so that 1000 is the brightest sample and the expected top is
    // 1200.
    pixels[4] = 1000;
    CDib dib;
    int high = 0, low = -1;
    ASSERT_EQ(dib.LoadTif(WriteTif16(dir, pixels, 4, 2).c_str(), &high, &low), 1);
    // The top is 1.2 times the brightest sample: 1000 gives 1200 here and 1300 gives 1560 below.
    EXPECT_EQ(high, 1200);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(dib.GetBits()[1], 128);  // 600 of 1200
    // The product is about 212.5 before the half is added, right on the edge between 212 and 213,
    // so the expected value repeats the float arithmetic instead of naming a number.
    EXPECT_EQ(dib.GetBits()[2], static_cast<uint8_t>(255.0f / 1200 * 1000 + 0.5f));
    EXPECT_EQ(dib.GetScheme(), -2);

    const std::vector<uint16_t> bright = {1200, 1300, 5, 0};
    ASSERT_EQ(dib.LoadTif(WriteTif16(dir, bright, 2, 2).c_str(), &high, &low), 1);
    EXPECT_EQ(high, 1560);
    // A picture with one value throughout does not follow the 1.2 rule, which would give 600; it
    // gets the full 16-bit range.
    const std::vector<uint16_t> constant(6, 500);
    ASSERT_EQ(dib.LoadTif(WriteTif16(dir, constant, 3, 2).c_str(), &high, &low), 1);
    EXPECT_EQ(high, 65535);
    // Without the outs each byte is the sample's high byte.
    const std::vector<uint16_t> plain = {0x1234, 0xFF00, 0x00FF, 0x8000};
    ASSERT_EQ(dib.LoadTif(WriteTif16(dir, plain, 4, 1).c_str(), nullptr, nullptr), 1);
    EXPECT_EQ(Bits(dib), (std::vector<uint8_t>{0x12, 0xFF, 0x00, 0x80}));
}

// A raw image stack as the reconstruction writes it: 256-byte float header, then the images.
std::string WriteRawStack(const tq::test::TempDir& dir, int w, int h, int bits, int type, float lo,
                          float hi, const void* pixels, size_t bytes) {
    // Zeroes the words that are not set below. Counts and sizes are stored as floats too, hence
    // the casts.
    RawStackHeader header{};
    header.word[kRawImageCount] = 1;
    header.word[kRawWidth] = static_cast<float>(w);
    header.word[kRawHeight] = static_cast<float>(h);
    header.word[kRawBitsPerPixel] = static_cast<float>(bits);
    header.word[kRawPixelType] = static_cast<float>(type);
    // Must equal the size of the header, because the pixels are appended straight after it.
    header.word[kRawDataOffset] = 256;
    header.word[kRawPixelSizeX] = header.word[kRawPixelSizeY] = 0.01f;
    header.word[kRawMinValue] = lo;
    header.word[kRawMaxValue] = hi;
    std::string file(reinterpret_cast<const char*>(&header), sizeof header);
    file.append(static_cast<const char*>(pixels), bytes);
    const std::string path = dir.file("stack.f4f");
    tq::test::WriteFileBytes(path, file);
    return path;
}

TEST(DibFiles, RawStacksMapToEightBits) {
    tq::test::TempDir dir;
    CDib dib;
    std::string report;
    // A flat picture with both header limits at 0 has no span to scale by and comes out as 127.
    // Each row of three pixels ends in one padding byte of 0.
    const std::vector<float> threes(6, 3.0f);
    ASSERT_EQ(dib.ReadRawStackFile(WriteRawStack(dir, 3, 2, 32, 2, 0, 0, threes.data(), 24).c_str(),
                                   0, report),
              1);
    EXPECT_EQ(Bits(dib), (std::vector<uint8_t>{127, 127, 127, 0, 127, 127, 127, 0}));
    EXPECT_EQ(dib.GetPaletteSize(), 256);

    // Values that are not numbers or are infinite map without undefined conversions.
    const float inf = std::numeric_limits<float>::infinity(),
                nan = std::numeric_limits<float>::quiet_NaN();
    // With limits 0 and 10, not-a-number and minus infinity go to 0 and infinity to 255. The 5
    // works out at 127.5 and is cut to 127, not rounded up as in the TIFF mapping.
    const std::vector<float> odd = {nan, inf, -inf, 5.0f};
    ASSERT_EQ(dib.ReadRawStackFile(WriteRawStack(dir, 4, 1, 32, 2, 0, 10, odd.data(), 16).c_str(),
                                   0, report),
              1);
    EXPECT_EQ(Bits(dib), (std::vector<uint8_t>{0, 255, 0, 127}));
    ASSERT_EQ(dib.ReadRawStackFile(WriteRawStack(dir, 4, 1, 32, 2, 0, 0, odd.data(), 16).c_str(), 0,
                                   report),
              1);
    EXPECT_EQ(dib.GetBits()[0], 0);

    // With limits 150 and 250, 100 falls below the range and clips to 0, while 200 lies halfway
    // and is cut to 127.
    const std::vector<uint16_t> words = {100, 150, 200, 250};
    ASSERT_EQ(dib.ReadRawStackFile(
                  WriteRawStack(dir, 4, 1, 16, 0, 150, 250, words.data(), 8).c_str(), 0, report),
              1);
    EXPECT_EQ(Bits(dib), (std::vector<uint8_t>{0, 0, 127, 255}));
    ASSERT_EQ(dib.ReadRawStackFile(WriteRawStack(dir, 4, 1, 16, 0, 0, 0, words.data(), 8).c_str(),
                                   0, report),
              1);
    // With both limits at 0, 16-bit samples are scaled by the full 65535, so 250 becomes about
    // 0.97 and is cut to 0.
    EXPECT_EQ(dib.GetBits()[3], static_cast<uint8_t>(250 * (255.0f / 65535)));

    const std::vector<uint8_t> bytes = {1, 2, 3, 4};
    ASSERT_EQ(dib.ReadRawStackFile(WriteRawStack(dir, 4, 1, 8, 0, 0, 0, bytes.data(), 4).c_str(), 0,
                                   report),
              1);
    EXPECT_EQ(Bits(dib), bytes);
    EXPECT_TRUE(report.empty());

    // The 32-bit stacks above have pixel type 2 and the 16-bit and 8-bit ones type 0, so 32 bits
    // with type 0 is a pair the loader refuses.
    const std::string wrong = WriteRawStack(dir, 2, 1, 32, 0, 0, 0, threes.data(), 8);
    EXPECT_EQ(dib.ReadRawStackFile(wrong.c_str(), 0, report), 0);
    EXPECT_EQ(report, "Invalid file " + wrong + ": BitsPerPixel=32, PixelType=0 ");
    // The object held a picture from the previous load; a refused file leaves it with none.
    EXPECT_EQ(dib.GetBits(), nullptr);
}

TEST(DibFiles, SaveBmpPutsTheBitsAfterTheTable) {
    tq::test::TempDir dir;
    CDib dib;
    // Five 8-bit pixels take 8 bytes a row with padding, so the three rows fill 24 bytes. The
    // largest fill value is 23 * 11 = 253, which still fits a byte, so each position has its own
    // value.
    dib.Create({5, 3}, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
    for (uint32_t i = 0; i < dib.GetImageSize(); ++i)
        dib.GetBits()[i] = static_cast<uint8_t>(i * 11);
    const std::string path = dir.file("saved.bmp");
    ReplacingFile file;
    ASSERT_EQ(file.Create(path.c_str()), 0);
    ASSERT_EQ(dib.SaveBmp(file), 1);
    // The file is read by its path only after this step has put the written data in place.
    ASSERT_EQ(file.Commit(false), 0);
    const std::string bytes = tq::test::ReadFileBytes(path);
    // The headers take 14 + 40 = 54 bytes and the table 1024, so the pixels start at 1078 and the
    // file ends at 1102.
    ASSERT_EQ(bytes.size(), 54u + 4 * 256 + 24);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // The two fields sit at offsets 2 and 10, which are not aligned for a 32-bit read, so they are
    // copied out.
    uint32_t offset = 0, size = 0;
    std::memcpy(&size, bytes.data() + 2, 4);
    std::memcpy(&offset, bytes.data() + 10, 4);
    EXPECT_EQ(offset, 54u + 4 * 256);
    EXPECT_EQ(size, bytes.size());
    EXPECT_EQ(bytes.substr(offset), std::string(reinterpret_cast<const char*>(dib.GetBits()), 24));

    CDib back;
    std::string report;
    ASSERT_EQ(back.ReadBmpFile(path.c_str(), report), 1);
    EXPECT_EQ(Bits(back), Bits(dib));

    // Pillow reads the same pixels, top row first.
    const std::string out = tq::test::RunPython(
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
        "print(im.mode, im.size, list(im.getdata()))\n",
        {path});
    // The top row is the last in memory and starts at byte 16, hence 16 * 11 = 176. Bytes 5 to 7
    // of each row are padding and do not appear.
    EXPECT_EQ(out,
              "P (5, 3) [176, 187, 198, 209, 220, 88, 99, 110, 121, 132, 0, 11, 22, 33, 44]\n");
}

TEST(DibFiles, HeaderInfoByType) {
    BITMAPINFOHEADER info{};
    EXPECT_EQ(ReadImageFileInfo(Fixture("image_fixtures", "pil_rgb24.bmp").c_str(), &info, 1), 1);
    EXPECT_EQ(info.biBitCount, 24);
    EXPECT_EQ(ReadImageFileInfo(Fixture("image_fixtures", "pil_grey8.png").c_str(), &info, 2), 1);
    EXPECT_EQ(ReadImageFileInfo(Fixture("image_fixtures", "tifffile_grey16.tif").c_str(), &info, 4),
              1);
    EXPECT_EQ(info.biBitCount, 16);
    EXPECT_GT(
        ReadImageFileInfo(Fixture("dicom_fixtures", "u16_frames_explicit.dcm").c_str(), &info, 6),
        0);
    // The same PNG succeeds under 2 above and fails under 3, the number ImageFileTypeFromName
    // gives for PNG, so that result cannot be passed on here unchanged.
    EXPECT_EQ(ReadImageFileInfo(Fixture("image_fixtures", "pil_grey8.png").c_str(), &info, 3), 0);
    EXPECT_EQ(ReadImageFileInfo(Fixture("image_fixtures", "missing.bmp").c_str(), &info, 1), 0);
}

}  // namespace
