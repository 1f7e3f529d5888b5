/*
 * Checks how a voxel range on one axis is pushed out to a volume's edge or pulled back inside it,
 * and which names and texts are made for the saved box. The handler and starting-box tests copy a
 * VoiAxis, given as offset, size, limit and margin, let one function change the copy in place and
 * compare offset and size. The central-box and summary tests reuse one object from step to step,
 * so their later expectations depend on the earlier calls and the order matters.
 */
#include "export/engine/voi_option_rules.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Handler = std::function<void(VoiAxis&)>;

TEST(VoiOptionRules, ExtensionHandlersKeepTheFarEdgeOrMeetTheVolumesEdge) {
    struct Case {
        const char* name;
        Handler handler;
        VoiAxis in;
        int offset, size;
    };
    // Each lambda fixes the flag, so a table row needs no more than its axis. For 20 + 30 = 50,
    // checked (=)- moves the start to 0 and the size to 50, which keeps the far edge. A start past
    // the limit, such as 120, cannot stay: it becomes a quarter of 100, leaving 75 checked, or 71
    // cleared because the end then stays 4 short.
    const auto em = [](bool c) { return [c](VoiAxis& a) { ExtendEqualMinus(a, c); }; };
    const auto ep = [](bool c) { return [c](VoiAxis& a) { ExtendEqualPlus(a, c); }; };
    const auto pm = [](bool c) { return [c](VoiAxis& a) { ExtendPlusMinus(a, c); }; };
    const auto pp = [](bool c) { return [c](VoiAxis& a) { ExtendPlusPlus(a, c); }; };
    // Limit 100, margin 10.
    const Case cases[] = {
        {"(=)- checked", em(true), {20, 30, 100, 10}, 0, 50},
        {"(=)- cleared at 0", em(false), {0, 30, 100, 10}, 4, 26},
        {"(=)- cleared below 0", em(false), {-6, 30, 100, 10}, 4, 20},
        {"(=)- cleared inside", em(false), {20, 30, 100, 10}, 20, 30},
        {"(=)+ checked", ep(true), {20, 30, 100, 10}, 20, 80},
        {"(=)+ checked past the far edge", ep(true), {120, 30, 100, 10}, 25, 75},
        {"(=)+ cleared at the edge", ep(false), {20, 80, 100, 10}, 20, 76},
        {"(=)+ cleared past the far edge", ep(false), {102, 30, 100, 10}, 25, 71},
        {"(=)+ cleared inside", ep(false), {20, 30, 100, 10}, 20, 30},
        {"(+)- checked", pm(true), {20, 30, 100, 10}, -10, 60},
        {"(+)- cleared", pm(false), {-10, 60, 100, 10}, 0, 50},
        {"(+)+ checked", pp(true), {20, 30, 100, 10}, 20, 90},
        {"(+)+ cleared", pp(false), {20, 90, 100, 10}, 20, 80},
    };
    for (const Case& c : cases) {
        VoiAxis a = c.in;
        c.handler(a);
        EXPECT_EQ(a.offset, c.offset) << c.name;
        EXPECT_EQ(a.size, c.size) << c.name;
    }
}

TEST(VoiOptionRules, StartingBoxComesInsideThroughTheHandlers) {
    struct Case {
        VoiAxis in;
        int offset, size;
    };
    // The fourth number picks the rule: 0 keeps the box 4 voxels inside each edge, a positive
    // margin lets it reach that far outside. With both sides over, -6 + 120 ends at 114; the start
    // becomes 4, the end 96, and the size 92.
    const Case cases[] = {
        {{-6, 30, 100, 0}, 4, 20},     // unrotated: 4 in, far edge kept
        {{60, 50, 100, 0}, 60, 36},    // ... and 4 pixels inside the far edge
        {{-6, 30, 100, 10}, -10, 34},  // rotated: into the margin
        {{60, 60, 100, 10}, 60, 50},   // width - offset + margin
        {{-6, 120, 100, 0}, 4, 92},    // both sides
        {{10, 20, 100, 0}, 10, 20},
    };
    for (const Case& c : cases) {
        VoiAxis a = c.in;
        BringVoiAxisInside(a);
        EXPECT_EQ(a.offset, c.offset) << c.in.offset << " " << c.in.size << " " << c.in.margin;
        EXPECT_EQ(a.size, c.size) << c.in.offset << " " << c.in.size << " " << c.in.margin;
    }
}

TEST(VoiOptionRules, CentralBoxesAndOutputFactors) {
    VoiAxis a{0, 0, 601, 7};
    // The second argument is a percentage of the limit, and fractions are dropped: half of 601 is
    // 300.5, stored as 300, with the rest split around it.
    ResetVoiAxis(a, 50);
    EXPECT_EQ(a.offset, 150);
    EXPECT_EQ(a.size, 300);
    ResetVoiAxis(a, 80);
    EXPECT_EQ(a.offset, 60);
    EXPECT_EQ(a.size, 480);
    ResetVoiAxis(a, 100);
    EXPECT_EQ(a.offset, 0);
    EXPECT_EQ(a.size, 601);
    // The margin is added on both sides: 601 + 2 x 7 = 615, starting at -7.
    ExtendAllVoiAxis(a);
    EXPECT_EQ(a.offset, -7);
    EXPECT_EQ(a.size, 615);

    uint8_t x = 0, y = 0, z = 0;
    VoiOutputResize(2, 2, x, y, z);
    EXPECT_EQ(std::vector<int>({x, y, z}), std::vector<int>({3, 3, 1}));
    VoiOutputResize(3, 2, x, y, z);
    EXPECT_EQ(std::vector<int>({x, y, z}), std::vector<int>({4, 4, 2}));
    // The variables still hold 4, 4 and 2 here, so this also shows that the call writes all three
    // factors even when the result is no binning.
    VoiOutputResize(0, 2, x, y, z);
    EXPECT_EQ(std::vector<int>({x, y, z}), std::vector<int>({1, 1, 1}));
}

TEST(VoiOptionRules, OutputNames) {
    const std::string prefix = "/scan/abc";  // of /scan/abc0042.bmp, 4 digits
    EXPECT_EQ(VoiOutputName("", prefix, 1), "/scan/abc_Cor");
    EXPECT_EQ(VoiExampleName("/scan/abc_Cor", 0), "/scan/abc_Cor0000.bmp");
    // The folder comes from the current output name and the stem from the prefix, so "other" is
    // dropped. An empty current name, as above, falls back to the prefix's own folder.
    EXPECT_EQ(VoiOutputName("/out/other_Tra", prefix, 2), "/out/abc_Sag");
    EXPECT_EQ(VoiExampleName("/out/abc_Sag", 3), "/out/abc_Sag0000.png");
}

TEST(VoiOptionRules, SummaryLines) {
    VoiSummaryInput in;
    in.totalSeq = 601;
    in.firstIndex = 0;
    in.indexStep = 1;
    in.imageWidth = in.imageHeight = 2000;
    in.pixelSize = 2.5f;
    in.volWidth = in.volHeight = in.voiWidth = in.voiHeight = 2000;
    in.volSlices = in.voiSlices = 601;
    in.maxMemoryMB = 10000;
    const auto lines = VoiSummaryLines(in);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[3], "Original dataset: 601(0---601,+1)slices of 2000x2000. ");
    EXPECT_EQ(lines[4], "            Voxel(um^3): 2.500 x 2.500 x 2.500.");
    EXPECT_EQ(lines[6], "            601x2000x2000, X/Y resizing: 1, Z resizing: 1");
    EXPECT_EQ(lines[8], "Selected VOI: 601 slices of 2000x2000.At original resolution.");
    // 601 x 2000 x 2000 one-byte voxels are 2404 million bytes, and a megabyte counts as a
    // million. The memory figure is 80% of the 10000 given.
    EXPECT_EQ(lines[9], "VOI size: 2404.000 MB; maximum memory to use: ~8000.000 MB");

    in.gated = true;
    in.bytesPerPixel = 3;
    in.outResizeX = 2;
    in.outResizeZ = 2;
    in.indexStep = 2;
    const auto binned = VoiSummaryLines(in);
    EXPECT_EQ(binned[3], "Original dataset(4D): 601(0---1202,+2)slices of 2000x2000. ");
    EXPECT_EQ(binned[5], "Current display(RGB): ");
    // The z voxel takes both factors, 2.5 x index step 2 x output factor 2 = 10, while x and y
    // take the output factor alone. 601 slices halved give 300, as the odd one is dropped.
    EXPECT_EQ(binned[8],
              "Selected VOI: 300 slices of 1000x1000.  Voxel(um^3): 5.000 x 5.000 x 10.000 ");
}

}  // namespace
