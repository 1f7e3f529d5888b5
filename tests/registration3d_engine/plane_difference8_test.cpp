#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/RegPose.h"
#include "core/oblique_plane.h"
#include "registration3d/engine/plane_difference8.h"

namespace {

// A volume of X x Y x Z 8-bit voxels from a fixed pseudo-random sequence: neighbouring voxels
// differ wildly, so any difference in where or how a sample is mixed shows in the sum.
void Noise8(VolumeBuffer& v, int X, int Y, int Z, uint32_t seed) {
    ASSERT_EQ(AllocateVolume8(&v, Z, X, Y, 1, 0, 0, 0, 0, 0, 0, 1), 1);
    for (int z = 0; z < Z; ++z)
        for (int y = 0; y < Y; ++y)
            for (int x = 0; x < X; ++x) {
                seed = seed * 1664525u + 1013904223u;
                v.Row8(z, y)[x] = uint8_t(seed >> 24);
            }
}

}  // namespace

// The lanes sum exactly the squares of the plane that SampleObliquePlane8 cuts, for planes wider
// than one of its 64-pixel tiles, heights that leave rows beyond the last eight, and a reference
// window that ends at the reference's last column; a plane that reaches the target's outer layer
// is left to the caller.
TEST(PlaneSquaredSum8, EqualsTheSampledPlanesSquaredDifferences) {
    VolumeBuffer target, reference;
    Noise8(target, 96, 90, 64, 1);
    Noise8(reference, 90, 40, 12, 2);
    const struct {
        float alpha, beta, gamma;
        vec3 offset;
        float depth;  // of the plane's point above the target's centre
        int width, height, x0, y0, z;
        bool inside;
    } cases[] = {{0, 0, 0, {0, 0, 0}, 0, 70, 21, 20, 3, 4, true},
                 {0, 0, 0, {1.5f, -2.25f, 0.5f}, 3, 70, 16, 0, 0, 0, true},
                 {12, 8, -6, {4.2f, -3.1f, 2.5f}, -10.3f, 70, 21, 20, 19, 11, true},
                 {-33, 21, 47, {-0.7f, 0.3f, 1.9f}, 7.5f, 40, 27, 25, 5, 6, true},
                 {5, 3, -4, {0.25f, 0.5f, 0.75f}, 1, 9, 7, 81, 33, 9, true},
                 {0, 0, 0, {0, 0, 0}, 31.6f, 70, 21, 20, 3, 4, false},
                 {40, 30, 20, {30, 0, 0}, 0, 70, 21, 20, 3, 4, false}};
    int vectorWalks = 0;
    for (const auto& c : cases) {
        RegPose pose;
        pose.SetEulerAngles(c.alpha, c.beta, c.gamma);
        const vec3 centre{target.centreX, target.centreY, target.centreZ};
        PlaneDifference8 job;
        job.target = &target;
        job.point = centre + pose.axis2 * c.depth;
        job.axisU = pose.axis0;
        job.axisV = pose.axis1;
        job.offset = c.offset;
        job.width = c.width;
        job.height = c.height;
        job.reference = &reference;
        job.x0 = c.x0;
        job.y0 = c.y0;
        job.z = c.z;

        std::vector<uint8_t> plane(size_t(c.width) * c.height), scratch(plane.size());
        const SIZE size{c.width, c.height};
        ASSERT_EQ(SampleObliquePlane8(&target, job.point, job.axisU, job.axisV, plane.data(), &size,
                                      nullptr, nullptr, 1.0f, 1.0f, 1, &job.offset),
                  1);
        uint64_t expected = 0;
        for (int j = 0; j < c.height; ++j)
            for (int i = 0; i < c.width; ++i) {
                const int d = int(plane[size_t(j) * c.width + i]) -
                              int(reference.Row8(c.z, c.y0 + j)[c.x0 + i]);
                expected += uint64_t(d * d);
            }
        uint64_t sum = 0;
        const bool walked = PlaneSquaredSum8(job, scratch.data(), sum);
        if (!c.inside) {
            EXPECT_FALSE(walked) << c.alpha << " depth " << c.depth;
            continue;
        }
        if (!__builtin_cpu_supports("avx2")) continue;
        ASSERT_TRUE(walked) << c.alpha;
        EXPECT_EQ(sum, expected) << c.alpha << " " << c.beta << " " << c.gamma;
        ++vectorWalks;
    }
    if (__builtin_cpu_supports("avx2")) {
        EXPECT_EQ(vectorWalks, 5);
    }
}
