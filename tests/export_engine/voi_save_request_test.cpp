/*
 * Checks the path from the rectangles drawn in the views to the numbers a save needs.
 * VoiBoxFromRects turns two rectangles into a box in display voxels, ClampVoiToExtent fits a box
 * to a turned volume, and MakeVoiSaveRequest scales it to source voxels. VoiSaveGreyRange
 * separately picks the grey limits of the output. Boxes are compared as offset x, y, z followed by
 * size x, y, z.
 */
#include "export/engine/voi_save_request.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/RegPose.h"
#include "shell/engine/voi_box.h"

namespace {

// Flattens the box so that one EXPECT_EQ compares all six numbers and prints them on failure.
std::vector<int> Box(const VoiDisplayBox& b) {
    return {b.offset[0], b.offset[1], b.offset[2], b.size[0], b.size[1], b.size[2]};
}

// The view draws a box through VoiRectsFromBox; reading its rectangles back gives the box.
TEST(VoiSaveRequest, TheViewsRectanglesGiveBackTheBoxTheyDraw) {
    const int H = 48, D = 16;
    // A box in the middle, the whole 64 x 48 x 16 volume, and a single voxel in the last row and
    // last slice, where an off-by-one in the flipped y or z would show.
    for (const auto& b : std::vector<std::vector<int>>{{10, 20, 5, 20, 20, 10}, {0, 0, 0, 64, 48, 16},
                                                      {3, 47, 15, 1, 1, 1}}) {
        const VoiRects r = VoiRectsFromBox(b[0], b[0] + b[3], b[1], b[1] + b[4], b[2], b[2] + b[5],
                                           H, D);
        // The view keeps its rectangles in order.
        RECT t = r.t, c = r.c;
        if (t.top > t.bottom) std::swap(t.top, t.bottom);
        if (c.top > c.bottom) std::swap(c.top, c.bottom);
        EXPECT_EQ(Box(VoiBoxFromRects(t, H, c, D, D)), b);
    }
    // A z range past the stack becomes the whole stack.
    const VoiRects r = VoiRectsFromBox(0, 10, 0, 10, 0, 20, H, D);
    // The second rectangle runs from -4 to 16, 20 slices in a stack of 16, so z comes back as 0
    // and 16. The y offset is counted from the other end of the picture, hence H minus the bottom.
    EXPECT_EQ(Box(VoiBoxFromRects(r.t, H, RECT{0, -4, 10, 16}, D, D)),
              (std::vector<int>{0, H - r.t.bottom, 0, 10, r.t.bottom - r.t.top, D}));
}

TEST(VoiSaveRequest, BoxIntoTheRotatedExtent) {
    const int limit[3] = {100, 80, 50};
    const int margin[3] = {12, 9, 6};
    const vec3 low(-12, -9, -6.4f), size(124, 98, 62.8f);
    VoiDisplayBox box;
    box.offset[0] = -20;  // below the margin: to its corner, far edge kept
    box.size[0] = 50;
    box.offset[1] = 70;   // past the far side: ends where the turned volume ends
    box.size[1] = 20;
    // A negative start goes out to the margin even when it lies within it: -3 becomes -6. The old
    // end, 57, is cut to 56, so the size is 56 + 6 = 62.
    box.offset[2] = -3;
    box.size[2] = 60;     // both
    ClampVoiToExtent(box, limit, low, size, margin);
    EXPECT_EQ(Box(box), (std::vector<int>{-12, 70, -6, 42, 19, 62}));
    // Inside: unchanged.
    VoiDisplayBox inside;
    inside.offset[0] = 5;
    inside.size[0] = 10;
    inside.size[1] = inside.size[2] = 4;
    ClampVoiToExtent(inside, limit, low, size, margin);
    EXPECT_EQ(Box(inside), (std::vector<int>{5, 0, 0, 10, 4, 4}));
}

TEST(VoiSaveRequest, GreyRange) {
    struct Case {
        bool data16;
        float wMin, wMax;
        int dLow, dHigh;
        bool retain;
        int low, high;
    };
    // For 16-bit data the display limits are fractions of the window: 1000 + 2000 x 51 / 255 =
    // 1400 and 1000 + 2000 x 204 / 255 = 2600. For 8-bit data the window is ignored and the
    // display limits count directly. The retain flag overrides both with the full range of the
    // data type.
    const Case cases[] = {
        {true, 0, 65535, 0, 255, false, 0, 65535},
        {true, 1000, 3000, 0, 255, false, 1000, 3000},
        {true, 1000, 3000, 51, 204, false, 1400, 2600},
        {true, 5000, 3000, 0, 255, false, 0, 65535},  // low above high: the full range
        {true, 1000, 3000, 51, 204, true, 0, 65535},
        {false, 10, 200, 0, 255, false, 0, 255},
        {false, 10, 200, 51, 204, false, 51, 204},
        {false, 10, 200, 51, 204, true, 0, 255},
    };
    for (const Case& c : cases) {
        const VoiGreyRange r =
            VoiSaveGreyRange(c.data16, c.wMin, c.wMax, c.dLow, c.dHigh, c.retain);
        EXPECT_EQ(r.low, c.low) << c.data16 << " " << c.wMin << " " << c.dLow << " " << c.retain;
        EXPECT_EQ(r.high, c.high) << c.data16 << " " << c.wMin << " " << c.dLow << " " << c.retain;
    }
}

TEST(VoiSaveRequest, SourceVoxelsWordWidthsAndTheMemoryShortcut) {
    VoiDisplayBox box;
    box.offset[0] = 3;
    box.offset[1] = 4;
    box.offset[2] = 5;
    box.size[0] = 101;
    box.size[1] = 20;
    box.size[2] = 30;
    const int display[3] = {1, 1, 1};
    const uint8_t out[3] = {1, 1, 1};
    // Types 0 and 1 widen the row to a multiple of 4 voxels, 101 to 104; type 2 keeps the exact
    // width.
    EXPECT_EQ(MakeVoiSaveRequest(box, display, out, 0).size.x, 104);
    EXPECT_EQ(MakeVoiSaveRequest(box, display, out, 1).size.x, 104);
    EXPECT_EQ(MakeVoiSaveRequest(box, display, out, 2).size.x, 101);
    // Offsets and sizes are both multiplied by the display binning: 20 x 2 = 40 rows, 30 x 3 = 90
    // slices, starting at 5 x 3 = 15.
    const int binned[3] = {2, 2, 3};
    const VoiSaveRequest r = MakeVoiSaveRequest(box, binned, out, 2);
    EXPECT_EQ(r.size.y, 40);
    EXPECT_EQ(r.size.z, 90);
    EXPECT_EQ(r.origin.z, 15);

    EXPECT_TRUE(VoiSaveFromMemoryAllowed(display, out, 3));
    EXPECT_FALSE(VoiSaveFromMemoryAllowed(display, out, 1));  // TIFF: from the files
    EXPECT_FALSE(VoiSaveFromMemoryAllowed(binned, out, 0));
    // TIFF is replaced by type 3, which the memory shortcut accepts above; type 0 is left as it
    // is.
    EXPECT_EQ(VoiProposedFileType(1), 3);
    EXPECT_EQ(VoiProposedFileType(0), 0);
}

}  // namespace
