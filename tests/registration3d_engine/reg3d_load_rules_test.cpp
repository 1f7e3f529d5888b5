// The display range "Load" gives each preview, the caption block and the identity question.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "registration3d/engine/reg3d_load_rules.h"

namespace {

// The record points into the caller's vector instead of copying it, so the vector must outlive the
// record and not be resized.
Img3DRecord PreviewWithCounts(int bytesPerPixel, std::vector<float>& histogram) {
    Img3DRecord r;
    r.outputKind = bytesPerPixel;
    r.displayLow = 0;
    r.displayHigh = bytesPerPixel == 2 ? 65535 : 255;
    r.dataHigh = r.displayHigh;
    r.histogram = histogram.data();
    return r;
}

}  // namespace

// The upper limit becomes the last value below the level's bin: level 100 gives 99 for 8 bits, and
// level 128 gives 128 x 256 - 1 = 32767 for 16 bits. Level 255 keeps the full scale, 255 or 65535.
TEST(Reg3DLoadRules, TheLevelOfOneFilledBinNarrowsTheWindowBelowFullScale) {
    struct Case {
        int bytes, bin, dataHigh, displayHigh;
    };
    const Case cases[] = {
        {1, 2, 1, 1},           {1, 100, 99, 99},       {1, 254, 253, 253},     {1, 255, 255, 255},
        {2, 128, 32767, 32767}, {2, 254, 65023, 65023}, {2, 255, 65535, 65535},
    };
    for (const Case& c : cases) {
        std::vector<float> h(256, 0.0f);
        h[0] = 1e6f;  // bin 0 never counts
        h[c.bin] = 5000;
        Img3DRecord r = PreviewWithCounts(c.bytes, h);
        EXPECT_EQ(RegistrationDataLevel(h.data()), c.bin);
        NarrowToDataLevel(r);
        EXPECT_EQ(r.dataHigh, c.dataHigh) << c.bytes << " " << c.bin;
        EXPECT_EQ(r.displayHigh, c.displayHigh) << c.bytes << " " << c.bin;
        EXPECT_EQ(r.dataLow, 0);
    }
}

TEST(Reg3DLoadRules, TheLevelDropsASparseTailAndKeepsTheLowestBins) {
    std::vector<float> h(256, 0.0f);
    // 100000 counts at 50, a thousandth or less of them scattered up to 240: the tail is cut.
    h[50] = 100000;
    h[240] = 40;
    h[200] = 40;
    // Summed from the top, 40 + 40 = 80 stays below a thousandth of the counts (about 100), so the
    // level lands just above bin 50. The 30 added next bring the sum to 110 at bin 120, hence 121.
    EXPECT_EQ(RegistrationDataLevel(h.data()), 51);
    h[120] = 30;  // the running sum passes a thousandth at bin 120
    EXPECT_EQ(RegistrationDataLevel(h.data()), 121);
    std::vector<float> low(256, 0.0f);
    low[1] = 10;
    EXPECT_EQ(RegistrationDataLevel(low.data()), 1);
    EXPECT_EQ(RegistrationDataLevel(std::vector<float>(256, 0.0f).data()), 0);
    // Without a histogram, or with colour voxels, nothing changes.
    Img3DRecord colour;
    colour.outputKind = 3;
    colour.displayHigh = 200;
    NarrowToDataLevel(colour);
    EXPECT_EQ(colour.displayHigh, 200);
}

TEST(Reg3DLoadRules, TheCaptionBlockKeepsItsOffsetsAndCutsLongTexts) {
    RegDisplaySelection block;
    // The 0x55 fill exposes bytes that the call would leave unwritten, such as 2 and 194.
    std::memset(&block, 0x55, sizeof block);
    const std::string longName(80, 'r'), longSize(40, '9');
    FillDisplaySelection(block, 2, 5, PoseCaption(RigidTransParams{}, true), longName, longSize,
                         "8x24x24");
    // Raw bytes pin the layout: the texts start at 3, 67, 131 and 163, which leaves 64, 64 and 32
    // bytes for the first three with their closing zero. So 80 letters are cut to 63 and 40 digits
    // to 31.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&block);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 5);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 3)),
              "Shifts(pixel): 0.0, 0.0, 0.0, rotation(deg): 0.0, 0.0, 0.0");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 67)), std::string(63, 'r'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 131)), std::string(31, '9'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 163)), "8x24x24");
    EXPECT_EQ(bytes[194], 0);

    // Long numbers push the caption past its field; it stops at 63 characters, leaving room for
    // the zero.
    RigidTransParams wide;
    for (float& s : wide.shift) s = -123456.25f;
    for (float& a : wide.angle) a = 359.96f;
    EXPECT_EQ(PoseCaption(wide, true).size(), 63u);
    EXPECT_EQ(PoseCaption(wide, false), "");
}

// Letter case and the trailing digits are ignored but, unlike in the name check of
// ReadCoRegistration, the folder counts: /d and /e differ.
TEST(Reg3DLoadRules, OnlyEqualDigitCountsCanNameOneDataset) {
    EXPECT_TRUE(SameDataset("/d/Scan_0001.tif", 4, "/d/scan_0007.TIF", 4));
    EXPECT_FALSE(SameDataset("/d/scan_0001.tif", 4, "/d/scan_00000001.tif", 8));
    EXPECT_FALSE(SameDataset("/d/scan_0001.tif", 4, "/e/scan_0001.tif", 4));
    // The inset steps from 2 to 3 between sizes 24 and 25.
    EXPECT_EQ(DefaultVoiInset(32), 3);
    EXPECT_EQ(DefaultVoiInset(25), 3);
    EXPECT_EQ(DefaultVoiInset(24), 2);
}
