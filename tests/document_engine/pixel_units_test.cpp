/*
 * Checks how grey values become attenuation, Hounsfield or plain grey labels. One set of inputs
 * for a 16-bit cross-section dataset is varied field by field, first against the scale and offset
 * functions and then against the label formatter, whose unit choice depends on the same inputs.
 * The scale functions return 1 when the unit applies and 0 when it does not, and the label cases
 * show the formatter falling back to another unit.
 */
#include <gtest/gtest.h>

#include "document/engine/pixel_units.h"

namespace {

// Inversion 1, a conversion range of 0 to 0.1 and a slope of 1 make both physical units available,
// so a test can switch one off by changing a single field.
UnitInputs CrossSections16() {
    UnitInputs in;
    in.kind = DatasetKind::CrossSections;
    in.inversion = 1;
    in.conversionMin = 0;
    in.conversionMax = 0.1f;
    in.huSlope = 1;
    in.huIntercept = -1000;
    in.sourceBits = 16;
    in.windowMin = 0;
    in.windowMax = 65535;
    return in;
}

// The scale is the conversion range divided by the largest sample value, 65535 or 255, times
// 6.283185 unless noMinMaxScaling is set.
TEST(PixelUnits, AttenuationScale) {
    struct Case {
        int8_t inversion;
        uint8_t noScaling;
        bool memory3D;
        float scale, offset;
    } cases[] = {
        {1, 0, false, 0.1f * 6.283185f / 65535, 0},
        {1, 1, false, 0.1f / 65535, 0},
        {-1, 1, false, -0.1f / 65535, 0.1f},  // grey 0 is the value at the upper window end
        {1, 1, true, 0.1f / 255, 0},          // 3D from memory: 8-bit samples
    };
    for (const Case& c : cases) {
        UnitInputs in = CrossSections16();
        in.inversion = c.inversion;
        in.noMinMaxScaling = c.noScaling;
        in.volumeInMemory3D = c.memory3D;
        // The offset starts at -7 so that an expected 0 proves it was written.
        float scale = 0, offset = -7;
        ASSERT_EQ(AttenuationScale(in, &scale, &offset), 1);
        EXPECT_FLOAT_EQ(scale, c.scale);
        EXPECT_FLOAT_EQ(offset, c.offset);
    }
    UnitInputs none = CrossSections16();
    none.inversion = 0;
    // When the unit does not apply, the output keeps its old value, and a null offset pointer is
    // accepted.
    float untouched = 3;
    EXPECT_EQ(AttenuationScale(none, &untouched, nullptr), 0);
    EXPECT_EQ(untouched, 3);
    none = CrossSections16();
    // A conversion range this close to zero counts as no calibration.
    none.conversionMax = 0.00005f;
    EXPECT_FALSE(AttenuationApplies(none));
}

// The scale spreads the window of 2000 over 65535 steps. The offset is the value at the lower
// window end, 1 * 1000 - 1000 = 0.
TEST(PixelUnits, HounsfieldScale) {
    UnitInputs in = CrossSections16();
    in.windowMin = 1000;
    in.windowMax = 3000;
    float scale = 0, offset = 0;
    ASSERT_EQ(HounsfieldScale(in, &scale, &offset), 1);
    EXPECT_FLOAT_EQ(scale, 2000.0f / 65535);
    EXPECT_FLOAT_EQ(offset, 0);
    in.kind = DatasetKind::SingleImage;
    EXPECT_EQ(HounsfieldScale(in, &scale, &offset), 0);
    in.kind = DatasetKind::CrossSections;
    // A slope this small counts as no Hounsfield calibration, just like zero in the label cases.
    in.huSlope = 0.0001f;
    EXPECT_EQ(HounsfieldScale(in, &scale, &offset), 0);
}

// Each label is the value at its marker inside the window: with a window of 1000 to 3000 the
// lower default marker labels the lower window end, not 0.
TEST(PixelUnits, LabelsAtTheMarkers) {
    // Markers run from 0 to 255 across the window. Marker 51 is a fifth of the way, so the grey
    // value is 1000 + 400 = 1400, and slope 1 with intercept -1000 gives 400. For 8-bit grey the
    // window is not used: marker 100 is 39 percent, and 39 percent of 255 is 99.45, shown as 99.
    struct Case {
        int unit;
        float huSlope;
        int8_t inversion;
        int bits;
        int g, f;
        const char* lower;
        const char* upper;
    } cases[] = {
        {2, 1, 1, 16, 0, 255, "0", "2000 HU"},
        {2, 1, 1, 16, 51, 204, "400", "1600 HU"},
        // Negative values round half away from zero: -1000 HU is "-1000", not "-999".
        {2, -1, 1, 16, 0, 51, "-2000", "-2400 HU"},
        {2, -1, 1, 16, 1, 255, "-2008", "-4000 HU"},  // -2007.84
        {2, -0.5f, 1, 16, 0, 255, "-1500", "-2500 HU"},
        {2, 0, 1, 16, 0, 255, "1.000", "3.000 1/mm"},  // no HU slope: attenuation
        {2, 0, 0, 16, 0, 255, "1000", "3000"},         // neither: grey values
        {1, 1, 1, 16, 0, 255, "1.000", "3.000 1/mm"},
        {0, 1, 1, 16, 0, 255, "1000", "3000"},
        {0, 1, 1, 8, 0, 255, "0", "255"},  // 8-bit grey keeps the percent steps
        {0, 1, 1, 8, 100, 200, "99", "199"},
    };
    for (const Case& c : cases) {
        UnitInputs in = CrossSections16();
        in.huSlope = c.huSlope;
        in.inversion = c.inversion;
        in.noMinMaxScaling = 1;
        // 65.535 over 65535 steps makes one grey step worth 0.001, so grey 1000 reads 1.000.
        in.conversionMax = 65.535f;
        in.sourceBits = c.bits;
        in.windowMin = 1000;
        in.windowMax = 3000;
        std::string lower, upper;
        ASSERT_EQ(FormatUnitLabels(in, c.unit, c.g, c.f, lower, upper), 1);
        EXPECT_EQ(lower, c.lower) << c.unit << " " << c.g;
        EXPECT_EQ(upper, c.upper) << c.unit << " " << c.f;
    }
    std::string lower, upper;
    // One pair for each rule: the lower marker not below 0, the upper not above 255, and the two
    // not crossed.
    const std::pair<int, int> refused[] = {{-1, 255}, {0, 256}, {200, 100}};
    for (const auto& [g, f] : refused)
        EXPECT_EQ(FormatUnitLabels(CrossSections16(), 0, g, f, lower, upper), 0);
}

}  // namespace
