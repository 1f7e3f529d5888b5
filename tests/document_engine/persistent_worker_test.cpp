// The kept worker thread: one thread serves a run of jobs, each job's end is heard at once, and
// nothing a job captured outlives the wait for it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "document/engine/persistent_worker.h"

namespace {

using namespace std::chrono_literals;

TEST(PersistentWorker, OneThreadServesEveryJobUntilStoppedAndAgainAfter) {
    PersistentWorker worker;
    EXPECT_EQ(worker.Join(), 0) << "no job handed yet";
    EXPECT_TRUE(worker.WaitFor(0us));
    // The set needs no lock: the worker inserts during a job, and the test reads it only after
    // Join has returned.
    std::set<std::thread::id> threads;
    for (int job = 1; job <= 5; ++job) {
        ASSERT_TRUE(worker.Start([&threads, job] {
            threads.insert(std::this_thread::get_id());
            return job * 10;
        }));
        EXPECT_EQ(worker.Join(), job * 10);
        // Running reports on the job, not the thread, which stays alive between jobs.
        EXPECT_FALSE(worker.Running());
    }
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    worker.Stop();
    EXPECT_EQ(worker.Join(), 50) << "the last exit code stays readable";
    worker.Stop();  // nothing kept: nothing to do
    ASSERT_TRUE(worker.Start([] { return 7; })) << "a stopped worker is made again";
    EXPECT_EQ(worker.Join(), 7);
}

TEST(PersistentWorker, ARunningJobRefusesTheNextAndStopWaitsForIt) {
    PersistentWorker worker;
    std::atomic<bool> release{false};
    auto held = std::make_shared<int>(3);
    std::weak_ptr<int> watch = held;
    // Moving the pointer makes the job its sole owner, so the weak pointer expires only once the
    // worker has destroyed the job itself, not merely run it.
    ASSERT_TRUE(worker.Start([held = std::move(held), &release] {
        while (!release.load()) std::this_thread::sleep_for(1ms);
        return *held;
    }));
    EXPECT_TRUE(worker.Running());
    // The refused job must leave no trace: the final Join still returns 3, not 1.
    EXPECT_FALSE(worker.Start([] { return 1; }));
    EXPECT_FALSE(worker.WaitFor(5ms));
    // Stop blocks until the job ends, so another thread has to release it. The delay gives Stop
    // time to begin waiting while the job is still running.
    std::thread releaser([&release] {
        std::this_thread::sleep_for(20ms);
        release.store(true);
    });
    worker.Stop();
    releaser.join();
    EXPECT_FALSE(worker.Running());
    EXPECT_TRUE(watch.expired()) << "what the job captured went with it";
    EXPECT_EQ(worker.Join(), 3);
}

}  // namespace
