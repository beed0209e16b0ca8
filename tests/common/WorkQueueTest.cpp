/*
 * Checks that a queue keeps to one thread and one order, that background queues work off the
 * caller's thread, and that sync can be nested. Results are gathered in locals captured by
 * reference, so each test waits with sync or by destroying the queue before it reads them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/WorkQueue.h"

using namespace nembrix;

TEST(WorkQueueTest, JobsRunOneAfterAnotherOnOneThread) {
    WorkQueue queue("serial");
    std::vector<int> order;
    std::thread::id first;
    std::atomic<bool> sameThread{true};
    for (int i = 0; i < 100; ++i) {
        queue.async([&, i] {
            // Job 0 runs first and records the thread; the later 99 compare theirs with it, so no
            // lock is needed.
            if (i == 0)
                first = std::this_thread::get_id();
            else if (std::this_thread::get_id() != first)
                sameThread = false;
            order.push_back(i);
        });
    }
    // The empty job lines up behind the 100 others, so its return means they are done.
    queue.sync([] {});
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_TRUE(sameThread);
    EXPECT_NE(first, std::this_thread::get_id());
    EXPECT_FALSE(queue.isBusy());
}

TEST(WorkQueueTest, BackgroundQueuesRunOnOtherThreads) {
    std::atomic<bool> ran{false};
    std::thread::id where;
    WorkQueue::background(WorkQueue::Priority::Low).sync([&] {
        where = std::this_thread::get_id();
        ran = true;
    });
    EXPECT_TRUE(ran);
    EXPECT_NE(where, std::this_thread::get_id());
}

TEST(WorkQueueTest, SyncFromTheQueueItselfRunsAtOnce) {
    WorkQueue queue("nested");
    int value = 0;
    queue.sync([&] {
        value = 1;
        // The queue's thread is busy with the outer job; waiting for a turn here would never end.
        queue.sync([&] { value = 2; });
    });
    EXPECT_EQ(value, 2);
}

TEST(WorkQueueTest, DestructionFinishesQueuedJobs) {
    std::atomic<int> done{0};
    {
        // Leaving the scope must run the jobs still waiting, or the count would fall short of 10.
        WorkQueue queue("ending");
        for (int i = 0; i < 10; ++i) {
            queue.async([&] { ++done; });
        }
    }
    EXPECT_EQ(done, 10);
}
