#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "core/powell_minimizer.h"

namespace {

struct Minimisation {
    std::vector<double> point;
    double best = 0.0;
    int iterations = 0;
};

Minimisation Minimise(const std::vector<double>& start, const OptCostFunction& cost, int cap = 200,
                      const std::atomic<int32_t>* stop = nullptr, double tolerance = 1e-6) {
    OptVector p = AllocOptVector(static_cast<int32_t>(start.size()));
    for (size_t i = 0; i < start.size(); ++i) p.data[i] = start[i];
    OptMatrix xi = AllocOptMatrix(p.n);
    Minimisation result;
    result.iterations = cap;
    PowellMinimize(&p, &xi, tolerance, &result.iterations, &result.best, cost, stop);
    result.point.assign(p.data, p.data + p.n);
    FreeOptVector(&p);
    FreeOptMatrix(&xi);
    return result;
}

double ShiftedBowl(OptVector* v) {
    const double c[3] = {1.5, -2.0, 0.25};
    double s = 0.0;
    for (int i = 0; i < 3; ++i) s += (i + 1) * (v->data[i] - c[i]) * (v->data[i] - c[i]);
    return s + 3.0;
}

double Rosenbrock(OptVector* v) {
    const double x = v->data[0], y = v->data[1];
    return 100.0 * (y - x * x) * (y - x * x) + (1 - x) * (1 - x);
}

}  // namespace

TEST(PowellMinimize, FindsTheMinimumOfAShiftedBowl) {
    const Minimisation m = Minimise({0, 0, 0}, ShiftedBowl);
    EXPECT_NEAR(m.point[0], 1.5, 1e-4);
    EXPECT_NEAR(m.point[1], -2.0, 1e-4);
    EXPECT_NEAR(m.point[2], 0.25, 1e-4);
    EXPECT_NEAR(m.best, 3.0, 1e-8);
    EXPECT_LT(m.iterations, 20);
}

TEST(PowellMinimize, FindsTheMinimumOfRosenbrock) {
    const Minimisation m = Minimise({-1.2, 1.0}, Rosenbrock);
    EXPECT_NEAR(m.point[0], 1.0, 1e-3);
    EXPECT_NEAR(m.point[1], 1.0, 2e-3);
    EXPECT_LT(m.best, 1e-6);
}

TEST(PowellMinimize, IterationCapOutsideItsRangeBecomes200AndCapOneAllowsTwoSweeps) {
    // A negative tolerance can never be met, so only the cap ends the search.
    for (int cap : {0, -5, 10000})
        EXPECT_EQ(Minimise({0, 0, 0}, ShiftedBowl, cap, nullptr, -1.0).iterations, 200) << cap;
    EXPECT_EQ(Minimise({0, 0, 0}, ShiftedBowl, 1, nullptr, -1.0).iterations, 1);
}

TEST(PowellMinimize, StopFlagSetAtTheCallChangesNothing) {
    OptVector p = AllocOptVector(2);
    p.data[0] = 3;
    p.data[1] = 4;
    OptMatrix xi = AllocOptMatrix(2);
    std::atomic<int32_t> stop{1}, iter{-7}, percent{-7}, value{-7};
    int iterations = 50;
    double best = 0;
    PowellMinimize(
        &p, &xi, 1e-6, &iterations, &best,
        [](OptVector* v) { return v->data[0] * v->data[0] + v->data[1] * v->data[1]; }, &stop,
        &iter, &percent, &value);
    EXPECT_EQ(p.data[0], 3);
    EXPECT_EQ(p.data[1], 4);
    EXPECT_EQ(best, 25);
    EXPECT_EQ(iterations, 0);
    EXPECT_EQ(iter, -7);
    EXPECT_EQ(percent, -7);
    EXPECT_EQ(value, -7);
    EXPECT_EQ(xi.rows[0][0], 1);
    EXPECT_EQ(xi.rows[1][1], 1);
    FreeOptVector(&p);
    FreeOptMatrix(&xi);
}

TEST(PowellMinimize, StopFlagRaisedDuringTheSearchEndsIt) {
    std::atomic<int32_t> stop{0};
    int calls = 0;
    auto cost = [&](OptVector* v) {
        if (++calls == 30) stop = 1;
        return Rosenbrock(v);
    };
    const Minimisation m = Minimise({-1.2, 1.0}, cost, 200, &stop);
    EXPECT_LT(calls, 200);
    EXPECT_GT(m.best, 1e-6);
}

TEST(PowellMinimize, ReportsProgressValueAndPercent) {
    struct Case {
        double cost;
        int32_t report;
    } cases[] = {{0.0005, 0}, {1.5, 1500}, {3e6, 2147483647}};
    for (const Case& c : cases) {
        OptVector p = AllocOptVector(3);
        OptMatrix xi = AllocOptMatrix(3);
        std::atomic<int32_t> iter{0}, percent{-1}, value{-1};
        std::set<int32_t> percents;
        int iterations = 200;
        double best = 0;
        auto constant = [&](OptVector*) {
            percents.insert(percent.load());
            return c.cost;
        };
        PowellMinimize(&p, &xi, 1e-6, &iterations, &best, constant, nullptr, &iter, &percent,
                       &value);
        EXPECT_EQ(value, c.report) << c.cost;
        // A cost that never changes ends after one sweep.
        EXPECT_EQ(iterations, 0);
        EXPECT_EQ(best, c.cost);
        EXPECT_EQ(percents, (std::set<int32_t>{-1, 0, 33, 66}));
        FreeOptVector(&p);
        FreeOptMatrix(&xi);
    }
}

TEST(PowellMinimize, ConcurrentMinimisationsMatchTheirSoloRuns) {
    const Minimisation soloBowl = Minimise({0, 0, 0}, ShiftedBowl);
    const Minimisation soloRosen = Minimise({-1.2, 1.0}, Rosenbrock);
    std::vector<Minimisation> results(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            results[i] =
                i % 2 ? Minimise({-1.2, 1.0}, Rosenbrock) : Minimise({0, 0, 0}, ShiftedBowl);
        });
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < results.size(); ++i) {
        const Minimisation& solo = i % 2 ? soloRosen : soloBowl;
        EXPECT_EQ(results[i].point, solo.point);
        EXPECT_EQ(results[i].best, solo.best);
        EXPECT_EQ(results[i].iterations, solo.iterations);
    }
}

TEST(PowellMinimize, ValueReportSaturatesAndReadsZeroForNaN) {
    struct Case {
        double cost;
        int32_t report;
    } cases[] = {{2147483.647, 2147483647}, {2147483.7, 2147483647}, {1e300, 2147483647},
                 {HUGE_VAL, 2147483647},    {std::nan(""), 0},       {-4.0, 0}};
    for (const Case& c : cases) {
        OptVector p = AllocOptVector(1);
        OptMatrix xi = AllocOptMatrix(1);
        std::atomic<int32_t> value{-1};
        int iterations = 1;
        double best = 0;
        PowellMinimize(
            &p, &xi, 1e-6, &iterations, &best, [&](OptVector*) { return c.cost; }, nullptr, nullptr,
            nullptr, &value);
        EXPECT_EQ(value, c.report) << c.cost;
        FreeOptVector(&p);
        FreeOptMatrix(&xi);
    }
}

TEST(PowellMinimize, ACostThatDoesNotFallKeepsTheStartPoint) {
    // A constant cost, and the cost of two images that do not overlap wherever the search can
    // reach: no move is better than the start, so the start is the answer.
    const auto flat = [](OptVector*) { return 5.0; };
    const auto apart = [](OptVector* v) { return v->data[0] > 1000.0 ? 0.0 : 1.0; };
    for (const OptCostFunction& cost : {OptCostFunction(flat), OptCostFunction(apart)}) {
        const Minimisation m = Minimise({0.25, -3.0}, cost);
        EXPECT_EQ(m.point, (std::vector<double>{0.25, -3.0}));
        EXPECT_EQ(m.iterations, 0);
    }
}

namespace {

// A tilted bowl whose first sweep and first new direction can be worked out by hand.
double TiltedBowl(OptVector* v) {
    const double x = v->data[0] - 3.0, y = v->data[1] + 1.0;
    return x * x + 2.0 * y * y + x * y;
}

}  // namespace

TEST(PowellMinimize, DropsTheDirectionOfTheLargestDecreaseForTheSweepsDisplacement) {
    // From (0, 0) the sweep goes to x = 2.5 (a fall of 6.25, the largest), then y = -0.875. The
    // extrapolated point (5, -1.75) costs 3.625 < 8 and the test value is negative, so x's
    // direction goes, y's takes its place and the displacement (2.5, -0.875), scaled by its line
    // minimum 2.1875 / 11.1875, becomes the last. A cap of 1 stops before the next change.
    OptVector p = AllocOptVector(2);
    OptMatrix xi = AllocOptMatrix(2);
    int iterations = 1;
    double best = 0;
    PowellMinimize(&p, &xi, -1.0, &iterations, &best, TiltedBowl);
    const double t = 2.1875 / 11.1875;
    EXPECT_NEAR(xi.rows[0][0], 0.0, 1e-12);
    EXPECT_NEAR(xi.rows[1][0], 1.0, 1e-12);
    EXPECT_NEAR(xi.rows[0][1], 2.5 * t, 1e-7);
    EXPECT_NEAR(xi.rows[1][1], -0.875 * t, 1e-7);
    FreeOptVector(&p);
    FreeOptMatrix(&xi);
}

TEST(PowellMinimize, FollowsItsPathOnRosenbrockWithTheLineTolerance) {
    // The number of cost evaluations and sweeps of a known function pins the line search: a
    // looser line tolerance (or another bracketing or dropping rule) changes both.
    int calls = 0;
    const auto counted = [&calls](OptVector* v) {
        ++calls;
        return Rosenbrock(v);
    };
    const Minimisation m = Minimise({-1.2, 1.0}, counted);
    EXPECT_EQ(calls, 1265);
    EXPECT_EQ(m.iterations, 22);
    EXPECT_NEAR(m.point[0], 1.0, 1e-4);
}
