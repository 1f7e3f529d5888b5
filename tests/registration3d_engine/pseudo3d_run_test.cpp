// The pseudo-3D iterations over a view run that the table scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registration3d/engine/pseudo3d_run.h"

namespace {

// Each call of runView takes the next (result, cost) and moves the pose by one in x, so the pose
// tells how many views ran.
struct ScriptedViews {
    // Result 0 is a success; the second number is the cost that view reports.
    std::vector<std::pair<int, float>> results;
    size_t next = 0;
    std::vector<int> views;
    int restores = 0;
    std::atomic<int32_t> stop{0};
    int stopAfter = -1;  // raise the stop flag after this many views

    int Run(RigidTransParams& pose, int maxIteration, const int order[4], int* iterations) {
        Pseudo3DSteps steps;
        steps.runView = [this, &pose](int view, float& cost) {
            views.push_back(view);
            // Raised inside the view, which still returns its scripted result, so the run can
            // react only afterwards.
            if (int(views.size()) == stopAfter) stop.exchange(2);
            // A run that outlasts its script gets failures, not an out-of-range read.
            const auto [result, value] = next < results.size() ? results[next] : std::pair{1, 0.f};
            ++next;
            // Failed views leave the pose alone, so x counts successes.
            if (result == 0) pose.shift[0] += 1;
            cost = value;
            return result;
        };
        steps.restored = [this] { ++restores; };
        return RunPseudo3D(pose, maxIteration, order, stop, steps, iterations);
    }
};

// Four distinct, non-negative entries, so the list itself cuts no iteration short.
const int kOrder[4] = {0, 1, 2, 5};

}  // namespace

// A second mean of 9.95 after 10 is too small a gain to go on, but its pose is kept (x = 8). An
// equal or worse mean puts back the pose of the first iteration (x = 4), and the count still says
// 2. Means of 10, 8 and 6 keep going until the limit of 3.
TEST(Pseudo3DRun, TheMeanCostDecidesWhenToStop) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, float>> results;
        int maxIteration, result, iterations, restores;
        float poseX;  // views that moved the pose and were kept
    };
    const Case cases[] = {
        {"means 10 then 9.95: stop with the second pose",
         {{0, 10}, {0, 10}, {0, 10}, {0, 10}, {0, 9.95f}, {0, 9.95f}, {0, 9.95f}, {0, 9.95f}},
         5,
         0,
         2,
         0,
         8},
        {"equal means restore the first pose",
         {{0, 10}, {0, 10}, {0, 10}, {0, 10}, {0, 10}, {0, 10}, {0, 10}, {0, 10}},
         5,
         0,
         2,
         1,
         4},
        {"a worse second mean restores too",
         {{0, 5}, {0, 5}, {0, 5}, {0, 5}, {0, 8}, {0, 8}, {0, 8}, {0, 8}},
         5,
         0,
         2,
         1,
         4},
        {"one success fails", {{0, 10}, {1, 0}, {1, 0}, {1, 0}}, 5, 1, 0, 0, 1},
        {"three successes and a failing fifth entry count",
         {{0, 9}, {0, 9}, {0, 9}, {1, 0}},
         1,
         0,
         1,
         0,
         3},
        {"a first mean below 1e-6 runs once", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, 5, 0, 1, 0, 4},
        {"a clear gain goes on to the iteration limit",
         {{0, 10},
          {0, 10},
          {0, 10},
          {0, 10},
          {0, 8},
          {0, 8},
          {0, 8},
          {0, 8},
          {0, 6},
          {0, 6},
          {0, 6},
          {0, 6}},
         3,
         0,
         3,
         0,
         12},
    };
    for (const Case& c : cases) {
        ScriptedViews views;
        views.results = c.results;
        RigidTransParams pose;
        // Starts at -1 so that an expected 0 must come from the run.
        int iterations = -1;
        EXPECT_EQ(views.Run(pose, c.maxIteration, kOrder, &iterations), c.result) << c.what;
        EXPECT_EQ(iterations, c.iterations) << c.what;
        EXPECT_EQ(views.restores, c.restores) << c.what;
        EXPECT_FLOAT_EQ(pose.shift[0], c.poseX) << c.what;
    }
}

TEST(Pseudo3DRun, TheListEndsEarlyAndStopEndsTheRunAsASuccess) {
    const int shortOrder[4] = {2, 0, 0, 1};  // a repeated entry ends the list
    ScriptedViews views;
    views.results = {{0, 3}, {0, 3}};
    RigidTransParams pose;
    // Views 2 and 0 run, the second 0 ends the list before view 1, and two successes are enough.
    EXPECT_EQ(views.Run(pose, 1, shortOrder, nullptr), 0);
    EXPECT_EQ(views.views, (std::vector<int>{2, 0}));

    // A negative entry ends the list too, here after view 1.
    const int negative[4] = {1, -1, 0, 2};
    ScriptedViews lone;
    lone.results = {{0, 3}};
    EXPECT_EQ(lone.Run(pose, 1, negative, nullptr), 1);  // one view cannot make two successes

    ScriptedViews stopped;
    stopped.results = {{0, 3}, {0, 3}, {0, 3}, {0, 3}};
    stopped.stopAfter = 2;
    int iterations = -1;
    EXPECT_EQ(stopped.Run(pose, 3, kOrder, &iterations), 0);
    EXPECT_EQ(stopped.views.size(), 2u);
    // The flag goes up during the second view, so no third one starts; the unfinished iteration is
    // not counted, yet the result is 0.
    EXPECT_EQ(iterations, 0);
}
