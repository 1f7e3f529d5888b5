// "Register all" with the true-3D strategy finds a known turn and shift of a phantom pair
// written as two 16-bit series with their scan logs.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "tests/registration3d/reg3d_fixture.h"
#include "tests/support/pose_residual.h"
#include "tests/support/run_python.h"

namespace {

constexpr int kN = 64;

// A smooth phantom of ellipsoids as the reference and the target that the pose maps onto it:
// reference voxel p is seen in the target at C + R (p - C - t), C the volume centre, R the
// intrinsic z-x'-z'' turn. Raw 16-bit voxels, z slowest, then y, then x; prints R row by row.
constexpr const char* kPair = R"(
import sys, numpy as np
from scipy import ndimage
from scipy.spatial.transform import Rotation
t = np.array([float(a) for a in sys.argv[1:4]])
angles = [float(a) for a in sys.argv[4:7]]
out = sys.argv[7]
n = 64
z, y, x = np.mgrid[0:n, 0:n, 0:n].astype(np.float64)
img = np.full((n, n, n), 20.0)
for cx, cy, cz, a, b, c, v in [(32, 32, 32, 23, 17, 13, 90), (25, 35, 29, 7, 9, 5, 200),
                               (40, 27, 36, 5, 4, 8, 160), (33, 41, 27, 4, 4, 4, 250),
                               (29, 24, 37, 8, 3, 5, 130)]:
    img[((x - cx) / a) ** 2 + ((y - cy) / b) ** 2 + ((z - cz) / c) ** 2 <= 1] = v
ref = ndimage.gaussian_filter(img, 1.2)
R = Rotation.from_euler('ZXZ', angles, degrees=True).as_matrix()
C = np.array([n / 2] * 3)
P = np.eye(3)[::-1]
tar = ndimage.affine_transform(ref, P @ R.T @ P, offset=P @ (C + t - R.T @ C), order=1,
                               mode='constant', cval=20.0)
(np.clip(np.rint(ref), 0, 255) * 200).astype('<u2').tofile(out + '_ref.raw')
(np.clip(np.rint(tar), 0, 255) * 200).astype('<u2').tofile(out + '_tar.raw')
print(' '.join('%.9f' % v for v in R.ravel()))
)";

// Writes the raw volume as a numbered 16-bit series of 10 um with its scan log; the picture's
// bottom row is the volume's row 0.
std::string WriteSeries(const std::string& folder, const std::string& prefix,
                        const std::vector<uint16_t>& voxels) {
    DatasetFixture f;
    f.folder = folder;
    f.prefix = prefix;
    f.format = FixtureFormat::Tif16;
    f.width = f.height = f.count = kN;
    f.scanLog = true;
    const std::vector<std::string> paths = WriteDataset(f);
    for (int z = 0; z < kN; ++z)
        WriteFixtureImage(paths[size_t(z)], FixtureFormat::Tif16,
                          voxels.data() + size_t(z) * kN * kN, kN, kN, f.pixelSizeUm, 0, 0);
    return paths.front();
}

std::vector<uint16_t> ReadRaw(const std::string& path) {
    const std::string bytes = tq::test::ReadFileBytes(path);
    std::vector<uint16_t> v(bytes.size() / 2);
    std::memcpy(v.data(), bytes.data(), v.size() * 2);
    return v;
}

}  // namespace

TEST_F(Reg3DPanelTest, TrueThreeDFindsAShiftAndTurnOfAPhantomPair) {
    const std::string base = folder.file("pair");
    std::istringstream matrix(tq::test::RunPython(kPair, {"3", "-2", "1", "5", "0", "0", base}));
    double R[9];
    for (double& r : R) ASSERT_TRUE(matrix >> r);
    const std::vector<uint16_t> ref = ReadRaw(base + "_ref.raw"), tar = ReadRaw(base + "_tar.raw");
    ASSERT_EQ(ref.size(), size_t(kN) * kN * kN);
    const std::string data = folder.file("data");
    LoadByButton(WriteSeries(data, "tar_rec", tar), WriteSeries(data, "ref_rec", ref));

    // The preview holds the volume as written: same size, row 0 first.
    const Img3DRecord& preview = *panel.pImg3D[8];
    ASSERT_EQ((std::vector<int>{preview.width, preview.height, preview.depth}),
              (std::vector<int>{kN, kN, kN}));
    ASSERT_EQ(preview.outputKind, 2);
    const auto* voxels = reinterpret_cast<const uint16_t*>(preview.memoryOutput);
    const size_t probe = size_t(kN / 2) * kN * kN + size_t(20) * kN;
    ASSERT_EQ(std::vector<uint16_t>(voxels + probe, voxels + probe + kN),
              std::vector<uint16_t>(ref.begin() + long(probe), ref.begin() + long(probe) + kN));

    panel.iStrategy = 1;
    panel.OnRegisterAll();
    const std::string status = panel.status->text().toStdString();
    ASSERT_EQ(status.rfind("True 3D registration: ", 0), 0u) << status;

    // The volume centre maps to C - R t: the found and the true mapping meet within 0.3 voxel;
    // the residual turn stays within 0.3 degrees.
    const RegPose found = [&] {
        RegPose p;
        p.SetEulerAngles(panel.pose.angle[0], panel.pose.angle[1], panel.pose.angle[2]);
        return p;
    }();
    RegPose truth;
    truth.SetEulerAngles(5, 0, 0);
    const vec3 axes[3] = {truth.axis0, truth.axis1, truth.axis2};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(axes[c].x, R[c], 1e-6);
        EXPECT_NEAR(axes[c].y, R[3 + c], 1e-6);
        EXPECT_NEAR(axes[c].z, R[6 + c], 1e-6);
    }
    const vec3 t(3, -2, 1), f(panel.pose.shift[0], panel.pose.shift[1], panel.pose.shift[2]);
    vec3 trueCentre, foundCentre;
    truth.FromPoseCoords(trueCentre, t);
    found.FromPoseCoords(foundCentre, f);
    const vec3 miss = foundCentre - trueCentre;
    EXPECT_LT(std::sqrt(vec3::Dot(miss, miss)), 0.3) << status;
    EXPECT_LT(tq::test::ResidualDegrees(found, truth), 0.3) << status;
}
