/*
 * Checks the rules that turn a user's save choices into file extensions, format codes and
 * permitted options. Data depth, grey range and format together decide the extension, and the
 * resolution choice decides which of two saving roads applies. The remaining tests cover taking
 * stored choices over into the current ones, and the pixel size comparisons of the kind those
 * conditions rest on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registration3d/engine/reg_save_options.h"

namespace {

RegSaveOptions Options(int range, int format, int resolution = 0) {
    RegSaveOptions o;
    o.dataRange = range;
    o.fileFormat = format;
    o.resolution = resolution;
    return o;
}

}  // namespace

TEST(RegSaveOptions, ExtensionsAndCodesFollowDepthRangeAndFormat) {
    // The two extension columns differ only for 8-bit data at the original range, where the format
    // choice counts on the loaded road alone. An unlisted format such as 7 falls back to png.
    struct Case {
        int bytes, range, format;
        const char* extension;  // loaded road
        int code;               // the VOI saver's
        const char* written;    // original road
    };
    const Case cases[] = {
        {2, 1, 1, "tif", kRegTif, "tif"}, {2, 0, 1, "bmp", kRegBmp, "bmp"},
        {2, 0, 2, "jpg", kRegJpg, "jpg"}, {2, 0, 0, "png", kRegPng, "png"},
        {2, 0, 7, "png", kRegPng, "png"},
        // 8-bit data at the original range: by the format on the loaded road, png from disk.
        {1, 1, 1, "bmp", kRegPng, "png"}, {1, 1, 2, "jpg", kRegPng, "png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes, range " << c.range << ", format "
                                        << c.format);
        EXPECT_EQ(RegSeriesExtension(c.bytes, Options(c.range, c.format)), c.extension);
        EXPECT_EQ(RegSeriesFormatCode(c.bytes, Options(c.range, c.format)), c.code);
        // Resolution 1 selects the original road and 0 the loaded one, so the same call must give
        // either column.
        EXPECT_EQ(RegWrittenExtension(c.bytes, Options(c.range, c.format, 1)), c.written);
        EXPECT_EQ(RegWrittenExtension(c.bytes, Options(c.range, c.format, 0)), c.extension);
        // The code has to agree with the original road's extension, not the loaded one: the 8-bit
        // row with format 1 has kRegPng although its loaded extension is bmp.
        EXPECT_EQ(RegFormatExtension(c.code), std::string(c.written));
    }
    // A difference is tif only if both sides are tif and the original range is chosen. With range
    // 0 the format decides, so format 1 gives bmp even from two tif sides.
    EXPECT_EQ(RegDifferenceExtension("tif", "tif", Options(1, 2)), "tif");
    EXPECT_EQ(RegDifferenceExtension("tif", "jpg", Options(1, 2)), "jpg");
    EXPECT_EQ(RegDifferenceExtension("tif", "tif", Options(0, 1)), "bmp");
    EXPECT_EQ(RegDifferenceFormatCode("tif"), kRegTif);
    EXPECT_EQ(RegDifferenceFormatCode("bmp"), kRegBmp);
    EXPECT_EQ(RegDifferenceFormatCode("jpg"), kRegJpg);
    EXPECT_EQ(RegDifferenceFormatCode("png"), kRegPng);
    EXPECT_EQ(RegOutputBytes("tif"), 2);
    EXPECT_EQ(RegOutputBytes("png"), 1);
}

TEST(RegSaveOptions, ChoicesAreTakenOverUnderTheirConditions) {
    // The only 2 is in fourth place, which ties that place to fileFormat when it comes out as 2
    // below.
    const int32_t stored[6] = {1, 1, 1, 2, 1, 1};
    const RegSaveOptions chosen = RegSaveOptions::FromArray(stored);
    int32_t back[6] = {};
    chosen.ToArray(back);
    EXPECT_EQ(std::vector<int32_t>(back, back + 6), std::vector<int32_t>(stored, stored + 6));

    RegSaveOptions kept;
    // Region, range and format are taken over whatever the flags say. The combined image and the
    // reference are refused here, and resolution stays 0 because nothing was downsized.
    AdoptSaveChoices(kept, chosen, /*combinedAllowed=*/false, /*samePixelSize=*/true,
                     /*downsized=*/false);
    EXPECT_EQ(kept.combined, 0);
    EXPECT_EQ(kept.saveReference, 0);
    EXPECT_EQ(kept.resolution, 0);
    EXPECT_EQ(kept.region, 1);
    EXPECT_EQ(kept.dataRange, 1);
    EXPECT_EQ(kept.fileFormat, 2);
    // Being allowed isn't enough for a combined image: the pixel sizes must agree too. Downsized
    // data now lets resolution 1 through.
    AdoptSaveChoices(kept, chosen, true, false, true);
    EXPECT_EQ(kept.combined, 0);
    EXPECT_EQ(kept.resolution, 1);
    AdoptSaveChoices(kept, chosen, true, true, false);
    EXPECT_EQ(kept.combined, 1);
    EXPECT_EQ(kept.saveReference, 1);
}

TEST(RegSaveOptions, PixelSizesAgreeWithinATenthOfAPercent) {
    const float t[3] = {0.010f, 0.010f, 0.020f};
    // The limit lies between these two: 0.010009 is 0.09 percent above 0.010 and passes, 0.010011
    // is 0.11 percent above and doesn't.
    const float near[3] = {0.010009f, 0.010f, 0.020f};
    const float far[3] = {0.010011f, 0.010f, 0.020f};
    EXPECT_TRUE(SamePixelSizes(t, near));
    EXPECT_FALSE(SamePixelSizes(t, far));
    const float twice[3] = {0.020f, 0.020f, 0.040f};
    EXPECT_FALSE(IsDownsized(t, t, t, t));
    // One differing argument is enough, be it the third at double size or, next, the first at only
    // 0.11 percent off.
    EXPECT_TRUE(IsDownsized(t, t, twice, t));
    EXPECT_TRUE(IsDownsized(far, t, t, t));
}
