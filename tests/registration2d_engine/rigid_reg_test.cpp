#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "core/band_pool.h"
#include "registration2d/engine/cRigidReg.h"

namespace {

RegImageGeometry Geometry(int w, int h, float cx, float cy, int spp = 1) {
    return RegImageGeometry{w, h, spp, 0, cx, cy, 1.0f, 1.0f};
}

// A first attempt that converges within its first sweep restarts; count the attempts.
int Attempts(const std::string& log) {
    int n = 0;
    for (size_t at = log.find("Iterations:"); at != std::string::npos;
         at = log.find("Iterations:", at + 1))
        ++n;
    return n;
}

}  // namespace

TEST(TransformCompare, FirstColumnIsComparedFirstRowIsNot) {
    // Identity transform: reference pixel (X, Y) looks at the target at (X, Y).
    std::vector<uint8_t> target(16), reference(16);
    for (int k = 0; k < 16; ++k) {
        reference[k] = uint8_t(10 + k);
        target[k] = uint8_t(11 + k);
    }
    double sum = -1;
    int count = -1;
    ASSERT_TRUE(cRigidReg::TransformCompare8(sum, count, target.data(), reference.data(),
                                             Geometry(4, 4, 1.5f, 1.5f), Geometry(4, 4, 1.5f, 1.5f),
                                             0, 0, 0, 1, 1, 0, 0, 4, 4));
    // Columns 0..2 (tx = 0 counts, tx = 3 has no right neighbour), rows 1..2 (ty = 0 does not).
    EXPECT_EQ(count, 6);
    EXPECT_DOUBLE_EQ(sum, 6.0);
}

TEST(TransformCompare, BilinearWeightsReproduceABilinearImage) {
    // T(x, y) = 10xy + 3x + 7y is reproduced exactly by bilinear interpolation; the shift puts
    // every sample a quarter column right and half a row down of a pixel.
    std::vector<float> target(16), reference(16, 0.0f);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) target[y * 4 + x] = float(10 * x * y + 3 * x + 7 * y);
    double sum = 0;
    int count = 0;
    ASSERT_TRUE(cRigidReg::TransformCompareFloat(sum, count, target.data(), reference.data(),
                                                 Geometry(4, 4, 1.5f, 1.5f),
                                                 Geometry(4, 4, 1.5f, 1.5f), -0.25f, -0.5f, 0, 1,
                                                 1, 0, 0, 4, 4));
    double expected = 0;
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 3; ++X) {
            const double x = X + 0.25, y = Y + 0.5, v = 10 * x * y + 3 * x + 7 * y;
            expected += v * v;
        }
    EXPECT_EQ(count, 9);
    EXPECT_NEAR(sum, expected, expected * 1e-6);
}

// 8-bit pictures are compared sixteen or eight rows at a time, one a vector lane; the same
// pictures widened to 16 bits go pixel by pixel. Both give the very same sum and count, whatever
// part of a row falls outside the target, on packed and on padded target rows, for any count of
// rows.
TEST(TransformCompare, EightBitRowsInLanesEqualThePixelByPixelWalk) {
    constexpr int tw = 61, th = 47, rw = 53, rh = 41;
    for (int padding : {0, 7}) {
        const int stride = tw + padding;
        std::vector<uint8_t> target(size_t(stride) * th), reference(size_t(rw) * rh);
        uint32_t state = 12345;
        const auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return uint8_t(state >> 24);
        };
        for (uint8_t& v : target) v = next();
        for (uint8_t& v : reference) v = next();
        const std::vector<uint16_t> wideTarget(target.begin(), target.end()),
            wideReference(reference.begin(), reference.end());
        // Centres that put the unturned pose's first column at tx = 0 and first row at ty = 0.
        RegImageGeometry tg = Geometry(tw, th, 26.0f, 20.0f), rg = Geometry(rw, rh, 26.0f, 20.0f);
        tg.stride = stride;
        RegImageGeometry wideTg = tg;
        wideTg.stride = stride * 2;
        const struct {
            float shiftX, shiftY, angle, scale;
            int x0, y0, width, height;
        } poses[] = {{0, 0, 0, 1, 0, 0, rw, rh},
                     {5.3f, -3.7f, 4, 1, 3, 2, 41, 30},
                     {-21.5f, 12.25f, -33, 0.93f, 0, 0, rw, rh},
                     {40, 0, 90, 1.1f, 5, 5, 17, 9},
                     {0.5f, 0.5f, 179, 1, 1, 1, 8, 16},
                     {-60, -60, 10, 1, 0, 0, rw, rh}};
        for (const auto& p : poses) {
            double sum8 = -1, sum16 = -2;
            int count8 = -1, count16 = -2;
            ASSERT_TRUE(cRigidReg::TransformCompare8(sum8, count8, target.data(), reference.data(),
                                                     tg, rg, p.shiftX, p.shiftY, p.angle, p.scale,
                                                     p.scale, p.x0, p.y0, p.width, p.height));
            ASSERT_TRUE(cRigidReg::TransformCompare16(
                sum16, count16, wideTarget.data(), wideReference.data(), wideTg, rg, p.shiftX,
                p.shiftY, p.angle, p.scale, p.scale, p.x0, p.y0, p.width, p.height));
            EXPECT_EQ(sum8, sum16) << p.angle << " padding " << padding;
            EXPECT_EQ(count8, count16) << p.angle << " padding " << padding;
        }
    }
}

// The engine's own 8-bit target is read through its packed neighbours, and the reference's
// rows eight columns at a time; the same pictures given as 16-bit samples take the pixel-by-pixel
// walk. The costs are identical for regions whose width is no multiple of eight, that reach the
// reference's last column, and for poses that leave part of them outside the target.
TEST(cRigidReg, EightBitCostFromThePackedTargetEqualsTheSixteenBitWalk) {
    constexpr int tw = 75, th = 58, rw = 67, rh = 53;
    std::vector<uint8_t> target(size_t(tw) * th), reference(size_t(rw) * rh);
    uint32_t state = 777;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return uint8_t(state >> 24);
    };
    for (uint8_t& v : target) v = next();
    for (uint8_t& v : reference) v = next();
    const std::vector<uint16_t> wideTarget(target.begin(), target.end()),
        wideReference(reference.begin(), reference.end());
    const struct {
        int x0, y0, width, height;
    } regions[] = {{0, 0, rw, rh}, {3, 5, 64 - 3, 17}, {10, 2, 57, 40}, {1, 1, 9, 8}};
    const struct {
        float shiftX, shiftY, angle, scale;
    } poses[] = {
        {0, 0, 0, 1}, {5.3f, -3.7f, 4, 1}, {-12.5f, 7.25f, -33, 0.9f}, {30, -30, 181, 1.2f}};
    for (const auto& region : regions)
        for (const auto& p : poses) {
            float costs[2] = {-1, -2};
            bool ok[2] = {};
            for (int wide = 0; wide < 2; ++wide) {
                cRigidReg reg;
                ASSERT_EQ(
                    reg.Initialize(
                        wide ? static_cast<const void*>(wideTarget.data()) : target.data(),
                        wide ? static_cast<const void*>(wideReference.data()) : reference.data(),
                        wide ? 2 : 1, tw, th, 1, rw, rh, 1, 0, 0),
                    1);
                ASSERT_EQ(
                    reg.SetActiveRegion(region.width, region.height, region.x0, region.y0, 1, 0),
                    1);
                ok[wide] = reg.Cost(costs[wide], p.shiftX, p.shiftY, p.angle, p.scale, p.scale,
                                    true, false);
            }
            ASSERT_EQ(ok[0], ok[1]) << p.angle;
            if (ok[0]) {
                EXPECT_EQ(costs[0], costs[1]) << p.angle << " region x0 " << region.x0;
            }
        }
}

// A region of 64k samples or more has its rows summed on the band pool; the sums are the very
// ones of a single thread (a comparison asked from inside a band runs on that band's thread).
TEST(TransformCompare, RowsOnTheBandPoolSumAsOnOneThread) {
    constexpr int n = 300;
    std::vector<uint8_t> target(size_t(n) * n), reference(target.size());
    uint32_t state = 4242;
    for (size_t k = 0; k < target.size(); ++k) {
        state = state * 1664525u + 1013904223u;
        target[k] = uint8_t(state >> 24);
        reference[k] = uint8_t(state >> 16);
    }
    const RegImageGeometry g = Geometry(n, n, 149.5f, 149.5f);
    for (const float angle : {0.0f, 4.0f, -37.5f}) {
        double pooled = -1, alone = -2;
        int pooledCount = -1, aloneCount = -2;
        const auto compare = [&](double& sum, int& count) {
            return cRigidReg::TransformCompare8(sum, count, target.data(), reference.data(), g, g,
                                                5.3f, -3.7f, angle, 1, 1, 10, 15, 280, 270);
        };
        ASSERT_TRUE(compare(pooled, pooledCount));
        bool ok = false;
        BandPool::Shared().Run(2, 1, [&](int first, int) {
            if (first == 0) ok = compare(alone, aloneCount);
        });
        ASSERT_TRUE(ok);
        EXPECT_EQ(pooled, alone) << angle;
        EXPECT_EQ(pooledCount, aloneCount) << angle;
    }
}

// An engine given a second pair of the same sizes keeps its block but copies and packs anew: it
// compares as a fresh engine does.
TEST(cRigidReg, ASecondPairOfTheSameSizesIsComparedAsByAFreshEngine) {
    constexpr int w = 40, h = 36;
    std::vector<uint8_t> pictures[4];
    uint32_t state = 99;
    for (auto& picture : pictures) {
        picture.resize(size_t(w) * h);
        for (uint8_t& v : picture) {
            state = state * 1664525u + 1013904223u;
            v = uint8_t(state >> 24);
        }
    }
    cRigidReg reused, fresh;
    ASSERT_EQ(reused.Initialize(pictures[0].data(), pictures[1].data(), 1, w, h, 1, w, h, 1, 0, 0),
              1);
    ASSERT_EQ(reused.Initialize(pictures[2].data(), pictures[3].data(), 1, w, h, 1, w, h, 1, 0, 0),
              1);
    ASSERT_EQ(fresh.Initialize(pictures[2].data(), pictures[3].data(), 1, w, h, 1, w, h, 1, 0, 0),
              1);
    EXPECT_TRUE(std::equal(pictures[2].begin(), pictures[2].end(), reused.TargetCopy()));
    EXPECT_TRUE(std::equal(pictures[3].begin(), pictures[3].end(), reused.ReferenceCopy()));
    float costs[2] = {-1, -2};
    ASSERT_TRUE(reused.Cost(costs[0], 2.5f, -1.25f, 7, 1, 1, false, false));
    ASSERT_TRUE(fresh.Cost(costs[1], 2.5f, -1.25f, 7, 1, 1, false, false));
    EXPECT_EQ(costs[0], costs[1]);
}

TEST(TransformCompare, RefusesUnequalOrUnsupportedSamplesPerPixel) {
    std::vector<uint16_t> a(4 * 4 * 4), b(4 * 4 * 4);
    double sum;
    int count;
    EXPECT_FALSE(cRigidReg::TransformCompare16(sum, count, a.data(), b.data(),
                                               Geometry(4, 4, 1.5f, 1.5f, 4),
                                               Geometry(4, 4, 1.5f, 1.5f, 1), 0, 0, 0, 1, 1, 0,
                                               0, 4, 4));
    EXPECT_FALSE(cRigidReg::TransformCompare16(sum, count, a.data(), b.data(),
                                               Geometry(4, 4, 1.5f, 1.5f, 3),
                                               Geometry(4, 4, 1.5f, 1.5f, 3), 0, 0, 0, 1, 1, 0,
                                               0, 4, 4));
    EXPECT_TRUE(cRigidReg::TransformCompare16(sum, count, a.data(), b.data(),
                                              Geometry(4, 4, 1.5f, 1.5f, 4),
                                              Geometry(4, 4, 1.5f, 1.5f, 4), 0, 0, 0, 1, 1, 0, 0,
                                              4, 4));
}

TEST(RigidRegInitialize, TransposesAndComparesAllSlicesOfAPixelAtOnce) {
    constexpr int W = 6, H = 5, Z = 4;
    std::vector<uint8_t> target(W * H * Z), reference(W * H * Z);
    for (size_t k = 0; k < target.size(); ++k) {
        target[k] = uint8_t(k * 7);
        reference[k] = uint8_t(k * 7 + (k % 3));
    }
    cRigidReg plain, transposed;
    ASSERT_EQ(plain.Initialize(target.data(), reference.data(), 1, W, H, Z, W, H, Z, 0, 0), 1);
    ASSERT_EQ(transposed.Initialize(target.data(), reference.data(), 1, W, H, Z, W, H, Z, 0, 1),
              1);
    for (int z = 0; z < Z; ++z)
        for (int p = 0; p < W * H; ++p)
            ASSERT_EQ(transposed.TargetCopy()[p * Z + z], target[z * W * H + p]);
    // Slice by slice the sums are averaged over the slices; transposed they are added.
    float a = 0, b = 0;
    ASSERT_TRUE(plain.Cost(a, 0.3f, -0.2f, 1.5f, 1, 1, false, false));
    ASSERT_TRUE(transposed.Cost(b, 0.3f, -0.2f, 1.5f, 1, 1, false, false));
    EXPECT_NEAR(b, a * Z, a * Z * 1e-5);

    // Three slices side by side are no supported pixel.
    cRigidReg three;
    ASSERT_EQ(three.Initialize(target.data(), reference.data(), 1, W, H, 3, W, H, 3, 0, 1), 1);
    EXPECT_FALSE(three.Cost(a, 0, 0, 0, 1, 1, false, false));
}

TEST(RigidRegInitialize, ReducesToEightBits) {
    cRigidReg reg;
    const std::vector<float> flat(16, 12.5f);
    ASSERT_EQ(reg.Initialize(flat.data(), flat.data(), 4, 4, 4, 1, 4, 4, 1, 1, 0), 1);
    EXPECT_EQ(reg.CopyBytesPerSample(), 1);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(reg.TargetCopy()[k], 0);
        EXPECT_EQ(reg.ReferenceCopy()[k], 0);
    }
    std::vector<float> target(16, -3.0f), reference(16, 1.0f);
    target[5] = 9.0f;  // the pair's maximum
    ASSERT_EQ(reg.Initialize(target.data(), reference.data(), 4, 4, 4, 1, 4, 4, 1, 1, 0), 1);
    EXPECT_EQ(reg.TargetCopy()[5], 255);
    EXPECT_EQ(reg.TargetCopy()[0], 0);
    EXPECT_EQ(reg.ReferenceCopy()[0], 85);  // (1 + 3) * 256 / 12

    const std::vector<uint16_t> wide(16, 0xABCD);
    ASSERT_EQ(reg.Initialize(wide.data(), wide.data(), 2, 4, 4, 1, 4, 4, 1, 1, 0), 1);
    EXPECT_EQ(reg.TargetCopy()[3], 0xAB);
}

TEST(RigidRegInitialize, EmptyImagesRegionsAndSlices) {
    std::vector<uint8_t> a(8 * 8 * 3, 5), b(8 * 8 * 3, 5);
    cRigidReg reg;
    // Three bytes a sample, or a zero width: an empty engine, which has no region.
    EXPECT_EQ(reg.Initialize(a.data(), b.data(), 3, 8, 8, 1, 8, 8, 1, 0, 0), 1);
    EXPECT_EQ(reg.State(), 1);
    EXPECT_EQ(reg.SetActiveRegion(4, 4, 0, 0, 1, 0), 0);
    EXPECT_EQ(reg.Initialize(a.data(), b.data(), 1, 0, 8, 1, 8, 8, 1, 0, 0), 1);
    EXPECT_EQ(reg.SetActiveRegion(4, 4, 0, 0, 1, 0), 0);

    // More target slices than the reference has: the default region fails.
    EXPECT_EQ(reg.Initialize(a.data(), b.data(), 1, 8, 8, 3, 8, 8, 2, 0, 0), 0);
    EXPECT_EQ(reg.State(), 0);
    EXPECT_EQ(reg.Set4XYT(3.5f, 3.5f, 3.5f, 3.5f, 1, 1), 0);
    EXPECT_EQ(reg.InitSearch(nullptr, nullptr, nullptr), 0);

    ASSERT_EQ(reg.Initialize(a.data(), b.data(), 1, 8, 8, 1, 8, 8, 1, 0, 0), 1);
    EXPECT_EQ(reg.SetActiveRegion(9, 8, 0, 0, 1, 0), 0);
    EXPECT_EQ(reg.SetActiveRegion(8, 8, 0, 0, 1, 0), 1);
    EXPECT_EQ(reg.SetActiveRegion(8, 8, 1, 0, 1, 0), 0);
    EXPECT_EQ(reg.SetActiveRegion(4, 4, -1, 0, 1, 0), 0);
    EXPECT_EQ(reg.Set4XYT(3.5f, 3.5f, 3.5f, 3.5f, 1, 1), 1);
    EXPECT_EQ(reg.State(), 2);
}

TEST(RigidRegCost, ClosedRangesPinOpenRangesLetMove) {
    std::vector<uint8_t> target(16 * 16), reference(16 * 16);
    for (int k = 0; k < 16 * 16; ++k) {
        target[k] = uint8_t((k * 37) % 251);
        reference[k] = uint8_t((k * 53) % 241);
    }
    cRigidReg reg;
    ASSERT_EQ(reg.Initialize(target.data(), reference.data(), 1, 16, 16, 1, 16, 16, 1, 0, 0), 1);
    float plain = 0;
    ASSERT_TRUE(reg.Cost(plain, 0, 0, 0, 1, 1, false, false));

    // Shift x closed at 0, shift y open, the angle within +-0.0001.
    const float ranges[12] = {0, -5, -0.0001f, 0, 0, 0, 0, 5, 0.0001f, 0, 0, 0};
    ASSERT_EQ(reg.InitSearch(nullptr, nullptr, ranges), 1);
    float cost = 0;
    ASSERT_TRUE(reg.Cost(cost, 0, 0, 0.00008f, 1, 1, false, true));
    float unpenalised = 0;
    ASSERT_TRUE(reg.Cost(unpenalised, 0, 0, 0.00008f, 1, 1, false, false));
    EXPECT_EQ(cost, unpenalised);  // the angle moved within its range
    // Shift x moved 2.5 off its closed range: evaluated at 0, the factor 1 + 2.5.
    ASSERT_TRUE(reg.Cost(cost, 2.5f, 0, 0, 1, 1, false, true));
    EXPECT_FLOAT_EQ(cost, plain * 3.5f);
    // The angle 0.2 degrees above its range: evaluated at 0.0001, the factor grows by 10 x excess.
    ASSERT_TRUE(reg.Cost(cost, 0, 0, 0.2001f, 1, 1, false, true));
    float atEdge = 0;
    ASSERT_TRUE(reg.Cost(atEdge, 0, 0, 0.0001f, 1, 1, false, false));
    EXPECT_NEAR(cost, atEdge * 3.0f, atEdge * 1e-4);
    // Nothing of the region inside the target: a failed evaluation.
    EXPECT_FALSE(reg.Cost(cost, 0, 40, 0, 1, 1, false, false));
}

TEST(RigidRegSearch, AllFrozenStopAndRestarts) {
    std::vector<uint8_t> target(32 * 32, 10), reference(32 * 32, 20);
    cRigidReg reg;
    ASSERT_EQ(reg.Initialize(target.data(), reference.data(), 1, 32, 32, 1, 32, 32, 1, 0, 0), 1);
    ASSERT_EQ(reg.Set4XYT(15.5f, 15.5f, 15.5f, 15.5f, 1, 1), 1);
    const uint8_t frozen[6] = {1, 1, 1, 1, 1, 1};
    ASSERT_EQ(reg.InitSearch(nullptr, frozen, nullptr), 1);
    std::string log = "kept";
    float x = 7, y = 8, a = 9;
    EXPECT_EQ(reg.RegXYT(log, x, y, a, 3, 3, 2), 0);
    EXPECT_EQ(log, "kept");
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_EQ(a, 9);

    ASSERT_EQ(reg.InitSearch(nullptr, nullptr, nullptr), 1);
    std::atomic<int32_t> stop{2};
    EXPECT_EQ(reg.RegXYT(log, x, y, a, 3, 3, 2, nullptr, &stop), 0);
    EXPECT_EQ(log, "user cancel.");

    // A flat cost: the first sweep converges (iteration count 0), so both restarts run.
    float value = -1;
    ASSERT_EQ(reg.RegXYT(log, x, y, a, 3, 3, 2, &value), 1);
    EXPECT_EQ(Attempts(log), 3) << log;
    EXPECT_FLOAT_EQ(value, 100.0f);
}

TEST(RigidRegSearch, SearchesOnNewThreadsDrawTheSameRestarts) {
    std::vector<uint8_t> target(32 * 32, 10), reference(32 * 32, 20);
    auto run = [&](float* out, std::string* log) {
        std::thread([&] {
            cRigidReg reg;
            reg.Initialize(target.data(), reference.data(), 1, 32, 32, 1, 32, 32, 1, 0, 0);
            reg.Set4XYT(15.5f, 15.5f, 15.5f, 15.5f, 1, 1);
            reg.InitSearch(nullptr, nullptr, nullptr);
            reg.RegXYT(*log, out[0], out[1], out[2], 4, 4, 3);
        }).join();
    };
    float first[3] = {}, second[3] = {};
    std::string log1, log2;
    run(first, &log1);
    run(second, &log2);
    EXPECT_EQ(log1, log2);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(first[k], second[k]);
    // The last attempt's random start, kept (a flat cost changes nothing): within the ranges.
    EXPECT_NE(first[0], 0.0f);
    EXPECT_LE(std::fabs(first[0]), 4.0f);
    EXPECT_LE(std::fabs(first[2]), 3.0f);
}

TEST(SumSquaredDiff, EqualAndOneApart) {
    const std::vector<uint8_t> a{1, 2, 3, 250}, b{2, 3, 4, 251};
    float r = -1;
    EXPECT_TRUE(SumSquaredDiff8(r, a.data(), a.data(), 4, true));
    EXPECT_EQ(r, 0.0f);
    EXPECT_TRUE(SumSquaredDiff8(r, a.data(), b.data(), 4, true));
    EXPECT_EQ(r, 1.0f);
    const std::vector<uint16_t> c{0, 65535}, d{3, 65530};
    EXPECT_TRUE(SumSquaredDiff16(r, c.data(), d.data(), 2, false));
    EXPECT_EQ(r, 34.0f);
}

// Sums below 2^24 are taken in whole numbers, larger ones one square after another in single
// precision; either way the result is that of the one-by-one float addition.
TEST(SumSquaredDiff, EqualsTheOneByOneFloatSumBelowAndAbove2To24) {
    const auto floatSum = [](const auto& a, const auto& b, unsigned n) {
        float sum = 0.0f;
        for (unsigned k = 0; k < n; ++k) {
            const float d = float(int(a[k]) - int(b[k]));
            sum += d * d;
        }
        return sum;
    };
    uint32_t state = 99;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    // Spreads of the differences that keep the 8-bit sums below 2^24 and carry them far above.
    for (const int spread : {3, 40, 255}) {
        for (const unsigned n : {1u, 15u, 16u, 10001u, 70001u}) {
            std::vector<uint8_t> a(n), b(n);
            std::vector<uint16_t> c(n), d(n);
            for (unsigned k = 0; k < n; ++k) {
                a[k] = uint8_t(next() % 256);
                b[k] = uint8_t(std::clamp(int(a[k]) + int(next() % (2 * spread + 1)) - spread, 0,
                                          255));
                c[k] = uint16_t(a[k]) * 40;
                d[k] = uint16_t(b[k]) * 40;
            }
            float r8 = -1, r16 = -1;
            SumSquaredDiff8(r8, a.data(), b.data(), n, false);
            SumSquaredDiff16(r16, c.data(), d.data(), n, false);
            EXPECT_EQ(r8, floatSum(a, b, n)) << "spread " << spread << " n " << n;
            EXPECT_EQ(r16, floatSum(c, d, n)) << "spread " << spread << " n " << n;
            SumSquaredDiff8(r8, a.data(), b.data(), n, true);
            EXPECT_EQ(r8, floatSum(a, b, n) / float(n));
        }
    }
}
