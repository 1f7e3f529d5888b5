// A known turn and shift, made by scipy, is found again.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "core/RegPose.h"
#include "registration3d/engine/rigid_reg3d.h"
#include "tests/support/pose_residual.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"

namespace {

// A smooth 96^3 phantom of ellipsoids as the reference and the target that the pose maps onto
// it: reference voxel p is seen in the target at C + R (p - C - t), R the intrinsic z-x'-z''
// turn. Written as raw bytes (z slowest); prints R row by row.
constexpr const char* kPair = R"(
import sys, numpy as np
from scipy import ndimage
from scipy.spatial.transform import Rotation
t = np.array([float(a) for a in sys.argv[1:4]])
angles = [float(a) for a in sys.argv[4:7]]
out = sys.argv[7]
n = 96
z, y, x = np.mgrid[0:n, 0:n, 0:n].astype(np.float64)
img = np.full((n, n, n), 20.0)
for cx, cy, cz, a, b, c, v in [(48, 48, 48, 34, 26, 20, 90), (38, 52, 44, 10, 14, 8, 200),
                               (60, 40, 54, 8, 6, 12, 160), (50, 62, 40, 6, 6, 6, 250),
                               (44, 36, 56, 12, 5, 7, 130)]:
    img[((x - cx) / a) ** 2 + ((y - cy) / b) ** 2 + ((z - cz) / c) ** 2 <= 1] = v
ref = ndimage.gaussian_filter(img, 1.5)
R = Rotation.from_euler('ZXZ', angles, degrees=True).as_matrix()
C = np.array([48.0, 48.0, 48.0])
# In (z, y, x) order: input = C + t + R^T (q - C).
P = np.eye(3)[::-1]
M = P @ R.T @ P
offset = P @ (C + t - R.T @ C)
tar = ndimage.affine_transform(ref, M, offset=offset, order=1, mode='constant', cval=20.0)
np.clip(np.rint(ref), 0, 255).astype(np.uint8).tofile(out + '_ref.raw')
np.clip(np.rint(tar), 0, 255).astype(np.uint8).tofile(out + '_tar.raw')
print(' '.join('%.9f' % v for v in R.ravel()))
)";

void Load(VolumeBuffer& v, const std::string& path) {
    const std::string bytes = tq::test::ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 96u * 96u * 96u);
    ASSERT_EQ(AllocateVolume8(&v, 96, 96, 96, 1, 0, 0, 0, 0, 0, 0, 1), 1);
    for (int z = 0; z < 96; ++z)
        for (int y = 0; y < 96; ++y)
            std::copy_n(bytes.data() + (size_t(z) * 96 + y) * 96, 96, v.Row8(z, y));
}

}  // namespace

TEST(RigidReg3DRecovery, FindsAShiftAndTurnOfAnEllipsoidPhantom) {
    const float shift[3] = {3.5f, -2.0f, 1.25f}, angles[3] = {5, 3, -4};
    tq::test::TempDir dir;
    const std::string base = dir.file("pair");
    std::istringstream matrix(
        tq::test::RunPython(kPair, {"3.5", "-2", "1.25", "5", "3", "-4", base}));
    double R[9];
    for (double& r : R) ASSERT_TRUE(matrix >> r);

    // The pose's axes are the columns of scipy's intrinsic ZXZ matrix.
    RegPose truth;
    truth.SetEulerAngles(angles[0], angles[1], angles[2]);
    const vec3 axes[3] = {truth.axis0, truth.axis1, truth.axis2};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(axes[c].x, R[0 * 3 + c], 1e-6) << c;
        EXPECT_NEAR(axes[c].y, R[1 * 3 + c], 1e-6) << c;
        EXPECT_NEAR(axes[c].z, R[2 * 3 + c], 1e-6) << c;
    }

    VolumeBuffer target, reference;
    Load(reference, base + "_ref.raw");
    Load(target, base + "_tar.raw");
    RigidReg3DRun run;
    ASSERT_EQ(RigidReg3D_ClearStatic(&run), &run);
    ASSERT_EQ(RigidReg3D_Init(&run, &target, nullptr, &reference, nullptr, 80, 80, 80), 1);
    const RigidReg3DStatus voi = RigidReg3D_Status();
    // Every fourth plane keeps the test quick; the box stays the central 80 %.
    ASSERT_EQ(RigidReg3D_SetVOI(&run, voi.width, voi.height, voi.depth, voi.x0, voi.y0, voi.z0, 4),
              1);
    const float bounds[12] = {-10, -10, -10, -20, -20, -20, 10, 10, 10, 20, 20, 20};
    ASSERT_EQ(RigidReg3D_SetParameters(&run, 1, nullptr, nullptr, bounds), 1);
    std::string log;
    float result[9] = {}, cost = -1;
    ASSERT_EQ(RigidReg3D_Run6(&run, log, result, &cost, nullptr, &run.iteration, &run.progress,
                              &run.costTimes1000, 1),
              1);
    RigidReg3D_Reset(&run);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(result[k], shift[k], 0.2) << k << log;
    // With Beta as small as 3 degrees, Alpha and Gamma trade against each other along a flat
    // valley; the turn they make together is what is found.
    RegPose found;
    found.SetEulerAngles(result[3], result[4], result[5]);
    EXPECT_LT(tq::test::ResidualDegrees(found, truth), 0.3) << log;
}
