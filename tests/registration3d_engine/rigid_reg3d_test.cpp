/*
 * Drives the rigid registration engine through its cost function, box, bounds and run control,
 * using small synthetic volumes whose costs can be worked out by hand. The engine keeps its state
 * outside the run object, as the status and cost calls take no run, so tests share it and must
 * release it. The working order is Init, then optionally SetVOI, then SetParameters, then cost
 * evaluations or Run6, then Reset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "registration3d/engine/rigid_reg3d.h"

namespace {

// A volume of X x Y x Z 8-bit voxels whose value is f(x, y, z).
void Fill8(VolumeBuffer& v, int X, int Y, int Z, const std::function<int(int, int, int)>& f) {
    // The allocator takes the depth first, then width and height, unlike this helper's own order.
    // A failed ASSERT returns from the helper alone, and the calling test continues.
    ASSERT_EQ(AllocateVolume8(&v, Z, X, Y, 1, 0, 0, 0, 0, 0, 0, 1), 1);
    for (int z = 0; z < Z; ++z)
        for (int y = 0; y < Y; ++y)
            for (int x = 0; x < X; ++x) v.Row8(z, y)[x] = uint8_t(f(x, y, z));
}

// The mask keeps values within 0 to 255, so storing them as 8-bit voxels loses nothing.
int Pattern(int x, int y, int z) { return (x * 7 + y * 13 + z * 29) & 0xFF; }

class RigidReg3D : public testing::Test {
protected:
    // Runs after every test, including those that failed, never initialised the engine or already
    // reset it, so Reset has to accept repeated calls. Without it the shared state would reach the
    // next test.
    void TearDown() override { RigidReg3D_Reset(&run); }
    RigidReg3DRun run;
};

}  // namespace

TEST_F(RigidReg3D, IdenticalVolumesCostExactlyZeroNeverFromTheCache) {
    VolumeBuffer a, b;
    Fill8(a, 20, 18, 16, Pattern);
    Fill8(b, 20, 18, 16, Pattern);
    // The four volume arguments are the 8-bit target, 16-bit target, 8-bit reference and 16-bit
    // reference; one of each pair is given. The last three are the central percentage along each
    // axis.
    ASSERT_EQ(RigidReg3D_Init(&run, &a, nullptr, &b, nullptr, 80, 80, 80), 1);
    const RigidReg3DStatus s = RigidReg3D_Status();
    EXPECT_EQ(s.x0, 2);  // (100 - 80) * 20 / 200
    EXPECT_EQ(s.width, 16);
    // 20 x 16 / 200 = 1.6 is cut to 1, and the depth is what remains after taking that margin from
    // both ends, 16 - 2 x 1 = 14, not 80 % of 16.
    EXPECT_EQ(s.z0, 1);
    EXPECT_EQ(s.depth, 14);
    ASSERT_EQ(RigidReg3D_SetParameters(&run, 1, nullptr, nullptr, nullptr), 1);
    double zero[6] = {};
    OptVector v{6, zero};
    EXPECT_EQ(RigidReg3D_CachedCost(&v), 0.0);
    // The second call repeats the pose, yet the counters show two computations and no reuse: a
    // stored cost of 0 does not count as a cache hit.
    EXPECT_EQ(RigidReg3D_CachedCost(&v), 0.0);
    EXPECT_EQ(RigidReg3D_Status().computed, 2);
    EXPECT_EQ(RigidReg3D_Status().reused, 0);
    // A cost above 0 is answered from the cache within the tolerances.
    double moved[6] = {0.5, 0, 0, 0, 0, 0}, near[6] = {0.5004, 0, 0, 0.00005, 0, 0};
    OptVector m{6, moved}, n{6, near};
    const double c = RigidReg3D_CachedCost(&m);
    EXPECT_GT(c, 0.0);
    EXPECT_EQ(RigidReg3D_CachedCost(&n), c);
    EXPECT_EQ(RigidReg3D_Status().reused, 1);
}

TEST_F(RigidReg3D, SixteenBitTargetAgainstAnEightBitReference) {
    VolumeBuffer target, reference;
    Fill8(reference, 12, 12, 12, Pattern);
    ASSERT_EQ(AllocateVolume16(&target, 12, 12, 12, 1, 0, 0, 0, 0, 0, 0, 1), 1);
    // Shifting by 8 multiplies by 256, so the value 200 becomes 51200. The zero cost shows that
    // 16-bit samples are brought to the 8-bit scale before comparison.
    for (int z = 0; z < 12; ++z)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) target.Row16(z, y)[x] = uint16_t(Pattern(x, y, z) << 8);
    ASSERT_EQ(RigidReg3D_Init(&run, nullptr, &target, &reference, nullptr, 80, 80, 80), 1);
    float cost = -1, pose[6] = {};
    ASSERT_TRUE(RigidReg3D_Cost(cost, pose));
    EXPECT_EQ(cost, 0.0f);
}

TEST_F(RigidReg3D, PlaneStepComparesEveryStepthPlaneAndDividesByTheDepth) {
    // The target is 10 above the reference in slices 3 and 4 only.
    auto base = [](int x, int y, int z) { return (x * 7 + y * 13 + z * 29) % 200; };
    VolumeBuffer target, reference;
    Fill8(reference, 16, 16, 12, base);
    Fill8(target, 16, 16, 12,
          [&](int x, int y, int z) { return base(x, y, z) + (z == 3 || z == 4 ? 10 : 0); });
    ASSERT_EQ(RigidReg3D_Init(&run, &target, nullptr, &reference, nullptr, 80, 80, 80), 1);
    // z0 = 2, d = 5, step 2: planes 2, 4 and 6; plane 4 has the mean 100.
    ASSERT_EQ(RigidReg3D_SetVOI(&run, 10, 10, 5, 3, 3, 2, 2), 1);
    float cost = -1, pose[6] = {};
    ASSERT_TRUE(RigidReg3D_Cost(cost, pose));
    // The divisor is the box depth 5, not the three planes visited. Costs are therefore comparable
    // between poses, but not between different steps or depths.
    EXPECT_FLOAT_EQ(cost, 100.0f / 5.0f);
    // Step 0 keeps the step; plane 3 is skipped, plane 4 seen.
    ASSERT_EQ(RigidReg3D_SetVOI(&run, 10, 10, 5, 3, 3, 1, 0), 1);
    EXPECT_EQ(RigidReg3D_Status().planeStep, 2);
    ASSERT_TRUE(RigidReg3D_Cost(cost, pose));  // planes 1, 3, 5
    EXPECT_FLOAT_EQ(cost, 100.0f / 5.0f);
}

TEST_F(RigidReg3D, VoiToTheLastSliceIsTakenOneMoreIsRefused) {
    VolumeBuffer a, b;
    Fill8(a, 10, 10, 10, Pattern);
    Fill8(b, 10, 10, 10, Pattern);
    ASSERT_EQ(RigidReg3D_Init(&run, &a, nullptr, &b, nullptr, 80, 80, 80), 1);
    ASSERT_EQ(RigidReg3D_SetVOI(&run, 4, 4, 6, 1, 1, 4, 1), 1);  // z0 + d = Z
    // The arguments are width, height and depth, then the origin, then the step. 4 + 7 = 11 passes
    // the 10 slices, and the next call asks for 11 rows where there are 10.
    EXPECT_EQ(RigidReg3D_SetVOI(&run, 4, 4, 7, 1, 1, 4, 1), 0);
    EXPECT_EQ(RigidReg3D_SetVOI(&run, 10, 11, 2, 0, 0, 0, 1), 0);
    EXPECT_EQ(RigidReg3D_SetVOI(&run, 4, 4, 0, 1, 1, 4, 1), 0);  // no depth to divide by
    // A refused box leaves the last accepted one in force, so a caller may go on after a 0.
    const RigidReg3DStatus s = RigidReg3D_Status();
    EXPECT_EQ(s.depth, 6);
    EXPECT_EQ(s.z0, 4);
    EXPECT_EQ(s.width, 4);
}

TEST_F(RigidReg3D, EqualBoundsPullAShiftBackWithWeightOne) {
    VolumeBuffer target, reference;
    Fill8(reference, 16, 16, 16, Pattern);
    Fill8(target, 16, 16, 16, [](int x, int y, int z) { return (x * 11 + y * 3 + z * 5) & 0xFF; });
    ASSERT_EQ(RigidReg3D_Init(&run, &target, nullptr, &reference, nullptr, 80, 80, 80), 1);
    // Shift x fixed at 0; the angles may move, so the bounds are in force.
    const float bounds[12] = {0, -5, -5, -10, -10, -10, 0, 5, 5, 10, 10, 10};
    ASSERT_EQ(RigidReg3D_SetParameters(&run, 1, nullptr, nullptr, bounds), 1);
    float atZero = 0, pose0[6] = {};
    ASSERT_TRUE(RigidReg3D_Cost(atZero, pose0));
    float cost = 0, pose[6] = {2.5f, 0, 0, 0, 0, 0};
    ASSERT_TRUE(RigidReg3D_Cost(cost, pose));
    EXPECT_EQ(pose[0], 0.0f);  // written back clamped
    // The cost is taken at the clamped pose and multiplied by 1 + weight x excess: 1 + 1 x 2.5 =
    // 3.5. The penalty grows with the excess and so leads a search back inside.
    EXPECT_NEAR(cost, atZero * 3.5f, atZero * 1e-5);
    // An angle 1 degree over its bound: weight 10.
    float angled[6] = {0, 0, 0, 11, 0, 0};
    ASSERT_TRUE(RigidReg3D_Cost(cost, angled));
    // Cost changes the pose it is given, so a caller that needs the original must keep a copy. The
    // factor here is 1 + 10 x 1 = 11.
    EXPECT_EQ(angled[3], 10.0f);
    float atBound = 0, bound[6] = {0, 0, 0, 10, 0, 0};
    ASSERT_TRUE(RigidReg3D_Cost(atBound, bound));
    EXPECT_NEAR(cost, atBound * 11.0f, atBound * 1e-4);
    // Another cost kind fails every evaluation.
    ASSERT_EQ(RigidReg3D_SetParameters(&run, 2, nullptr, nullptr, nullptr), 1);
    EXPECT_FALSE(RigidReg3D_Cost(cost, pose0));
}

TEST_F(RigidReg3D, InitRefusalsAndResets) {
    VolumeBuffer a, b, empty;
    Fill8(a, 8, 8, 8, Pattern);
    Fill8(b, 8, 8, 8, Pattern);
    // Four null volumes are accepted with a 1, yet the engine is not ready afterwards. The return
    // value alone does not tell that it can be used; the initialised flag does.
    EXPECT_EQ(RigidReg3D_Init(&run, nullptr, nullptr, nullptr, nullptr, 80, 80, 80), 1);
    EXPECT_FALSE(RigidReg3D_Status().initialised);
    EXPECT_EQ(RigidReg3D_Init(&run, &a, nullptr, nullptr, nullptr, 80, 80, 80), 0);
    // Giving the reference in both widths is refused, as is a volume that was never allocated. The
    // calls that depend on Init then fail too.
    EXPECT_EQ(RigidReg3D_Init(&run, &a, nullptr, &b, &b, 80, 80, 80), 0);
    EXPECT_EQ(RigidReg3D_Init(&run, &a, nullptr, &empty, nullptr, 80, 80, 80), 0);
    EXPECT_EQ(RigidReg3D_SetVOI(&run, 4, 4, 4, 0, 0, 0, 1), 0);
    EXPECT_EQ(RigidReg3D_SetParameters(&run, 1, nullptr, nullptr, nullptr), 0);
    float cost, pose[6] = {};
    EXPECT_FALSE(RigidReg3D_Cost(cost, pose));
}

TEST_F(RigidReg3D, StopAndAllFrozenEndBeforeTheSearch) {
    VolumeBuffer a, b;
    Fill8(a, 8, 8, 8, Pattern);
    Fill8(b, 8, 8, 8, Pattern);
    ASSERT_EQ(RigidReg3D_Init(&run, &a, nullptr, &b, nullptr, 80, 80, 80), 1);
    const uint8_t frozen[6] = {1, 1, 1, 1, 1, 1};
    ASSERT_EQ(RigidReg3D_SetParameters(&run, 1, nullptr, frozen, nullptr), 1);
    std::string log = "kept";
    float result[9] = {7, 7, 7, 7, 7, 7, 1, 1, 1}, cost = -1;
    // With six frozen parameters there is nothing to search, so the run returns 0 and leaves log
    // and result as they were.
    EXPECT_EQ(RigidReg3D_Run6(&run, log, result, &cost, nullptr, nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(log, "kept");
    EXPECT_EQ(result[0], 7.0f);
    // A null frozen array releases the parameters again; otherwise the next run would end before
    // it looked at the stop flag.
    ASSERT_EQ(RigidReg3D_SetParameters(&run, 1, nullptr, nullptr, nullptr), 1);
    std::atomic<int32_t> stop{1};
    EXPECT_EQ(RigidReg3D_Run6(&run, log, result, &cost, &stop, nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(log, "user cancel.");
    // A cancelled run replaces the log and sets the cost to 0, the same value a perfect match has.
    // Only the return value separates the two.
    EXPECT_EQ(cost, 0.0f);
}

TEST_F(RigidReg3D, ARunAfterAnAbandonedOneStartsClean) {
    VolumeBuffer a, b;
    Fill8(a, 12, 12, 12, Pattern);
    Fill8(b, 12, 12, 12, Pattern);
    ASSERT_EQ(RigidReg3D_Init(&run, &a, nullptr, &b, nullptr, 80, 80, 80), 1);
    ASSERT_TRUE(RigidReg3D_Status().planeBuffers);
    // Abandoned without a reset: the next run clears the engine first.
    EXPECT_EQ(RigidReg3D_ClearStatic(&run), &run);
    // ClearStatic drops the working buffers along with the link to the volumes, so evaluating a
    // cost needs a new Init.
    EXPECT_FALSE(RigidReg3D_Status().planeBuffers);
    float cost, pose[6] = {};
    EXPECT_FALSE(RigidReg3D_Cost(cost, pose));
    // The caller's volumes are untouched and serve the next run.
    ASSERT_EQ(RigidReg3D_Init(&run, &a, nullptr, &b, nullptr, 80, 80, 80), 1);
    ASSERT_EQ(RigidReg3D_SetParameters(&run, 1, nullptr, nullptr, nullptr), 1);
    std::string log;
    float result[9] = {}, best = -1;
    EXPECT_EQ(RigidReg3D_Run6(&run, log, result, &best, nullptr, nullptr, nullptr, nullptr, 1), 1);
    // The volumes are identical, so the starting pose is already the optimum and the best cost
    // stays exactly 0.
    EXPECT_EQ(best, 0.0f);
    EXPECT_NE(log.find("\n Start Loop: 0. Cost: 0.000000 @ 0.000"), std::string::npos) << log;
    EXPECT_NE(log.find("\n Total required evaluations: "), std::string::npos) << log;
    EXPECT_EQ(RigidReg3D_Reset(&run), 1);
    EXPECT_FALSE(RigidReg3D_Status().planeBuffers);
}
