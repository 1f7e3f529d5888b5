#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/sample_run.h"

TEST(ColumnsWithin, Table) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double p, d, low, high;
        int n, from, to;
    } cases[] = {
        {0.5, 1, 1, 9, 64, 1, 9},                // 1.5 ... 8.5
        {0.5, 1, 1, 9.5, 64, 1, 10},             // the bounds belong to the run
        {20.5, -1, 1, 9, 64, 12, 20},            // backwards: 8.5 ... 1.5
        {5, 0, 1, 9, 64, 0, 64},                 // constant inside
        {9.5, 0, 1, 9, 64, 0, 0},                // constant outside
        {-3, 1, 0, 100, 5, 3, 5},                // clamped to the row
        {0, 1, 1 + 1e-6, -1e-6, 64, 0, 0},       // an axis of one voxel has no inside
        {1.5, 1, 2 + 1e-6, 1 - 1e-6, 64, 0, 0},  // nor one of two
        {-200, 7.5e-8, 1, 62, 64, 0, 0},  // a tiny step far outside: billions of columns away
        {-200, -7.5e-8, 1, 62, 64, 0, 0},
        {30, 7.5e-8, 1, 62, 64, 0, 64},  // the same step inside
        {30, 1e300, 1, 62, 64, 0, 1},
        {30, 5e-324, 1, 62, 64, 0, 64},
        {nan, 1, 1, 62, 64, 0, 0},
        {inf, 0, 1, 62, 64, 0, 0},
        {30, nan, 1, 62, 64, 0, 0},
        {30, -inf, 1, 62, 64, 0, 0},
        {30, 1, 1, 62, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const ColumnRun run = ColumnsWithin(c.p, c.d, c.low, c.high, c.n);
        EXPECT_EQ(run.from, c.from) << c.p << " " << c.d << " " << c.low << " " << c.high;
        EXPECT_EQ(run.to, c.to) << c.p << " " << c.d << " " << c.low << " " << c.high;
    }
}

// The columns of a run are those the per-pixel test of the samplers takes as inside (lo < trunc
// of the position advanced one addition a column < hi), but for those within the margin of a
// bound.
TEST(ColumnsWithin, AgreesWithThePerPixelTestOfAdvancedPositions) {
    std::mt19937 random(15);
    std::uniform_real_distribution<double> start(-80, 80), step(-3, 3), tiny(-1e-5, 1e-5);
    constexpr double kMargin = 1e-6;
    for (int k = 0; k < 20000; ++k) {
        const int lo = int(random() % 5), hi = lo + int(random() % 40);
        const double p = start(random), d = k % 4 == 0 ? tiny(random) : step(random);
        const int n = 1 + int(random() % 64);
        const ColumnRun run = ColumnsWithin(p, d, lo + 1 + kMargin, hi - kMargin, n);
        double x = p;
        int inside = 0, outsideRun = 0;
        for (int i = 0; i < n; ++i, x += d) {
            const bool pixelInside = x >= 0 && lo < int(x) && int(x) < hi;
            const bool inRun = run.from <= i && i < run.to;
            ASSERT_TRUE(!inRun || pixelInside) << p << " " << d << " " << i;
            inside += pixelInside;
            outsideRun += pixelInside && !inRun;
        }
        ASSERT_LE(outsideRun, 2) << p << " " << d << " " << lo << " " << hi;
        if (run.from == run.to) {
            ASSERT_LE(inside, 2);
        }
    }
}
