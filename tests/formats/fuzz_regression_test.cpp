// Inputs that once crashed or stalled a reader under the fuzzers (fuzz/corpus/*/regression-*),
// read again by the test build's sanitizers, with what each reader must now say about them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/PrivateImageBlock.h"
#include "formats/curve_file.h"
#include "formats/failure_reasons.h"
#include "formats/jpg_png_file.h"
#include "formats/old_scan_log.h"
#include "formats/scan_log.h"
#include "formats/tif_file.h"

namespace {

// Builds the path from the source directory set at compile time, so the tests do not depend on the
// directory they are run from.
std::string Corpus(const std::string& target, const std::string& name) {
    return std::string(TARVEL_SOURCE_DIR) + "/fuzz/corpus/" + target + "/" + name;
}

// The reader returns 0 for failure and puts the reason in `error`, which starts at 0, so the code
// checked at the end must come from this call.
TEST(FuzzRegression, PngChunkClaimingMoreThanTheFileIsRefusedAtOnce) {
    BITMAPINFOHEADER header{};
    PrivateImageBlock block{};
    int error = 0;
    EXPECT_EQ(ReadJpgPngHeader(Corpus("png", "regression-exif-claims-gigabytes.png").c_str(),
                               &header, &error, &block, nullptr),
              0);
    EXPECT_EQ(error, kErrorCorruptFile);
}

// An oversized resolution does not make the file unreadable: the header still reads with 1, and
// the value stops at the field's upper limit.
TEST(FuzzRegression, TifResolutionBeyondTheDensityFieldIsCut) {
    BITMAPINFOHEADER header{};
    int error = 0;
    ASSERT_EQ(ReadTifHeader(Corpus("tif", "regression-resolution-overflow.tif").c_str(), 0, nullptr,
                            nullptr, nullptr, nullptr, &header, nullptr, nullptr, &error, nullptr,
                            nullptr, nullptr),
              1);
    // Taking the larger of the two accepts the cut on either axis.
    EXPECT_EQ(std::max(header.biXPelsPerMeter, header.biYPelsPerMeter), INT32_MAX);
}

TEST(FuzzRegression, TifSizeIsTheDecodedPictureSizeWhenTheDecoderReadsIt) {
    const std::string path = Corpus("tif", "regression-decoder-sees-another-size.tif");
    BITMAPINFOHEADER header{};
    int width = 0, height = 0, error = 0;
    ASSERT_EQ(ReadTifHeader(path.c_str(), 0, &width, &height, nullptr, nullptr, &header, nullptr,
                            nullptr, &error, nullptr, nullptr, nullptr),
              1);
    EXPECT_EQ(width, header.biWidth);
    EXPECT_EQ(height, header.biHeight);
    // A buffer of exactly that size takes the pixels (the sanitizers watch its end).
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * (header.biBitCount / 8));
    // The result is not checked: either outcome is allowed as long as nothing is written past the
    // buffer.
    ReadTif(path.c_str(), pixels.data(), header.biBitCount / 8, width, height, nullptr, nullptr,
            nullptr, nullptr, &error, 0, 0, nullptr, 0, nullptr);
}

// Here the header reads well and only the pixel read fails, so the mismatch has to be caught while
// decoding, before a wider picture overruns a buffer sized from the directory.
TEST(FuzzRegression, TifPixelsOfAnotherSizeThanTheDirectoryAreRefused) {
    const std::string path = Corpus("tif", "regression-codec-picture-wider-than-directory.tif");
    BITMAPINFOHEADER header{};
    int width = 0, height = 0, error = 0;
    ASSERT_EQ(ReadTifHeader(path.c_str(), 0, &width, &height, nullptr, nullptr, &header, nullptr,
                            nullptr, &error, nullptr, nullptr, nullptr),
              1);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    EXPECT_EQ(ReadTif(path.c_str(), pixels.data(), 1, width, height, nullptr, nullptr, nullptr,
                      nullptr, &error, 0, 0, nullptr, 0, nullptr),
              0);
    EXPECT_EQ(error, kErrorCorruptFile);
}

// The value is held at 255 instead of wrapping; a wrapped 500 would show up as 244.
TEST(FuzzRegression, OldLogFieldsBeyondTheirTypesAreCut) {
    AcqInfo info;
    ASSERT_EQ(
        ReadOldScanLog(Corpus("old_scan_log", "regression-beam-hardening-500.txt").c_str(), info),
        1);
    EXPECT_EQ(info.beamHardeningSuggestion, 255);
}

// The row count from the first call sizes the columns that the second call fills, so both must
// count rows alike. There are no expectations on the values: the test passes when no column is
// overrun.
TEST(FuzzRegression, CurveRowsAreTheRowsTheDescriptionReports) {
    const std::string path = Corpus("curve", "regression-tab-header-read-two-ways.txt");
    // Tries up to three blocks and stops at the first one the reader does not report.
    for (int block = 0; block < 3; ++block) {
        int rows = 0, curves = 0;
        if (!ReadCurveFileF(path.c_str(), &rows, &curves, block, nullptr, nullptr, nullptr)) break;
        // Columns exactly that long, never null (also for no rows); the sanitizer watches their ends.
        std::unique_ptr<float[]> columns[9];
        // Plain pointers for the call; `columns` owns the memory and frees it at the end of each
        // round. A negative row count would become a huge size_t and make the allocation throw,
        // which fails the test.
        float* c[9];
        for (int i = 0; i < 9; ++i)
            c[i] = (columns[i] = std::make_unique<float[]>(static_cast<size_t>(rows))).get();
        ReadCurveFile(path.c_str(), block, rows, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7],
                      c[8]);
    }
}

// The cut works at the lower end too: a value below the 16-bit range becomes INT16_MIN and keeps
// its sign, and the log as a whole is still accepted.
TEST(FuzzRegression, ScanLogOpticalAxisBeyondItsFieldIsCut) {
    AcqInfo info;
    std::string report;
    ASSERT_EQ(ReadScanLog(Corpus("scan_log", "regression-optical-axis-beyond-16-bits.log").c_str(),
                          info, report),
              1);
    EXPECT_EQ(info.opticalAxis, INT16_MIN);
}

}  // namespace
