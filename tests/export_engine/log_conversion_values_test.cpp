/*
 * Feeds a table of inputs to ComputeLogConversionValues and checks which of its two optional
 * results, a conversion range and a Hounsfield slope and intercept, come back and with what
 * numbers. Each row becomes one named test: the body copies the row into a UnitInputs, passes the
 * grey window and the output's full scale beside it, and compares flags before values. Rows share
 * no state, so a new case needs only a new row.
 */
#include <gtest/gtest.h>

#include "export/engine/log_conversion_values.h"

namespace {

// Inputs run down to outputFullScale and expected results follow. Where an expected flag is false
// its numbers are not compared, and the rows leave them at 0.
struct ConversionCase {
    const char* name;
    DatasetKind kind;
    int8_t inversion;
    float min, max;
    uint8_t per2Pi;  // 0: the range is stored divided by 2 pi
    float slope, intercept;
    int sourceBits;
    bool eightBitVolume;
    float low, high;
    float outputFullScale;
    bool hasRange;
    float convMin, convMax;
    bool hasHounsfield;
    float huSlope, huIntercept;
};

// Inverted greys run backwards: for range 0 to 2 and window 64 to 192, convMin is 2 x (255 - 64) /
// 255 = 1.498 and convMax is 2 x (255 - 192) / 255 = 0.494, so the minimum is the larger. For
// Hounsfield values with slope 1 and intercept -1000, the same window gives (192 - 64) / 255 =
// 0.502 and -1000 + 64 = -936.
const ConversionCase kCases[] = {
    {"InvertedEightBit", DatasetKind::CrossSections, -1, 0.0f, 2.0f, 1, 0, 0, 8, false, 64, 192,
     255, true, 1.4980392f, 0.4941176f, false, 0, 0},
    {"StoredPerTwoPi", DatasetKind::CrossSections, -1, 0.0f, 2.0f, 0, 0, 0, 8, false, 64, 192, 255,
     true, 1.4980392f * 6.283185f, 0.4941176f * 6.283185f, false, 0, 0},
    {"SingleImageHasNoHounsfield", DatasetKind::SingleImage, 1, 0.0f, 1.0f, 1, 1.0f, -1000, 8,
     false, 0, 255, 255, true, 0.0f, 1.0f, false, 0, 0},
    {"HounsfieldEightBit", DatasetKind::CrossSectionsTimeBins, 0, 0, 0, 1, 1.0f, -1000, 8, false,
     64, 192, 255, false, 0, 0, true, 0.5019608f, -936.0f},
    {"NoInversionNoRange", DatasetKind::CrossSections, 0, 0.0f, 2.0f, 1, 0, 0, 8, false, 0, 255,
     255, false, 0, 0, false, 0, 0},
    {"DegenerateRange", DatasetKind::CrossSections, 1, 1.0f, 1.00001f, 1, 0, 0, 8, false, 0, 255,
     255, false, 0, 0, false, 0, 0},
    // A 16-bit page-store source written as 16-bit images: the slope spans the 65535 values
    // written, not 255.
    {"SixteenBitOutput", DatasetKind::CrossSections, 0, 0, 0, 1, 0.1f, 0, 16, false, 1000, 3000,
     65535, false, 0, 0, true, 2000 * 0.1f / 65535, 100.0f},
    {"DeepSourceEightBitCopy", DatasetKind::CrossSections, 1, 0.0f, 1.0f, 1, 0.1f, 0, 16, true, 0,
     255, 255, true, 0.0f, 1.0f, true, 0.1f * 65535 / 255, 0.0f},
};

class LogConversionValuesTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(LogConversionValuesTest, MatchesTheTable) {
    const ConversionCase& c = GetParam();
    UnitInputs in;
    in.kind = c.kind;
    in.inversion = c.inversion;
    in.conversionMin = c.min;
    in.conversionMax = c.max;
    in.noMinMaxScaling = c.per2Pi;
    in.huSlope = c.slope;
    in.huIntercept = c.intercept;
    in.sourceBits = c.sourceBits;
    in.volumeInMemory3D = c.eightBitVolume;
    const LogConversionValues v = ComputeLogConversionValues(in, c.low, c.high, c.outputFullScale);
    // The flags stop the test on a mismatch, so the values below are compared only when both sides
    // agree that they exist.
    ASSERT_EQ(v.hasRange, c.hasRange);
    ASSERT_EQ(v.hasHounsfield, c.hasHounsfield);
    if (c.hasRange) {
        EXPECT_NEAR(v.convMin, c.convMin, 1e-5f);
        EXPECT_NEAR(v.convMax, c.convMax, 1e-5f);
    }
    if (c.hasHounsfield) {
        EXPECT_NEAR(v.huSlope, c.huSlope, 1e-5f);
        // Near -936 neighbouring floats are about 0.00006 apart, so the tolerance of the other
        // values would be too tight here.
        EXPECT_NEAR(v.huIntercept, c.huIntercept, 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LogConversionValuesTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
