// Garbled and cut copies of real files go through every reader: each call must return cleanly
// (success or a failure code), never read or write outside its buffers (the sanitizers watch).
#include <gtest/gtest.h>

#include <random>

#include "formats/bmp_file.h"
#include "formats/jpg_png_file.h"
#include "formats/tif_file.h"
#include "tests/formats/image_file_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using tq::test::FileBytes;
using tq::test::Fixture;
using tq::test::WriteFileBytes;

// Reads `path` through the reader of its kind into a destination of exactly the bytes that its
// header announces, so that the sanitizers see a single byte written past it.
void ReadThrough(const std::string& path, const std::string& kind) {
    BITMAPINFOHEADER header{};
    int width = 0, height = 0, error = 0;
    bool ok = false;
    if (kind == "bmp") {
        RGBQUAD palette[256];
        PrivateImageBlock block{};
        ok = ReadBmpHeader(path.c_str(), &header, &block, palette, &error) == 1;
        width = header.biWidth;
        height = header.biHeight;
    } else if (kind == "tif") {
        ok = ReadTifHeader(path.c_str(), 0, &width, &height, nullptr, nullptr, &header, nullptr,
                           nullptr, &error, nullptr, nullptr, nullptr) == 1;
    } else {
        ok = ReadJpgPngHeader(path.c_str(), &header, &error, nullptr, nullptr) == 1;
        width = header.biWidth;
        height = header.biHeight;
    }
    if (!ok) {
        EXPECT_NE(error, 0);
        return;
    }
    // Bytes a pixel as each read below is asked for: BMP with grey mode 1 (colour to one grey
    // byte, 1- and 4-bit to one byte) and rows padded to 4 bytes; TIFF with the header's depth;
    // JPG and PNG with grey mode 5 (colour to one grey byte).
    const int bits = header.biBitCount;
    const uint64_t pixelBytes = kind == "bmp"   ? (bits <= 8 || bits == 24 ? 1 : bits / 8)
                                : kind == "tif" ? bits / 8
                                                : (bits >= 24 ? 1 : bits / 8);
    uint64_t rowBytes = uint64_t(std::max(width, 0)) * pixelBytes;
    if (kind == "bmp") rowBytes = (rowBytes + 3) / 4 * 4;
    const uint64_t size = rowBytes * uint64_t(std::max(height, 0));
    if (size == 0 || size > (uint64_t{4} << 20)) return;
    std::vector<uint8_t> out(size);
    RGBQUAD palette[256];
    if (kind == "bmp")
        ReadBmp(path.c_str(), out.data(), palette, nullptr, nullptr, 1, &error, 0, 1);
    else if (kind == "tif")
        ReadTif(path.c_str(), out.data(), bits / 8, width, height, palette, nullptr, nullptr,
                nullptr, &error, 0, 0, nullptr, 0, nullptr);
    else
        ReadJpgPng(path.c_str(), out.data(), nullptr, nullptr, nullptr, &error, 5, 0);
}

TEST(ImageCorruption, GarbledAndCutFilesNeverCrash) {
    tq::test::TempDir dir;
    const std::pair<const char*, const char*> files[] = {
        {"pil_grey8.bmp", "bmp"},         {"pil_rgb24.bmp", "bmp"},
        {"hand_bits4.bmp", "bmp"},        {"tifffile_grey16.tif", "tif"},
        {"tiffcp_grey16_lzw.tif", "tif"}, {"tiffcp_grey8_tiled.tif", "tif"},
        {"pil_rgb.tif", "tif"},           {"tiffcp_float32_lzw_predictor3.tif", "tif"},
        {"hand_bits12.tif", "tif"},       {"pil_bits1.tif", "tif"},
        {"tifffile_float32.tif", "tif"},  {"pil_grey8_phys.png", "png"},
        {"pil_rgba.png", "png"},          {"pil_grey8.jpg", "jpg"},
        {"pil_rgb.jpg", "jpg"},
    };
    std::mt19937 random(20261217);
    for (const auto& [name, kind] : files) {
        SCOPED_TRACE(name);
        const auto original = FileBytes(Fixture(name));
        ASSERT_FALSE(original.empty());
        const std::string path = dir.file(std::string("x.") + kind);
        for (int round = 0; round < 120; ++round) {
            auto bytes = original;
            if (round % 3 == 0) {
                bytes.resize(random() % bytes.size());
            } else {
                // A few bytes changed, most often in the header where the sizes and offsets are.
                const int changes = 1 + static_cast<int>(random() % 4);
                for (int c = 0; c < changes; ++c) {
                    const size_t span =
                        round % 3 == 1 ? std::min<size_t>(bytes.size(), 256) : bytes.size();
                    bytes[random() % span] = static_cast<uint8_t>(random());
                }
            }
            WriteFileBytes(path, bytes);
            ReadThrough(path, kind);
        }
    }
}

}  // namespace
