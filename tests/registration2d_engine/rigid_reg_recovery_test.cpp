// A known motion, made by scipy, is found again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registration2d/engine/cRigidReg.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"

namespace {

// A smooth 256 x 256 phantom of ellipses as the reference, and the target that the engine's
// transform maps onto it: reference pixel p (about the centre c) is seen in the target at
// c + M (p / scale - shift), M the turn by the angle. Written as raw bytes.
constexpr const char* kPair = R"(
import sys, numpy as np
from scipy import ndimage
angle, sx, sy, scale, out = float(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
n = 256
y, x = np.mgrid[0:n, 0:n].astype(np.float64)
img = np.full((n, n), 30.0)
for cx, cy, a, b, t, v in [(128, 120, 90, 60, 0.3, 90), (100, 100, 30, 18, 1.1, 200),
                           (160, 150, 22, 35, -0.4, 150), (140, 80, 12, 12, 0, 240),
                           (90, 170, 25, 10, 0.7, 60)]:
    u = (x - cx) * np.cos(t) + (y - cy) * np.sin(t)
    w = -(x - cx) * np.sin(t) + (y - cy) * np.cos(t)
    img[(u / a) ** 2 + (w / b) ** 2 <= 1] = v
ref = ndimage.gaussian_filter(img, 2.0)
th = np.deg2rad(angle)
c, s = np.cos(th), np.sin(th)
centre = np.array([127.5, 127.5])
# In (row, column) order: input = centre + scale * (M^T (q - centre) + shift).
mt = scale * np.array([[c, s], [-s, c]])
offset = centre + scale * np.array([sy, sx]) - mt @ centre
tar = ndimage.affine_transform(ref, mt, offset=offset, order=1, mode='constant', cval=30.0)
np.clip(np.rint(ref), 0, 255).astype(np.uint8).tofile(out + '_ref.raw')
np.clip(np.rint(tar), 0, 255).astype(np.uint8).tofile(out + '_tar.raw')
print('ok')
)";

struct Pair {
    std::vector<uint8_t> target, reference;
};

Pair MakePair(const tq::test::TempDir& dir, const char* angle, const char* scale) {
    const std::string base = dir.file("pair");
    EXPECT_EQ(tq::test::RunPython(kPair, {angle, "5.3", "-3.7", scale, base}), "ok\n");
    Pair p;
    for (auto [name, into] : {std::pair{"_ref.raw", &p.reference}, {"_tar.raw", &p.target}}) {
        const std::string bytes = tq::test::ReadFileBytes(base + name);
        into->assign(bytes.begin(), bytes.end());
    }
    EXPECT_EQ(p.target.size(), 256u * 256u);
    return p;
}

// Set up as the 2D registration run does: centres at the image middles, shifts within 20
// pixels, the angle within 10 degrees and the scale within 10 %.
void PrepareSearch(cRigidReg& reg, const Pair& p, bool searchScale) {
    ASSERT_EQ(reg.Initialize(p.target.data(), p.reference.data(), 1, 256, 256, 1, 256, 256, 1, 0,
                             0),
              1);
    ASSERT_EQ(reg.Set4XYT(127.5f, 127.5f, 127.5f, 127.5f, 1, 1), 1);
    const double start[6] = {0, 0, 0, 1, 0, 0};
    const uint8_t frozen[6] = {0, 0, 0, uint8_t(searchScale ? 0 : 1), 1, 1};
    const float ranges[12] = {-20, -20, -10, 0.9f, 0.9f, 0, 20, 20, 10, 1.1f, 1.1f, 0};
    ASSERT_EQ(reg.InitSearch(start, frozen, ranges), 1);
}

}  // namespace

TEST(RigidRegRecovery, RegXYTFindsATurnAndShift) {
    tq::test::TempDir dir;
    const Pair p = MakePair(dir, "4", "1");
    cRigidReg reg;
    PrepareSearch(reg, p, false);
    std::string log;
    float x = 0, y = 0, a = 0, value = -1;
    ASSERT_EQ(reg.RegXYT(log, x, y, a, 10, 10, 5, &value), 1) << log;
    EXPECT_NEAR(x, 5.3, 0.1) << log;
    EXPECT_NEAR(y, -3.7, 0.1) << log;
    EXPECT_NEAR(a, 4.0, 0.1) << log;
    EXPECT_LT(value, 5.0f);
    EXPECT_EQ(log.rfind("\nIterations: ", 0), 0u);
}

TEST(RigidRegRecovery, RegXYTSFindsTheScale) {
    tq::test::TempDir dir;
    const Pair p = MakePair(dir, "4", "1.05");
    cRigidReg reg;
    PrepareSearch(reg, p, true);
    std::string log;
    float x = 0, y = 0, a = 0, s = 1, value = -1;
    ASSERT_EQ(reg.RegXYTS(log, x, y, a, s, 10, 10, 5, 0.1f, &value), 1) << log;
    EXPECT_NEAR(s, 1.05, 1.05 * 0.005) << log;
    EXPECT_NEAR(a, 4.0, 0.1) << log;
}
