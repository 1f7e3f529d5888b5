/*
 * Pins down how curves behave in memory, on disk and on an axis, by comparing results with worked
 * numbers. Short curves are built with known y values and x equal to the point index, so expected
 * ranges and indices can be read straight off the test. Curve sets are then checked for their
 * cached range, which is recomputed when the dirty flag is set, and for files that are written and
 * read back block by block. The axis part feeds ranges to the tick calculation and checks that the
 * ticks span them. In the curve and file calls 0 mostly means success, while the tick calculation
 * and the curve file readers return 1 for it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "display/engine/CCurve.h"
#include "display/engine/CCurveSet.h"
#include "display/engine/axis_ticks.h"
#include "formats/curve_file.h"
#include "tests/support/temp_dir.h"

namespace {

// Leaves x as the constructor filled it, so point i lies at x = i and bXSet stays 0. Tests below
// rely on this when they treat an x limit as an index.
CCurve WithY(std::initializer_list<float> ys) {
    CCurve c(static_cast<int32_t>(ys.size()), "x", "y");
    int i = 0;
    for (float v : ys) c.y[i++] = v;
    return c;
}

TEST(Curve, NewCurveCountsItsPointsAlongX) {
    const CCurve c(5, "Distance", "Grey");
    ASSERT_EQ(c.n, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(c.x[i], i);
        EXPECT_EQ(c.y[i], 0);
    }
    EXPECT_STREQ(c.szXName, "Distanc");  // seven characters at most
    EXPECT_STREQ(c.szYName, "Grey");
    EXPECT_EQ(c.bXSet, 0);

    // A count of zero or less is refused with 1 and leaves the curve without arrays, so n and x
    // still agree.
    CCurve empty;
    EXPECT_EQ(empty.Allocate(0, 1), 1);
    EXPECT_EQ(empty.Allocate(-3, 1), 1);
    EXPECT_FALSE(empty.x);
    EXPECT_EQ(empty.n, 0);
}

TEST(Curve, SetLinearXSpreadsTheRange) {
    CCurve c(5, "x", "y");
    EXPECT_EQ(c.SetLinearX(5, 0, 1), 0);
    const float expected[] = {0, 0.25f, 0.5f, 0.75f, 1.0f};
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(c.x[i], expected[i]);
    EXPECT_EQ(c.bXSet, 1);

    // Equal ends, a single point and too many points are each refused. That x[4] is still 4 and
    // bXSet still 0 shows that a refused call leaves the old x values in place.
    CCurve d(5, "x", "y");
    EXPECT_EQ(d.SetLinearX(5, 1, 1), 1);
    EXPECT_EQ(d.SetLinearX(1, 0, 1), 1);
    EXPECT_EQ(d.SetLinearX(6, 0, 1), 1);  // more points than the curve holds
    EXPECT_EQ(d.x[4], 4);
    EXPECT_EQ(d.bXSet, 0);
}

TEST(Curve, CopyTakesPointsNamesAndSections) {
    CCurve a = WithY({3, 1, 4});
    a.sections.push_back({2, 0, 1});
    a.SetLinearX(3, 10, 20);
    a.bMark = 1;
    CCurve b;
    b = a;
    ASSERT_EQ(b.n, 3);
    // The copy must own its arrays; a shared pointer would let a change to one curve show up in
    // the other.
    EXPECT_NE(b.x.get(), a.x.get());
    EXPECT_EQ(b.y[2], 4);
    EXPECT_EQ(b.x[2], 20);
    EXPECT_EQ(b.bXSet, 1);
    EXPECT_EQ(b.bMark, 0);  // the mark is not copied
    ASSERT_EQ(b.sections.size(), 1u);
    EXPECT_EQ(b.sections[0].iColor, 2);

    // A curve without sections leaves the target's sections alone.
    b = WithY({1});
    EXPECT_EQ(b.sections.size(), 1u);
    EXPECT_EQ(b.n, 1);

    // Assigning a curve to itself keeps it.
    CCurve& self = a;
    a = self;
    EXPECT_EQ(a.n, 3);
    EXPECT_EQ(a.y[0], 3);

    const CCurve c(a);
    EXPECT_EQ(c.y[1], 1);
}

TEST(Curve, MinMaxAndRanges) {
    // Both extremes occur twice, at points 1 and 3 and at points 2 and 4, so the index checks can
    // tell the first occurrence from the last.
    CCurve c = WithY({5, -2, 7, -2, 7});
    float lo = 0, hi = 0, first = 0, last = 0;
    int32_t iLo = 0, iHi = 0;
    EXPECT_EQ(c.GetMinMax(&lo, &hi, &iLo, &iHi, &first, &last), 0);
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(hi, 7);
    EXPECT_EQ(iLo, 1);  // first occurrence
    EXPECT_EQ(iHi, 2);
    // This output is the x of the last point, 4, not its y, which is 7.
    EXPECT_EQ(last, 4);
    EXPECT_EQ(CCurve().GetMinMax(&lo, &hi, nullptr, nullptr, nullptr, nullptr), 1);

    // Both values lie above 4294967296, so a search for the minimum that merely started from that
    // number would never come down to 6e9.
    CCurve huge = WithY({6e9f, 8e9f});
    EXPECT_EQ(huge.GetMinMax(&lo, &hi, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(lo, 6e9f);

    // The highest value comes first here, the reverse of GetMinMax. The 7s sit at x = 2 and x = 4,
    // the very ends of the interval, so finding 7 needs at least one end to count.
    EXPECT_EQ(c.GetYRange(&hi, &lo, 2, 4), 0);
    EXPECT_EQ(hi, 7);
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(c.GetYRange(&hi, &lo, -5, 0), 0);  // whole curve
    EXPECT_EQ(lo, -2);
    // An empty interval still returns 0 but hands back a maximum below the minimum, so a caller
    // has to compare the two before scaling by them.
    EXPECT_EQ(c.GetYRange(&hi, &lo, 3, 3), 0);  // empty interval
    EXPECT_EQ(hi, -4294967296.0f);
    EXPECT_EQ(lo, 4294967296.0f);
    EXPECT_EQ(c.GetYRange(&hi, &lo, 4, 2), 1);
}

TEST(Curve, IndexRangeLiesStrictlyBetweenTheLimits) {
    const CCurve c(10, "x", "y");
    struct Case {
        float from, to;
        int result, first, last;
    };
    // The first index is one past the first point at or above the start: 2.5 is reached by point
    // 3, so 4 is expected. The last index is the last point below the end. From 8.5 the point
    // after 9 does not exist, so 9 stays. The result is 1 whenever first is not below last, as
    // with 6 and 4 for the limits 5 and 5.
    const Case cases[] = {
        {2, 7, 0, 3, 6},    {2.5f, 6.5f, 0, 4, 6},
        {-1, 100, 0, 1, 9}, {20, 30, 1, -1, -1},  // no point reaches the start
        {5, 5, 1, 6, 4},    {8.5f, 100, 1, 9, 9},
    };
    for (const Case& k : cases) {
        // Starting from 99 shows that both outputs are written even when the result is 1.
        int32_t first = 99, last = 99;
        EXPECT_EQ(c.GetIndexRange(&first, &last, k.from, k.to), k.result) << k.from;
        EXPECT_EQ(first, k.first) << k.from;
        EXPECT_EQ(last, k.last) << k.from;
    }
    int32_t first = 0, last = 0;
    EXPECT_EQ(CCurve().GetIndexRange(&first, &last, 0, 1), 1);
}

TEST(CurveSet, RangeComesFromTheDataUnlessFixed) {
    CCurveSet set;
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    EXPECT_EQ(set.GetRange(&x0, &x1, &y0, &y1), 1);
    set.curves.push_back(WithY({1, 5, 3}));
    set.curves.push_back(CCurve());  // no points: ignored
    set.curves.push_back(WithY({-4, 2, 2, 2, 2}));
    EXPECT_EQ(set.GetRange(&x0, &x1, &y0, &y1), 0);
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(x1, 4);
    EXPECT_EQ(y0, -4);
    EXPECT_EQ(y1, 5);

    // Data change without the dirty flag: the range stays until the owner marks it.
    set.curves[0].y[1] = 50;
    set.GetRange(nullptr, nullptr, nullptr, &y1);
    EXPECT_EQ(y1, 5);
    // The recomputation clears the flag itself, so the owner has to set it again after each later
    // change of data.
    set.bDirty = 1;
    set.GetRange(nullptr, nullptr, nullptr, &y1);
    EXPECT_EQ(y1, 50);
    EXPECT_EQ(set.bDirty, 0);

    // A first argument of 0 switches the fixed range on. It then wins over the data even with the
    // dirty flag set: y1 is 255 although a point lies at 50.
    EXPECT_EQ(set.SetFixedRange(0, 0, 10, 0, 255), 0);
    set.bDirty = 1;
    EXPECT_EQ(set.GetRange(&x0, &x1, &y0, &y1), 0);
    EXPECT_EQ(x1, 10);
    EXPECT_EQ(y1, 255);
    EXPECT_EQ(set.PenColor(10), 0xFF0000u);  // curve 10 draws in colour 2
}

TEST(CurveSet, TooSmallFixedSpanIsReplacedByTheDataRange) {
    CCurveSet set;
    set.curves.push_back(WithY({2, 8}));
    // The y limits 3 and 3 have no span, so the call returns 1, yet the fixed mode is switched on.
    // The data range is filled in later, by GetRange, which is why fFixedRange[3] is checked after
    // that call.
    EXPECT_EQ(set.SetFixedRange(0, 0, 10, 3, 3), 1);
    EXPECT_EQ(set.bFixed, 1);
    EXPECT_EQ(set.fFixedRange[1], 0);  // kept its previous values
    float x1 = 0, y0 = 0, y1 = 0;
    set.GetRange(nullptr, &x1, &y0, &y1);
    EXPECT_EQ(x1, 1);
    EXPECT_EQ(y0, 2);
    EXPECT_EQ(set.fFixedRange[3], 8);  // the data range became the fixed one
    EXPECT_EQ(set.SetFixedRange(1), 1);
    EXPECT_EQ(set.bFixed, 0);
}

// Asks for the row count alone by passing null for the data, and turns a failed read, such as a
// block number past the end, into -1.
int Rows(const std::string& path, int block) {
    int rows = 0, count = 0;
    return ReadCurveFileF(path.c_str(), &rows, &count, block, nullptr, nullptr, nullptr) ? rows
                                                                                         : -1;
}

TEST(CurveSetFile, EachCurveIsOneBlockThatReadsBack) {
    tq::test::TempDir dir;
    for (int csv : {0, 1}) {
        const std::string path = dir.file(csv ? "profile.csv" : "profile.txt");
        std::ofstream(path) << "an older file that is replaced";
        CCurveSet set;
        set.curves.push_back(WithY({1.5f, 2.5f, 3.5f}));
        set.curves.push_back(CCurve());  // no points: skipped
        set.curves.push_back(WithY({7, 8}));
        set.curves[2].SetLinearX(2, 10, 20);
        ASSERT_EQ(set.SaveCurveFile(path.c_str(), 0, csv), 0);
        EXPECT_EQ(tq::test::ReadFileBytes(path).find("older"), std::string::npos);
        // Blocks are numbered by what was written, not by position in the set: curve 2 becomes
        // block 1 because the empty curve takes no number.
        EXPECT_EQ(Rows(path, 0), 3);
        EXPECT_EQ(Rows(path, 1), 2);
        EXPECT_EQ(Rows(path, 2), -1);
        float x[2] = {}, y[2] = {};
        ASSERT_EQ(ReadCurveFile(path.c_str(), 1, 2, x, y, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr),
                  1);
        EXPECT_FLOAT_EQ(x[1], 20);
        EXPECT_FLOAT_EQ(y[0], 7);
    }
}

TEST(CurveSetFile, EmptyFirstCurveAppendsToTheFileAsItIs) {
    tq::test::TempDir dir;
    const std::string path = dir.file("curves.csv");
    const float x[2] = {0, 1}, y[2] = {4, 5};
    ASSERT_EQ(WriteCurveFileF(path.c_str(), 1, 2, x, y, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, 1, nullptr),
              1);
    CCurveSet set;
    set.curves.push_back(CCurve());
    set.curves.push_back(WithY({1, 2, 3, 4}));
    ASSERT_EQ(set.SaveCurveFile(path.c_str(), 0, 1), 0);
    // The old two rows remain block 0 and the four new ones follow as block 1, whereas a set whose
    // first curve has points replaces the file.
    EXPECT_EQ(Rows(path, 0), 2);
    EXPECT_EQ(Rows(path, 1), 4);

    // With no file yet, the first block starts one with the opening lines of its layout.
    const std::string fresh = dir.file("fresh.csv");
    ASSERT_EQ(set.SaveCurveFile(fresh.c_str(), 0, 1), 0);
    EXPECT_EQ(Rows(fresh, 0), 4);
}

TEST(CurveSetFile, EmptySetOrUnwritablePlaceWritesNothing) {
    tq::test::TempDir dir;
    const std::string path = dir.file("none.csv");
    EXPECT_EQ(CCurveSet().SaveCurveFile(path.c_str(), 0, 1), 1);
    EXPECT_FALSE(std::filesystem::exists(path));

    CCurveSet set;
    set.curves.push_back(WithY({1, 2}));
    EXPECT_EQ(set.SaveCurveFile(dir.file("missing/x.csv").c_str(), 0, 1), 1);
    // A folder standing where the file should go is left as it is, with nothing beside it.
    std::filesystem::create_directory(dir.file("taken"));
    EXPECT_EQ(set.SaveCurveFile(dir.file("taken").c_str(), 0, 1), 1);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken")));
    // The default-built iterator marks the end. One entry, the folder itself, means that the
    // failed saves left no partial file behind and did not create the missing folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(AxisTicks, WorkedExamples) {
    struct Case {
        double a, b;
        int keep;
        int count;
        double first, step;
    };
    // The count is a number of steps: first + count * step reaches the maximum. For 0 to 250 that
    // is 9 * 30 = 270, and for 13 to 250 it is 13 + 3 * 100 = 313.
    const Case
        cases
            [] =
                {
                    {0, 250, 0, 9, 0, 30},
                    {0, 7, 0, 7, 0, 1},
                    {0, 3, 0, 10, 0, 0.3},
                    {-250, 0, 0, 10, -300, 30},  // first tick at or below the minimum
                    {-7, -3, 0, 10, -7, 0.4},
                    {13, 250, 1, 3, 13, 100},  // exact ends keep the minimum
                    {1.5, 4.5, 1, 10, 1.5, 0.3},
                    {0, 0.001, 1, 10, 0, 0.0001},  // a short exact range still gets ten ticks
                };
    for (const Case& c : cases) {
        int count = 0;
        double first = -1, step = -1;
        EXPECT_EQ(GetTickStep(c.a, c.b, &count, &first, &step, c.keep), 1);
        EXPECT_EQ(count, c.count) << c.a << ".." << c.b;
        EXPECT_NEAR(first, c.first, 1e-9) << c.a << ".." << c.b;
        EXPECT_NEAR(step, c.step, 1e-12) << c.a << ".." << c.b;
    }
}

TEST(AxisTicks, CoverTinyHugeAndNegativeRangesWithAFewTicks) {
    const std::pair<double, double> ranges[] = {
        {0, 1e-6},        {1e-9, 3e-9},   {-1e-12, 1e-12}, {0, 1e30},      {-3e300, 1e300},
        {1e6, 1e6 + 0.5}, {-0.37, -0.02}, {-1000, -999},   {65000, 65535}, {0.1, 0.1000001},
    };
    for (auto [a, b] : ranges) {
        for (int keep : {0, 1}) {
            int count = 0;
            double first = 0, step = 0;
            ASSERT_EQ(GetTickStep(a, b, &count, &first, &step, keep), 1) << a << ".." << b;
            EXPECT_GT(step, 0);
            EXPECT_GE(count, 1) << a << ".." << b;
            EXPECT_LE(count, 60) << a << ".." << b << " keep " << keep;
            // The tolerance is a fraction of the span, since a fixed one would swamp 1e-12 and
            // mean nothing at 1e30.
            EXPECT_LE(first, a + 1e-9 * std::abs(b - a)) << a << ".." << b;
            EXPECT_GE(first + count * step, b - 1e-9 * std::abs(b - a)) << a << ".." << b;
        }
    }
}

TEST(AxisTicks, RefusesEmptyReversedAndInfiniteRanges) {
    int count = 0;
    EXPECT_EQ(GetTickStep(0, 0, &count, nullptr, nullptr, 0), 0);
    EXPECT_EQ(GetTickStep(5, 5, &count, nullptr, nullptr, 1), 0);
    EXPECT_EQ(GetTickStep(3, 1, &count, nullptr, nullptr, 0), 0);
    EXPECT_EQ(GetTickStep(0, 1, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(GetTickStep(0, INFINITY, &count, nullptr, nullptr, 0), 0);
    // Both ends are finite, but their distance, 3.4e308, overflows a double to infinity.
    EXPECT_EQ(GetTickStep(-1.7e308, 1.7e308, &count, nullptr, nullptr, 0), 0);
    EXPECT_EQ(GetTickStep(0, NAN, &count, nullptr, nullptr, 0), 0);
    // This is the smallest positive double, so the range is not empty, but no smaller step could
    // divide it.
    EXPECT_EQ(GetTickStep(0, 5e-324, &count, nullptr, nullptr, 0), 0);
    EXPECT_EQ(GetTickStep(0, 1, &count, nullptr, nullptr, 0), 1);  // the other outputs are optional
}

}  // namespace
