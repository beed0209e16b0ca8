/*
 * Checks that a queue runs its jobs singly, in order and off the main thread, that a nested sync
 * returns, and that destruction drains the queue. Jobs record what they saw in local variables,
 * which the tests read after the queue has finished.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/SerialWorkQueue.h"

using namespace nembrix;

TEST(SerialWorkQueue, RunsJobsOneAtATimeInOrderOnItsOwnThread) {
    SerialWorkQueue queue("test");
    std::vector<int> order;
    std::atomic<int> concurrent{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> offMainThread{true};
    const auto mainThread = std::this_thread::get_id();
    for (int i = 0; i < 50; ++i) {
        queue.async([&, i] {
            // A count above 1 on entry means another job has not yet reached its decrement.
            if (++concurrent > 1) {
                overlapped = true;
            }
            if (std::this_thread::get_id() == mainThread || !queue.isCurrent()) {
                offMainThread = false;
            }
            // The vector needs no lock: jobs do not overlap, and it is read only after
            // waitUntilIdle().
            order.push_back(i);
            --concurrent;
        });
    }
    queue.waitUntilIdle();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[i], i);
    }
    EXPECT_FALSE(overlapped);
    EXPECT_TRUE(offMainThread);
}

TEST(SerialWorkQueue, SyncWaitsAndNestedSyncDoesNotDeadlock) {
    SerialWorkQueue queue("test");
    int value = 0;
    queue.sync([&] {
        value = 1;
        queue.sync([&] { value = 2; });  // already on the queue: runs at once
    });
    EXPECT_EQ(value, 2);
}

TEST(SerialWorkQueue, DestructionFinishesQueuedJobs) {
    std::atomic<int> done{0};
    {
        // The inner scope ends the queue before the count is read.
        SerialWorkQueue queue("test");
        for (int i = 0; i < 10; ++i) {
            queue.async([&] { ++done; });
        }
    }
    EXPECT_EQ(done, 10);
}
