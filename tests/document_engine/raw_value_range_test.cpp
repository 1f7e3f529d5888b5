// The grey-mapping range of float stacks and Interfile data, over hand-made stack files.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "document/engine/raw_value_range.h"
#include "formats/interfile_header.h"
#include "tests/support/temp_dir.h"

namespace {

// A float stack of `slices` images of 4 x 2 pixels, slice z filled with values[z].
std::string WriteStack(const tq::test::TempDir& dir, const std::string& name,
                       const std::vector<float>& values, float headerMin, float headerMax) {
    // Words not set below stay zero. The slices follow this header directly, which is why the data
    // offset is the header's own size.
    RawStackHeader header{};
    header.word[kRawImageCount] = float(values.size());
    header.word[kRawWidth] = 4;
    header.word[kRawHeight] = 2;
    header.word[kRawBitsPerPixel] = 32;
    header.word[kRawPixelType] = 3;
    header.word[kRawDataOffset] = sizeof(RawStackHeader);
    header.word[kRawMinValue] = headerMin;
    header.word[kRawMaxValue] = headerMax;
    const std::string path = dir.file(name);
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(&header, sizeof header, 1, file);
    for (float value : values) {
        // Eight floats make the 4 x 2 pixels of one slice, so values[z] is both the minimum and
        // the maximum of slice z.
        const std::vector<float> slice(8, value);
        std::fwrite(slice.data(), sizeof(float), slice.size(), file);
    }
    std::fclose(file);
    return path;
}

// The header ranges 10 to 50 and 0 to 30 join to 0 to 50. The pixels are all 0, so a range taken
// from them could not end at 60.
TEST(RawValueRange, HeaderRangesOfTheStackWidened) {
    tq::test::TempDir dir;
    RawRangeSource source;
    source.stackFiles = {WriteStack(dir, "s0000.f4f", {0}, 10, 50),
                         WriteStack(dir, "s0001.f4f", {0}, 0, 30)};
    float low = 0, high = 0;
    std::string report;
    ASSERT_TRUE(FindRawValueRange(source, low, high, report));
    EXPECT_FLOAT_EQ(low, -2.5f);   // 0 - 5 % of 50
    EXPECT_FLOAT_EQ(high, 60.0f);  // 50 + 20 %
}

// A header whose minimum equals its maximum gives no range, so the pixels are read. Slices 0, 8
// and 16 count, with the values 5, 25 and -15. Their span of 40 adds 2 below and 8 above, which
// gives -17 to 33.
TEST(RawValueRange, EqualHeaderRangesScanEveryEighthSlice) {
    tq::test::TempDir dir;
    std::vector<float> values(17, 5.0f);
    values[3] = 1000;  // not scanned
    values[8] = 25;
    values[16] = -15;
    RawRangeSource source;
    source.stackFiles = {WriteStack(dir, "s0000.f4f", values, 7, 7)};
    source.dataPath = source.stackFiles[0];
    source.width = 4;
    source.height = 2;
    source.slices = 17;
    float low = 0, high = 0;
    std::string report;
    ASSERT_TRUE(FindRawValueRange(source, low, high, report));
    EXPECT_FLOAT_EQ(low, -15.0f - 2.0f);
    EXPECT_FLOAT_EQ(high, 25.0f + 8.0f);
}

TEST(RawValueRange, FailuresNameTheirCause) {
    tq::test::TempDir dir;
    RawRangeSource source;
    // A minimum above the maximum is an error, not a reason to scan the pixels as an equal pair
    // is.
    source.stackFiles = {WriteStack(dir, "s0000.f4f", {0}, 50, 10)};
    float low = 0, high = 0;
    std::string report;
    EXPECT_FALSE(FindRawValueRange(source, low, high, report));
    EXPECT_EQ(report, "\nInvalid file header (invalid minimum/maximum range). ");

    // The equal header values force the scan. The header comes from the stack file, which exists,
    // and the pixels from dataPath, which does not, so the report must name dataPath.
    RawRangeSource missing;
    missing.stackFiles = {WriteStack(dir, "t0000.f4f", {0}, 3, 3)};
    missing.dataPath = dir.file("gone.f4f");
    missing.width = 4;
    missing.height = 2;
    missing.slices = 1;
    report.clear();
    EXPECT_FALSE(FindRawValueRange(missing, low, high, report));
    EXPECT_EQ(report, "\nFailed to read data: " + dir.file("gone.f4f"));
}

TEST(RawValueRange, InterfileFormatsGiveTheirRange) {
    InterfileHeader header{};
    RawRangeSource source;
    source.interfile = &header;
    struct Case {
        uint8_t format, bytes;
        float low, high;
    };
    // With no stack file the range follows from the number format and the bytes per pixel. For one
    // unsigned byte d is 255 * 0.05 = 12.75, so -12.75 to 306 is expected.
    for (const Case c :
         {Case{kUnsignedInteger, 1, 0, 255}, Case{kSignedInteger, 1, -239, 239},
          Case{kSignedInteger, 2, -61439, 61439}, Case{kUnsignedInteger, 2, 0, 65535}}) {
        header.numberFormat = c.format;
        header.bytesPerPixel = c.bytes;
        float low = 0, high = 0;
        std::string report;
        ASSERT_TRUE(FindRawValueRange(source, low, high, report));
        const float d = (c.high - c.low) * 0.05f;
        EXPECT_FLOAT_EQ(low, c.low - d);
        EXPECT_FLOAT_EQ(high, c.high + 4 * d);
    }
}

}  // namespace
