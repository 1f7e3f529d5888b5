#include <gtest/gtest.h>

#include <cmath>

#include "registration2d/engine/recent_costs.h"

// A point is found again only with the very same bits and the same kind of search, until
// sixteen newer points have pushed it out or the set-up has changed.
TEST(RecentCosts, FindsExactRepeatsOfTheLastSixteen) {
    RecentCosts recent;
    const float p[4] = {5.3f, -3.7f, 4.0f, 1.0f};
    float cost = -1.0f;
    EXPECT_FALSE(recent.Find(p, false, cost));
    recent.Add(p, false, 2.5f);
    ASSERT_TRUE(recent.Find(p, false, cost));
    EXPECT_EQ(cost, 2.5f);

    cost = -1.0f;
    const float nextFloat[4] = {5.3f, -3.7f, std::nextafter(4.0f, 5.0f), 1.0f};
    const float negativeZero[4] = {-0.0f, 0.0f, 0.0f, 1.0f}, zero[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    recent.Add(zero, false, 7.0f);
    EXPECT_FALSE(recent.Find(p, true, cost));
    EXPECT_FALSE(recent.Find(nextFloat, false, cost));
    EXPECT_FALSE(recent.Find(negativeZero, false, cost));
    EXPECT_EQ(cost, -1.0f);

    for (int k = 0; k < 15; ++k) {
        const float q[4] = {float(k), 100.0f, 0.0f, 1.0f};
        recent.Add(q, false, float(k));
    }
    EXPECT_FALSE(recent.Find(p, false, cost));  // the seventeenth point back
    EXPECT_TRUE(recent.Find(zero, false, cost));
    EXPECT_EQ(cost, 7.0f);

    recent.Clear();
    EXPECT_FALSE(recent.Find(zero, false, cost));
}
