// The registration search's worker: a wait turn of the starter ends as soon as the worker ends,
// not at the end of its period, and the worker's exit code is read after the join.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "document/engine/worker_thread.h"

TEST(WorkerThread, AWaitTurnEndsWhenTheWorkerEnds) {
    WorkerThread worker;
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    ASSERT_TRUE(worker.Start([released] {
        released.wait();
        return 7;
    }));
    EXPECT_FALSE(worker.Start([] { return 0; }));  // one worker at a time
    EXPECT_FALSE(worker.WaitFor(std::chrono::milliseconds(0)));
    go.set_value();
    // A turn longer than any test may run: it returns only because the worker ended.
    EXPECT_TRUE(worker.WaitFor(std::chrono::hours(1)));
    EXPECT_EQ(worker.Join(), 7);
    EXPECT_TRUE(worker.WaitFor(std::chrono::hours(1)));  // none runs
}
