// Down-sampling proposals for large datasets, and the open dialog's texts and names.
#include <gtest/gtest.h>

#include <cmath>

#include "document/engine/downsample_factors.h"
#include "document/engine/open_selection.h"
#include "formats/dataset_recognition.h"

namespace {

constexpr uint64_t kMega = 1024 * 1024;

TEST(DownsampleFactors, ProposalsAroundTheLimit) {
    const uint64_t limit = 512 * kMega;
    const struct {
        uint64_t total;
        int factor;
    } cases[] = {
        {limit, 1},        // exactly the limit: nothing to reduce
        {513 * kMega, 1},  // first estimate 1, quotient within 1.2 x the limit
        {640 * kMega, 2},  // estimate 1 raised once
        {300ull * 2000 * 2000, 2},
        {60'000'000'000ull, 5},  // beyond 32 bits: 60 gigavoxels
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeDownsampleFactor(c.total, limit, 1, 1, 1), c.factor) << c.total;
    // The largest limit (50000 million) is not a 32-bit count either.
    EXPECT_EQ(ComputeDownsampleFactor(60'000'000'000ull, 50000 * kMega, 1, 1, 1), 1);
    EXPECT_EQ(ComputeDownsampleFactor(200'000'000'000ull, 50000 * kMega, 1, 1, 1), 2);
}

// A limit below 1 or pixel sizes that give no finite factor are refused (0), never converted.
TEST(DownsampleFactors, NoLimitOrNoPixelSizeIsRefused) {
    const uint64_t total = 2048ull * 2048 * 2048;
    EXPECT_EQ(ComputeDownsampleFactor(total, 0, 1, 1, 1), 0);
    EXPECT_EQ(ComputeDownsampleFactor(0, 0, 1, 1, 1), 0);
    EXPECT_EQ(ComputeDownsampleFactor(total, 512 * kMega, 0, 1, 1), 0);
    EXPECT_EQ(ComputeDownsampleFactor(total, 512 * kMega, NAN, 1, 1), 0);
    EXPECT_EQ(ComputeDownsampleFactor(total, 1, 1, 1, 1), 2048);
}

TEST(DownsampleFactors, CoarserAxesReducedLess) {
    int fx, fy, fz;
    ComputeAxisFactors(fx, fy, fz, 2, 1, 1, 2);
    EXPECT_EQ((std::vector<int>{fx, fy, fz}), (std::vector<int>{2, 2, 1}));
    ComputeAxisFactors(fx, fy, fz, 4, 10, 20, 10);
    EXPECT_EQ((std::vector<int>{fx, fy, fz}), (std::vector<int>{4, 2, 4}));
    ComputeAxisFactors(fx, fy, fz, 1, 1, 1, 2);
    EXPECT_EQ((std::vector<int>{fx, fy, fz}), (std::vector<int>{1, 1, 1}));
}

TEST(OpenSelection, TypeCodesNavigationFilesAndTexts) {
    const std::pair<const char*, int> codes[] = {
        {"a.BMP", 1}, {"a.jpg", 2}, {"a.png", 2}, {"a.Tif", 4},  {"a.iif", 4},
        {"a.f4f", 5}, {"a.dcm", 6}, {"a.txt", 0}, {"a.jpeg", 0}, {"noext", 0}};
    for (const auto& [name, code] : codes) EXPECT_EQ(OpenTypeCode(name), code) << name;
    EXPECT_EQ(NavigationFileSuffix("/d/Scan_SPR.bmp"), "_spr");
    EXPECT_EQ(NavigationFileSuffix("/d/scan_pp2.tif"), "_pp2");
    EXPECT_EQ(NavigationFileSuffix("_spr.bmp"), "");  // only after the first character
    EXPECT_EQ(NavigationFileSuffix("/d/scan_spr0001.bmp"), "");

    DatasetInfo info{};
    BITMAPINFOHEADER header{};
    header.biWidth = 2000;
    header.biHeight = 1800;
    info.iTotalSeq = 300;
    EXPECT_EQ(ImageSizeText(info, header), "Image size: 300x2000x1800");
    info.iTotalSeq = 0;
    info.iFilesFound = 1;
    EXPECT_EQ(ImageSizeText(info, header), "Image size: 2000x1800");
    info.iFilesFound = 3;
    EXPECT_EQ(ImageSizeText(info, header), "");
    EXPECT_EQ(NewSizeText(300, header, 2, 2, 2), "New size:  150x1000x900");

    float px, py, pz;
    header.biXPelsPerMeter = 100000;  // 10 micrometres
    header.biYPelsPerMeter = 0;
    DownsamplePixelSizes(header, 3, px, py, pz);
    EXPECT_FLOAT_EQ(px, 0.01f);
    EXPECT_FLOAT_EQ(py, 0.01f);
    EXPECT_FLOAT_EQ(pz, 0.03f);
}

}  // namespace
