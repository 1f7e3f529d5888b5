/*
 * Tests that BandPool::Run covers every item once in properly cut bands, with and without worker
 * threads, after an exception, when nested and with several callers. Visits does the counting: a
 * correct run gives a vector of ones, and a missed, repeated or badly cut item gives another
 * number.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "core/band_pool.h"
#include "tests/core/refused_threads.h"

namespace {

// Runs a job of `count` items in bands of 7 and returns how often each item was visited; an
// item of a band that is not a whole band of 7 from a multiple of 7 (or the end) counts twice.
std::vector<int> Visits(BandPool& pool, int count) {
    // Atomic because bands may run on different threads; the vector is sized once, since atomics
    // cannot be moved.
    std::vector<std::atomic<int>> seen(static_cast<size_t>(count));
    pool.Run(count, 7, [&](int first, int last) {
        // Only the last band may be short: 29 items give four bands of 7 and one of 1, which
        // passes because it ends at count.
        const bool whole = first % 7 == 0 && (last - first == 7 || last == count);
        for (int i = first; i < last; ++i) seen[size_t(i)].fetch_add(whole ? 1 : 2);
    });
    std::vector<int> visits;
    for (auto& s : seen) visits.push_back(s.load());
    return visits;
}

}  // namespace

TEST(BandPool, EveryItemOnceWithThreadsOrWithoutThem) {
    BandPool pool(3);
    {
        // The scope ends before the loop below, so the same pool shows 0 workers inside it and 3
        // afterwards.
        RefusedThreads refused;
        EXPECT_EQ(Visits(pool, 1000), std::vector<int>(1000, 1));
        EXPECT_EQ(pool.Workers(), 0u);
    }
    // No band, one short, one full, one item over, a remainder of 1, and 142 full bands with 6
    // left.
    for (int count : {0, 1, 7, 8, 29, 1000})
        EXPECT_EQ(Visits(pool, count), std::vector<int>(size_t(count), 1));
    EXPECT_EQ(pool.Workers(), 3u);
}

TEST(BandPool, AFailingBandReachesTheCallerAndThePoolGoesOn) {
    BandPool pool(2);
    EXPECT_THROW(pool.Run(100, 5,
                          [](int first, int) {
                              // The bands start at multiples of 5, so exactly one of the 20
                              // throws.
                              if (first == 50) throw std::runtime_error("band");
                          }),
                 std::runtime_error);
    EXPECT_EQ(Visits(pool, 100), std::vector<int>(100, 1));
}

TEST(BandPool, AJobStartedInsideABandRunsOnItsOwnThread) {
    BandPool pool(2);
    std::atomic<int> inner{0};
    // 20 outer bands each add 10 items, giving 200 however the inner job is cut. An inner Run
    // waiting for workers that are busy with the outer job would hang here.
    pool.Run(20, 1, [&](int, int) {
        pool.Run(10, 1, [&](int first, int last) { inner.fetch_add(last - first); });
    });
    EXPECT_EQ(inner.load(), 200);
}

TEST(BandPool, CallersAtOnceEachHaveEveryItemOnce) {
    BandPool pool(3);
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            // Each of the four callers runs sizes 300 to 499 on the shared pool. Mismatches go
            // into an atomic counter, which is read only after all callers are joined.
            for (int k = 0; k < 200; ++k)
                if (Visits(pool, 300 + k) != std::vector<int>(size_t(300 + k), 1)) ++wrong;
        });
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(wrong.load(), 0);
}
