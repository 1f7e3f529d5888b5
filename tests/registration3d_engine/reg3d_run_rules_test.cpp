// How the registration runs move the pose, start a true-3D search and read the VOI boxes.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "core/RegPose.h"
#include "registration3d/engine/reg3d_run_rules.h"
#include "tests/support/run_python.h"

namespace {

// For each "a b c axis degrees" line: the matrix of the ZXZ pose (a, b, c) turned about its own
// axis by degrees, row by row.
constexpr const char* kComposed = R"(
import sys
from scipy.spatial.transform import Rotation
for line in sys.stdin.read().split(';'):
    if not line.strip(): continue
    a, b, c, axis, deg = [float(v) for v in line.split()]
    turn = Rotation.from_euler('xyz'[int(axis)], deg, degrees=True)
    R = (Rotation.from_euler('ZXZ', [a, b, c], degrees=True) * turn).as_matrix()
    print(' '.join('%.9f' % v for v in R.ravel()))
)";

// Compares a pose with a matrix stored row by row. The pose's three axes are the columns of that
// matrix, hence R[row * 3 + c]. The tolerance of 2e-5 leaves room for single-precision angles.
void ExpectPoseMatrix(const RigidTransParams& pose, const double* R, const std::string& what) {
    RegPose p;
    p.SetEulerAngles(pose.angle[0], pose.angle[1], pose.angle[2]);
    const vec3 axes[3] = {p.axis0, p.axis1, p.axis2};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(axes[c].x, R[0 * 3 + c], 2e-5) << what;
        EXPECT_NEAR(axes[c].y, R[1 * 3 + c], 2e-5) << what;
        EXPECT_NEAR(axes[c].z, R[2 * 3 + c], 2e-5) << what;
    }
}

}  // namespace

// Matrices are compared and not angles, because different Euler triples can describe the same
// turn: at b = 0 just the sum of a and c counts. Scipy applies the extra turn on the right, which
// makes it a turn about the pose's own axis.
TEST(Reg3DRunRules, EachViewTurnsThePoseAboutItsNormalAsScipyComposesIt) {
    // View, start angles, 2D shifts and angle; the view's pose axis and sign of the turn.
    struct Case {
        int view;
        float a, b, c, s1, s2, deg;
        int axis;
        float sign;
        float shift[3];
    };
    // Unequal ratios reveal a shift that was scaled by the wrong axis.
    const PreviewRatios ratios{{2.0f, 3.0f, 0.5f}};
    // View 0 moves x and y, view 1 x and z, view 2 z and y, in the order of the two shifts. In the
    // last case 2 x 0.5 = 1 goes to z and -2 x 3 = -6 to y. View 0 turns with the opposite sign.
    const Case cases[] = {
        {0, 0, 0, 0, 1, 0, 10, 2, -1, {2, 0, 0}},
        {1, 0, 0, 0, 0, 1, 10, 1, 1, {0, 0, 0.5f}},
        {2, 0, 0, 0, 1, 1, 10, 0, 1, {0, 3, 0.5f}},
        {0, 30, 20, 10, -1, 2, 4.5f, 2, -1, {-2, 6, 0}},
        {1, 30, 20, 10, 0.5f, -1, -7, 1, 1, {1, 0, -0.5f}},
        {2, 300, 45, 60, 2, -2, 12, 0, 1, {0, -6, 1}},
    };
    // All cases go to Python as one argument split at semicolons, so the interpreter starts once.
    std::string lines;
    for (const Case& c : cases) {
        std::ostringstream line;
        line << c.a << ' ' << c.b << ' ' << c.c << ' ' << c.axis << ' ' << c.sign * c.deg << ';';
        lines += line.str();
    }
    // The script reads standard input, so a short prologue puts the first argument in its place.
    std::istringstream out(tq::test::RunPython(
        std::string("import sys, io\nsys.stdin = io.StringIO(sys.argv[1])\n") + kComposed,
        {lines}));
    for (const Case& c : cases) {
        double R[9];
        // The nine numbers of each matrix must be read in the order the cases were sent; a failed
        // read stops the test here.
        for (double& r : R) ASSERT_TRUE(out >> r);
        RigidTransParams pose;
        pose.angle[0] = c.a;
        pose.angle[1] = c.b;
        pose.angle[2] = c.c;
        TurnAndShiftInView(pose, c.view, c.s1, c.s2, c.deg, ratios);
        const std::string what = "view " + std::to_string(c.view) + " from " + std::to_string(c.a);
        ExpectPoseMatrix(pose, R, what);
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(pose.shift[k], c.shift[k]) << what << k;
    }

    // The sagittal window (view 5) and an unknown view move nothing.
    RigidTransParams still;
    // The pose starts at zero, so a zero sum after both calls shows that neither shift nor angle
    // was touched.
    TurnAndShiftInView(still, 5, 3, 3, 10, ratios);
    TurnAndShiftInView(still, -1, 3, 3, 10, ratios);
    EXPECT_EQ(still.shift[0] + still.shift[1] + still.shift[2] + still.angle[2], 0.0f);
}

TEST(Reg3DRunRules, TinyResultsAreNoChangeAndTheTextsNameTheView) {
    // Each value is judged alone by its size, whatever its sign: 0.0005 and 0.0008 do not count,
    // while -0.002 does.
    EXPECT_FALSE(ViewResultMoves(0.0005f, 0, 0.0008f));
    EXPECT_TRUE(ViewResultMoves(0, -0.002f, 0));
    EXPECT_EQ(ViewNoChangeText(0), "X-Y view(TRA) registration: no change. ");
    EXPECT_EQ(ViewNoChangeText(2), "Z-Y view(SAG) registration: no change. ");
    EXPECT_EQ(ViewNoChangeText(5), "");
    EXPECT_EQ(ViewResultText(1, 1, -2, 0.5f, 12.25f),
              "X-Z view(COR) registration: 1.000, -2.000, 0.500 degrees.  Value: 12.250.  ");
    EXPECT_EQ(ViewResultText(5, 1, 1, 1, 1), "");
    // View 5 has a name although its result texts are empty.
    EXPECT_STREQ(ViewName(5), "Z-Y(SAG)");
    EXPECT_STREQ(ViewProgressName(1), "X-Z (COR)");
}

// The search works in preview voxels while the pose keeps common pixels, so shifts are divided by
// the ratios on the way in and multiplied on the way out. Angles pass unchanged.
TEST(Reg3DRunRules, TheTrue3DSearchStartsAtThePoseInPreviewVoxels) {
    RigidTransParams pose;
    pose.shift[0] = 4;
    pose.shift[1] = -3;
    pose.shift[2] = 1;
    pose.angle[0] = 10;
    pose.angle[2] = 350;
    // With these ratios the start is 4 / 2 = 2, -3 / 1 = -3 and 1 / 0.5 = 2.
    const PreviewRatios ratios{{2, 1, 0.5f}};
    struct Case {
        float shiftRange, rotationRange;
        bool shiftsFrozen, anglesFrozen;
    };
    // The four cases combine a wide and a tiny range for shifts and angles, to show that each
    // group is frozen on its own.
    for (const Case& c : {Case{50, 360, false, false}, Case{0.05f, 360, true, false},
                          Case{50, 0, false, true}, Case{0.05f, 0, true, true}}) {
        const True3DSearch s = MakeTrue3DSearch(pose, ratios, c.shiftRange, c.rotationRange);
        EXPECT_DOUBLE_EQ(s.start[0], 2);
        EXPECT_DOUBLE_EQ(s.start[1], -3);
        EXPECT_DOUBLE_EQ(s.start[2], 2);
        EXPECT_DOUBLE_EQ(s.start[5], 350);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(s.frozen[k], c.shiftsFrozen) << c.shiftRange;
            EXPECT_EQ(s.frozen[3 + k], c.anglesFrozen) << c.rotationRange;
            // The twelve bounds hold three lower shifts, three lower angles, three upper shifts
            // and three upper angles. They are filled around the start even for frozen values, and
            // the shift range is taken as preview voxels without scaling.
            EXPECT_FLOAT_EQ(s.bounds[k], float(s.start[k]) - c.shiftRange);
            EXPECT_FLOAT_EQ(s.bounds[6 + k], float(s.start[k]) + c.shiftRange);
            EXPECT_FLOAT_EQ(s.bounds[3 + k], pose.angle[k] - c.rotationRange);
            EXPECT_FLOAT_EQ(s.bounds[9 + k], pose.angle[k] + c.rotationRange);
        }
    }
    const float result[6] = {1, 2, 3, 4, 5, 6};
    const RigidTransParams found = PoseFromTrue3D(result, ratios);
    // The way back multiplies: 1 x 2 = 2 in x and 3 x 0.5 = 1.5 in z.
    EXPECT_FLOAT_EQ(found.shift[0], 2);
    EXPECT_FLOAT_EQ(found.shift[2], 1.5f);
    EXPECT_FLOAT_EQ(found.angle[1], 5);
}

TEST(Reg3DRunRules, AShiftRangeThatFreezesTrue3DStillSearchesAView) {
    // 0.05 pixel: below the true-3D threshold of 0.1, above the view run's 0.001.
    const True3DSearch all = MakeTrue3DSearch(RigidTransParams{}, PreviewRatios{}, 0.05f, 360);
    EXPECT_EQ(all.frozen[0] + all.frozen[1] + all.frozen[2], 3);
    const ViewSearch view = MakeViewSearch(0.05f, 45);
    EXPECT_EQ(view.frozen[0] + view.frozen[1] + view.frozen[2], 0);
    // Lower limits start at entry 0 and upper ones at entry 6; entry 8 is the upper limit of the
    // angle.
    EXPECT_FLOAT_EQ(view.ranges[0], -0.05f);
    EXPECT_FLOAT_EQ(view.ranges[6], 0.05f);
    EXPECT_FLOAT_EQ(view.ranges[8], 45);
    // 0.0005 lies below the view run's threshold too, and a rotation range of 0 freezes the angle,
    // so all three are fixed.
    const ViewSearch still = MakeViewSearch(0.0005f, 0);
    EXPECT_EQ(still.frozen[0] + still.frozen[1] + still.frozen[2], 3);
}

TEST(Reg3DRunRules, TheCostText) {
    struct Case {
        int32_t c, iteration, progress;
        const char* text;
    };
    // The cost counts thousandths: 123456 reads 123.456. A cost of 0 shows dots until an iteration
    // or progress is counted, and then "<0.001". The largest integer is shown as a lower bound,
    // whereas one less is still printed as a plain value.
    const Case cases[] = {
        {0, 0, 0, "..."},
        {0, 1, 0, "<0.001"},
        {0, 0, 3, "<0.001"},
        {1, 0, 0, "0.001"},
        {123456, 2, 9, "123.456"},
        {INT32_MAX, 5, 5, ">2147483.647"},
        {INT32_MAX - 1, 0, 0, "2147483.646"},
    };
    for (const Case& c : cases) EXPECT_EQ(CostText(c.c, c.iteration, c.progress), c.text) << c.c;
}

TEST(Reg3DRunRules, BoxesAreReadWithRowsFromTheTopAndTheBottomExclusive) {
    // A 20 x 16 picture; box rows 2 .. 11 from the top are rows 4 .. 13 from the bottom.
    ViewRegion r = ViewRegionFromBox(RECT{3, 2, 13, 12}, 20, 16);
    EXPECT_EQ(r.x0, 3);
    EXPECT_EQ(r.width, 10);
    EXPECT_EQ(r.y0, 4);
    EXPECT_EQ(r.height, 10);
    // A box past the right and top edges is cut to the picture; a reversed one keeps its size.
    r = ViewRegionFromBox(RECT{15, -4, 25, 6}, 20, 16);
    EXPECT_EQ(r.x0, 15);
    EXPECT_EQ(r.width, 5);
    EXPECT_EQ(r.y0, 10);
    EXPECT_EQ(r.height, 6);
    // The left edge is 13 and the size |3 - 13| = 10; the end at 23 is then cut to 20, which
    // leaves 7 columns.
    r = ViewRegionFromBox(RECT{13, 2, 3, 12}, 20, 16);
    EXPECT_EQ(r.x0, 13);
    EXPECT_EQ(r.width, 7);

    // Columns and rows come from the first box and slices from the second, flipped by its own
    // height: 8 - 7 = 1, with a depth of 6.
    const True3DVoi v = True3DVoiFromBoxes(RECT{3, 2, 13, 12}, 16, RECT{3, 1, 13, 7}, 8);
    EXPECT_EQ((std::vector<int>{v.x0, v.y0, v.z0, v.width, v.height, v.depth}),
              (std::vector<int>{3, 4, 1, 10, 10, 6}));

    // The box inside the pictures passes; crossing the transaxial right edge or the top does not.
    EXPECT_TRUE(VoiInsidePictures(RECT{0, 0, 20, 16}, 20, 16, RECT{0, 0, 20, 8}, 8));
    EXPECT_FALSE(VoiInsidePictures(RECT{3, 2, 21, 12}, 20, 16, RECT{3, 1, 21, 7}, 8));
    EXPECT_FALSE(VoiInsidePictures(RECT{3, -1, 13, 12}, 20, 16, RECT{3, 1, 13, 7}, 8));
    EXPECT_FALSE(VoiInsidePictures(RECT{3, 2, 13, 17}, 20, 16, RECT{3, 1, 13, 7}, 8));
    EXPECT_FALSE(VoiInsidePictures(RECT{-1, 2, 13, 12}, 20, 16, RECT{3, 1, 13, 7}, 8));
    // The slice box is checked against its own height: 9 exceeds 8, though the first box fits.
    EXPECT_FALSE(VoiInsidePictures(RECT{3, 2, 13, 12}, 20, 16, RECT{3, 1, 13, 9}, 8));
}

TEST(Reg3DRunRules, TheHiddenVoiTextNamesEachHiddenView) {
    // Both 0 and -1 count as hidden; the order is transaxial, coronal, sagittal.
    const int32_t shown[3] = {1, 1, 1}, coronalHidden[3] = {1, -1, 1}, allHidden[3] = {0, -1, 0};
    EXPECT_EQ(HiddenVoiText(shown), "");
    const std::string one = HiddenVoiText(coronalHidden);
    // A visible view leaves its name out but keeps the separating space, hence two spaces before
    // COR and one after it.
    EXPECT_EQ(one.substr(0, one.find('\n')), "VOI is not visible on view:  COR(X-Z) ");
    EXPECT_NE(one.find("\nPlease also check that the VOI does not go beyond the display box."),
              std::string::npos);
    const std::string all = HiddenVoiText(allHidden);
    EXPECT_EQ(all.substr(0, all.find('\n')),
              "VOI is not visible on view: TRA(X-Y) COR(X-Z) SAG(Z-Y)");
}
