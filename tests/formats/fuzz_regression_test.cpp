// Inputs that once crashed or stalled a reader under the fuzzers (fuzz/corpus/*/regression-*),
// read again by the test build's sanitizers, with what each reader must now say about them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/PrivateImageBlock.h"
#include "formats/failure_reasons.h"
#include "formats/jpg_png_file.h"
#include "formats/old_scan_log.h"
#include "formats/tif_file.h"

namespace {

std::string Corpus(const std::string& target, const std::string& name)
{
    return std::string(TARVEL_SOURCE_DIR) + "/fuzz/corpus/" + target + "/" + name;
}

TEST(FuzzRegression, PngChunkClaimingMoreThanTheFileIsRefusedAtOnce)
{
    BITMAPINFOHEADER header{};
    PrivateImageBlock block{};
    int error = 0;
    EXPECT_EQ(ReadJpgPngHeader(Corpus("png", "regression-exif-claims-gigabytes.png").c_str(), &header, &error,
                               &block, nullptr),
              0);
    EXPECT_EQ(error, kErrorCorruptFile);
}

TEST(FuzzRegression, TifResolutionBeyondTheDensityFieldIsCut)
{
    BITMAPINFOHEADER header{};
    int error = 0;
    ASSERT_EQ(ReadTifHeader(Corpus("tif", "regression-resolution-overflow.tif").c_str(), 0, nullptr, nullptr,
                            nullptr, nullptr, &header, nullptr, nullptr, &error, nullptr, nullptr, nullptr),
              1);
    EXPECT_EQ(std::max(header.biXPelsPerMeter, header.biYPelsPerMeter), INT32_MAX);
}

TEST(FuzzRegression, TifSizeIsTheDecodedPictureSizeWhenTheDecoderReadsIt)
{
    const std::string path = Corpus("tif", "regression-decoder-sees-another-size.tif");
    BITMAPINFOHEADER header{};
    int width = 0, height = 0, error = 0;
    ASSERT_EQ(ReadTifHeader(path.c_str(), 0, &width, &height, nullptr, nullptr, &header, nullptr, nullptr, &error,
                            nullptr, nullptr, nullptr),
              1);
    EXPECT_EQ(width, header.biWidth);
    EXPECT_EQ(height, header.biHeight);
    // A buffer of exactly that size takes the pixels (the sanitizers watch its end).
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * (header.biBitCount / 8));
    ReadTif(path.c_str(), pixels.data(), header.biBitCount / 8, width, height, nullptr, nullptr, nullptr, nullptr,
            &error, 0, 0, nullptr, 0, nullptr);
}

TEST(FuzzRegression, TifPixelsOfAnotherSizeThanTheDirectoryAreRefused)
{
    const std::string path = Corpus("tif", "regression-codec-picture-wider-than-directory.tif");
    BITMAPINFOHEADER header{};
    int width = 0, height = 0, error = 0;
    ASSERT_EQ(ReadTifHeader(path.c_str(), 0, &width, &height, nullptr, nullptr, &header, nullptr, nullptr, &error,
                            nullptr, nullptr, nullptr),
              1);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    EXPECT_EQ(ReadTif(path.c_str(), pixels.data(), 1, width, height, nullptr, nullptr, nullptr, nullptr, &error, 0, 0,
                      nullptr, 0, nullptr),
              0);
    EXPECT_EQ(error, kErrorCorruptFile);
}

TEST(FuzzRegression, OldLogFieldsBeyondTheirTypesAreCut)
{
    AcqInfo info;
    ASSERT_EQ(ReadOldScanLog(Corpus("old_scan_log", "regression-beam-hardening-500.txt").c_str(), info), 1);
    EXPECT_EQ(info.beamHardeningSuggestion, 255);
}

} // namespace
