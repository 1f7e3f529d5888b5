// The expected ball size and the scanner models of the 3-ball calibration.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "scantools/engine/ball_scanner_models.h"
#include "scantools/engine/ball_size.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(BallSize, RadiusAndLimitsFromTheGeometry) {
    // 1000 um at 10 um a pixel: r = trunc(50 + 1) = 51. U = 100 mm, V = 1024 x 10 / 2 um.
    const BallSize size = ComputeBallSize(1000, 10, 1024, 100);
    // V is 5120 um, so a0 = U / (U + V) and aY = U / (U - V), the divisors being 105120 and 94880.
    EXPECT_EQ(size.radius, 51);
    EXPECT_FLOAT_EQ(size.a0, 100000.0f / 105120.0f);
    EXPECT_FLOAT_EQ(size.aY, 100000.0f / 94880.0f);
    const float r2 = 51.0f * 51.0f;
    // The limits are half the disc area scaled by a0 squared and one and a half times the area
    // scaled by aY squared, about 3697 and 13615 pixels. Both are cut to whole numbers, not
    // rounded.
    EXPECT_EQ(size.minPixels, int(size.a0 * size.a0 * r2 * 3.1415926 * 0.5));
    EXPECT_EQ(size.maxPixels, int(size.aY * size.aY * r2 * 3.1415926 * 1.5));

    // Half the field of view at or beyond the source distance: aY clamped, Pmax with it.
    const BallSize beyond = ComputeBallSize(1000, 10, 4096, 10);  // V = 20480 > U = 10000
    EXPECT_FLOAT_EQ(beyond.aY, 1.0f);
    EXPECT_FLOAT_EQ(beyond.a0, 10000.0f / 30480.0f);
    EXPECT_EQ(beyond.maxPixels, int(r2 * 3.1415926 * 1.5));
    // Here U - V is zero, so the quotient does not exist; this case gives 5, unlike the 1 for V
    // beyond U.
    const BallSize equal = ComputeBallSize(1000, 10, 2000, 10);  // V = U
    EXPECT_FLOAT_EQ(equal.aY, 5.0f);
    // A source distance of 0 still gives a factor above zero.
    EXPECT_FLOAT_EQ(ComputeBallSize(1000, 10, 1024, 0).a0, 0.1f);
}

TEST(BallScannerModels, NamesIniTestsAndPromptTests) {
    EXPECT_STREQ(FindBallScannerModel("Korvane5120 micro-CT")->name, "Korvane5120");
    EXPECT_STREQ(FindBallScannerModel("XKorvane6310")->name, "Korvane6310");
    // The number alone does not name a model, although the same 5120 is found in the scanner name
    // above.
    EXPECT_EQ(FindBallScannerModel("5120 at offset 0"), nullptr);
    EXPECT_EQ(FindBallScannerModel("Korvane-1172 micro-CT"), nullptr);
    // Model order decides, not the place in the name; the reminder has its own order.
    EXPECT_STREQ(FindBallScannerModel("K5210-5230")->name, "Korvane5230");
    EXPECT_STREQ(FindBallSystemIniModel("K5210-5230")->name, "Korvane5210");
    // 5110 is a known scanner model, as used below, but has no entry in the reminder's list.
    EXPECT_EQ(FindBallSystemIniModel("Korvane5110"), nullptr);

    const BallScannerModel& m5120 = *FindBallScannerModel("K5120");
    const float good[3] = {263, 80, 0}, far[3] = {363, 80, 0};
    EXPECT_TRUE(BallIniValuesPass(m5120, good));
    EXPECT_FALSE(BallIniValuesPass(m5120, far));
    EXPECT_TRUE(BallPromptValuesPass(m5120, good));
    const BallScannerModel& m5230 = *FindBallScannerModel("K5230");
    // The prompt limit includes 20 and refuses 21, while the ini test still accepts 21: the two
    // tests have separate limits.
    const float edge[3] = {20, 180, 0}, past[3] = {21, 180, 0};
    EXPECT_TRUE(BallPromptValuesPass(m5230, edge));
    EXPECT_FALSE(BallPromptValuesPass(m5230, past));
    EXPECT_TRUE(BallIniValuesPass(m5230, past));
    const BallScannerModel& m5110 = *FindBallScannerModel("K5110");
    EXPECT_EQ(m5110.keyCount, 3);
    EXPECT_STREQ(m5110.promptTexts[2], "65.0");
    // The third value is 0 and 5110 has three keys, so the values count as missing even though the
    // prompt test passes.
    const float noStep[3] = {264, 27, 0};
    EXPECT_TRUE(BallPromptValuesPass(m5110, noStep));
    EXPECT_TRUE(BallModelValuesMissing(m5110, noStep));
    // Values close to zero count as missing too, not just exact zeros.
    const float small[3] = {0.002f, 0.009f, 0};
    EXPECT_TRUE(BallModelValuesMissing(m5120, small));
}

TEST(BallScannerModels, CameraTypeFromTheScanLog) {
    tq::test::TempDir dir;
    const std::string log = dir.file("s.log");
    // The log does not exist yet, which gives 0 just like a text without a known word.
    EXPECT_EQ(BallCameraTypeFromLog(log), 0);
    const struct {
        const char* text;
        int type;
    } cases[] = {{"  Micro CCD scan ", 2}, {"FLAT panel", 1}, {"ccd on flat", 2}, {"tomo", 0}};
    // Each pass overwrites the same key. Case is ignored, and "ccd" wins over "flat" when both
    // occur.
    for (const auto& c : cases) {
        WriteIniString(log.c_str(), "Acquisition", "Type Of Scan", c.text);
        EXPECT_EQ(BallCameraTypeFromLog(log), c.type) << c.text;
    }
}

}  // namespace
