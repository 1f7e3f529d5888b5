/*
 * Checks how a registered save chooses its output grid, its shifts in loaded pixels and its file
 * numbers. A VOI inside the volume keeps the volume's grid; one that touches or crosses a border
 * gets margins from the turned volume box, which numpy works out independently. Rectangles come in
 * with rows from the top, and the grid counts rows and slices from the bottom. The numbering then
 * turns a position in the common matrix into file numbers, which are kept from going below zero.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "registration3d/engine/reg_save_grid.h"
#include "tests/support/run_python.h"

namespace {

// A 200 x 160 x 120 volume; rectangles as the main view gives them (rows from the top).
RegVoiRegion Voi(int left, int top, int right, int bottom, int coronalTop, int coronalBottom) {
    // The size is fixed to the volume the expected numbers below are worked out from; right and
    // bottom edges are exclusive.
    RegVoiRegion v;
    v.imageWidth = 200;
    v.imageHeight = 160;
    v.imageDepth = 120;
    v.left = left;
    v.top = top;
    v.right = right;
    v.bottom = bottom;
    v.coronalTop = coronalTop;
    v.coronalBottom = coronalBottom;
    return v;
}

}  // namespace

TEST(RegSaveGrid, InteriorVoiKeepsTheGridAndWidensToFour) {
    RegPose pose;
    pose.SetEulerAngles(30, 10, 0);
    const int shift[3] = {3, -2, 1};
    // The turn and shift add no margin here because the box stays off the borders. Rows start at
    // 160 - 90 = 70 and slices at 120 - 70 = 50.
    const RegSaveGrid g = VoiGrid(Voi(20, 30, 121, 90, 10, 70), pose, shift);
    EXPECT_EQ(g.sliceWidth, 200);
    EXPECT_EQ(g.sliceHeight, 160);
    EXPECT_EQ(g.marginX, 0);
    EXPECT_EQ(g.x0, 20);
    EXPECT_EQ(g.width, 104);  // 101 written 104 wide
    EXPECT_EQ(g.y0, 160 - 90);
    EXPECT_EQ(g.height, 60);
    EXPECT_EQ(g.z0, 50);
    EXPECT_EQ(g.count, 60);

    const RegSaveGrid whole = WholeVolumeGrid(200, 160, 120);
    EXPECT_EQ(whole.sliceWidth, 200);
    EXPECT_EQ(whole.width, 200);
    EXPECT_EQ(whole.count, 120);
    EXPECT_EQ(whole.x0, 0);
}

TEST(RegSaveGrid, BorderVoiGrowsByTheTurnedBoxMarginAsNumpyFindsIt) {
    RegPose pose;
    pose.SetEulerAngles(25, 0, 0);  // about z
    const int shift[3] = {-4, 0, 0};
    // Crosses the left border, touches the bottom (y0 = 0) and lies inside in z.
    const RegSaveGrid g = VoiGrid(Voi(-5, 40, 80, 160, 10, 70), pose, shift);
    // The extent of the turned box (2|sx| + W, H, D) and the margins numpy derives from it.
    const std::string out = tq::test::RunPython(
        "import numpy as np, math\n"
        "a = math.radians(25.0)\n"
        "W, H, D, sx = 200, 160, 120, -4\n"
        "box = np.array([2 * abs(sx) + W, H, D], float)\n"
        "c = np.array([[x, y, z] for x in (-.5, .5) for y in (-.5, .5) for z in (-.5, .5)]) * box\n"
        "r = np.array([[math.cos(a), -math.sin(a), 0], [math.sin(a), math.cos(a), 0], [0, 0, 1]])\n"
        "p = c @ r\n"
        "ext = np.ceil(p.max(0) - p.min(0))\n"
        "ex = math.ceil((ext[0] - W) / 2); ey = math.ceil((ext[1] - H) / 2)\n"
        "gw = W + 2 * ex + 2 * abs(sx); gw += (gw - W) % 2\n"
        "gh = H + 2 * ey; gh += (gh - H) % 2\n"
        "x0 = -ex + sx\n"
        "print(int(gw), int(gh), int((gw - W) // 2), int((gh - H) // 2), int(x0), int(80 - x0))\n",
        {});
    std::istringstream in(out);
    int gw = 0, gh = 0, mx = 0, my = 0, x0 = 0, w = 0;
    in >> gw >> gh >> mx >> my >> x0 >> w;
    // Guards against a script that printed nothing or found no margin, which would make the
    // comparisons below meaningless.
    ASSERT_GT(gw, 200) << out;
    EXPECT_EQ(g.sliceWidth, gw);
    EXPECT_EQ(g.sliceHeight, gh);
    EXPECT_EQ(g.marginX, mx);
    EXPECT_EQ(g.marginY, my);
    EXPECT_EQ(g.x0, x0);
    // From -33 to 80 are 113 columns, rounded up to 116.
    EXPECT_EQ(g.width, (w + 3) / 4 * 4);
    // The cut still starts inside the grid.
    EXPECT_GE(g.marginX + g.x0, 0);
    EXPECT_GE(g.marginY + g.y0, 0);
    // Widening to a multiple of four can add up to three columns past the grid's edge.
    EXPECT_LE(g.marginX + g.x0 + g.width, g.sliceWidth + 3);
}

TEST(RegSaveGrid, TurnThatNarrowsAnAxisNeverShrinksTheGrid) {
    RegPose pose;
    pose.SetEulerAngles(90, 0, 0);  // x extent becomes the height, 160 < 200
    const int shift[3] = {0, 0, 0};
    // The box touches the left border, so a margin is worked out: (160 - 200) / 2 = -20. It must
    // count as 0, or the grid would be narrower than the volume.
    const RegSaveGrid g = VoiGrid(Voi(0, 40, 80, 100, 10, 70), pose, shift);
    EXPECT_EQ(g.sliceWidth, 200);
    EXPECT_EQ(g.marginX, 0);
}

TEST(RegSaveGrid, ShiftsAndFileNumbers) {
    const float shift[3] = {2.5f, -2.5f, 1.2f}, common[3] = {0.02f, 0.02f, 0.02f},
                loaded[3] = {0.01f, 0.02f, 0.04f};
    int s[3];
    // Each axis is scaled by common / loaded pixel size and then rounded: 2.5 x 2 = 5, -2.5 x 1
    // gives -3, and 1.2 x 0.5 = 0.6 gives 1.
    ShiftInLoadedPixels(shift, common, loaded, s);
    EXPECT_EQ(s[0], 5);
    EXPECT_EQ(s[1], -3);  // half away from zero
    EXPECT_EQ(s[2], 1);

    const RegSaveNumbering plain = PlanRegNumbering(0.2f, 0.01f, false, 7);
    EXPECT_EQ(plain.first, 20);
    EXPECT_EQ(plain.Number(0), 20);
    // A VOI adds its own first slice: 20 + 7 + 1 = 28. Without a VOI the 7 is ignored.
    const RegSaveNumbering voi = PlanRegNumbering(0.2f, 0.01f, true, 7);
    EXPECT_EQ(voi.Number(1), 28);
    // A common matrix starting before slice 0 numbers from 0.
    const RegSaveNumbering below = PlanRegNumbering(-0.3f, 0.01f, false, 0);
    EXPECT_EQ(below.first, -29);
    // Numbers simply count up from 0 here; clamping each one separately would give several slices
    // the same file name.
    EXPECT_EQ(below.Number(0), 0);
    EXPECT_EQ(below.Number(5), 5);
}
