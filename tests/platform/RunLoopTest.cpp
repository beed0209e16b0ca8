#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "common/WorkQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"

using namespace nembrix;

class RunLoopTest : public ::testing::Test {
  protected:
    void SetUp() override { RunLoop::reset(RunLoop::ClockKind::Virtual); }
    RunLoop& loop() { return RunLoop::main(); }
};

TEST_F(RunLoopTest, DelayedCallsRunAtTheirTimeInOrder) {
    std::vector<std::pair<int, double>> ran;
    loop().performAfterDelay(0.5, [&] { ran.push_back({2, loop().now()}); });
    loop().performAfterDelay(0.2, [&] { ran.push_back({1, loop().now()}); });
    loop().performAfterDelay(0.5, [&] { ran.push_back({3, loop().now()}); });
    loop().advance(0.19);
    EXPECT_TRUE(ran.empty());
    loop().advance(1);
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[0].first, 1);
    EXPECT_DOUBLE_EQ(ran[0].second, 0.2);
    EXPECT_EQ(ran[1].first, 2);  // same time: first scheduled runs first
    EXPECT_EQ(ran[2].first, 3);
    EXPECT_DOUBLE_EQ(ran[2].second, 0.5);
    EXPECT_DOUBLE_EQ(loop().now(), 1.19);
}

TEST_F(RunLoopTest, CancelledDelayedCallsNeverRun) {
    int a = 0, b = 0;
    int targetA = 0, targetB = 0;
    loop().performAfterDelay(
        0.1, [&] { ++a; }, &targetA);
    loop().performAfterDelay(
        0.3, [&] { ++a; }, &targetA);
    loop().performAfterDelay(
        0.2, [&] { ++b; }, &targetB);
    loop().advance(0.15);
    loop().cancelDelayedCalls(&targetA);
    loop().advance(5);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(loop().pendingTimerCount(), 0u);
}

TEST_F(RunLoopTest, CallCancelledByAnEarlierCallAtTheSameTimeDoesNotRun) {
    int target = 0;
    bool late = false;
    loop().performAfterDelay(1, [&] { loop().cancelDelayedCalls(&target); });
    loop().performAfterDelay(
        1, [&] { late = true; }, &target);
    loop().advance(2);
    EXPECT_FALSE(late);
}

namespace {
// Like a screen whose last owner is a finished delayed call: going away, it cancels its own
// delayed calls and plans another one.
struct CancelsOnDestruction {
    std::vector<int>* log = nullptr;
    ~CancelsOnDestruction() {
        RunLoop::main().cancelDelayedCalls(this);
        auto* l = log;
        RunLoop::main().performAfterDelay(1, [l] { l->push_back(3); });
    }
};
}  // namespace

TEST_F(RunLoopTest, ObjectsReleasedWithAFinishedCallMayUseTheLoop) {
    std::vector<int> ran;
    for (int i = 0; i < 20; ++i)
        loop().performAfterDelay(5, [&ran] { ran.push_back(2); });
    auto held = std::make_shared<CancelsOnDestruction>();
    held->log = &ran;
    loop().performAfterDelay(1, [held, &ran] { ran.push_back(1); });
    held.reset();
    loop().advance(1.5);  // the call ran; its holder goes when the loop tidies up
    loop().advance(10);
    ASSERT_EQ(ran.size(), 22u);
    EXPECT_EQ(ran.front(), 1);
    EXPECT_EQ(std::count(ran.begin(), ran.end(), 3), 1);
}

// A pending call may hold the last reference to an object that asks for the main loop as it goes
// (views cancel their delayed calls in their destructors); starting over must not deadlock.
TEST_F(RunLoopTest, StartingOverReleasesPendingCallsThatUseTheLoop) {
    struct AsksForTheLoop {
        explicit AsksForTheLoop(bool* flag) : released(flag) {}
        bool* released;
        ~AsksForTheLoop() {
            RunLoop::main().cancelDelayedCalls(this);
            *released = true;
        }
    };
    bool released = false;
    auto holder = std::make_shared<AsksForTheLoop>(&released);
    loop().performAfterDelay(10, [holder] {});
    holder.reset();
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    EXPECT_TRUE(released);
}

TEST_F(RunLoopTest, RepeatingTimerKeepsItsCadence) {
    std::vector<double> times;
    auto timer = loop().scheduleRepeating(0.05, 0.01, [&] { times.push_back(loop().now()); });
    loop().advance(1.0);
    ASSERT_EQ(times.size(), 20u);
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], 0.05 * (i + 1), 1e-9);
    timer->invalidate();
    loop().advance(1.0);
    EXPECT_EQ(times.size(), 20u);
}

TEST_F(RunLoopTest, TimerInvalidatedFromItsOwnActionStops) {
    int count = 0;
    std::shared_ptr<Timer> timer;
    timer = loop().scheduleRepeating(0.1, 0, [&] {
        if (++count == 3)
            timer->invalidate();
    });
    loop().advance(2);
    EXPECT_EQ(count, 3);
}

TEST_F(RunLoopTest, SyncDispatchFromWorkQueueCompletesWhileTheLoopIsPumped) {
    WorkQueue queue("test.work");
    std::atomic<bool> done{false};
    std::thread::id ranOn;
    int progress = 0;
    queue.async([&] {
        for (int i = 1; i <= 3; ++i) {
            // The queue waits until the main thread has taken the report.
            loop().dispatchSync([&, i] {
                progress = i;
                ranOn = std::this_thread::get_id();
            });
        }
        loop().dispatchAsync([&] { done = true; });
    });
    ASSERT_TRUE(loop().runUntil([&] { return done.load(); }, 10.0));
    EXPECT_EQ(progress, 3);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_DOUBLE_EQ(loop().now(), 0.0);  // pumping does not move the virtual clock
}

TEST_F(RunLoopTest, DispatchSyncOnTheMainThreadRunsAtOnce) {
    bool ran = false;
    loop().dispatchSync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(RunLoopTest, AsyncDispatchFromManyThreadsKeepsEachThreadsOrder) {
    std::vector<int> seen;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                loop().dispatchAsync([&, t, i] { seen.push_back(t * 1000 + i); });
        });
    }
    for (auto& t : threads)
        t.join();
    ASSERT_TRUE(loop().runUntil([&] { return seen.size() == 200; }, 10.0));
    for (int t = 0; t < 4; ++t) {
        int last = -1;
        for (int v : seen)
            if (v / 1000 == t) {
                EXPECT_GT(v % 1000, last);
                last = v % 1000;
            }
    }
}

TEST_F(RunLoopTest, RunUntilGivesUpAfterItsBound) {
    EXPECT_FALSE(loop().runUntil([] { return false; }, 0.05));
}

TEST(NotificationCenterTest, DeliversByNameAndSenderAndForgetsRemovedOwners) {
    NotificationCenter center;
    int ownerA = 0, ownerB = 0, sender = 0, other = 0;
    std::vector<std::string> got;
    center.addObserver(&ownerA, "Changed",
                       [&](const Notification& n) { got.push_back("A:" + n.name); });
    center.addObserver(
        &ownerB, "Changed", [&](const Notification&) { got.push_back("B"); }, &sender);
    center.post("Changed", &other);
    center.post("Changed", &sender);
    center.post("Other", &sender);
    EXPECT_EQ(got, (std::vector<std::string>{"A:Changed", "A:Changed", "B"}));
    center.removeObserver(&ownerA);
    got.clear();
    center.post("Changed", &sender);
    EXPECT_EQ(got, (std::vector<std::string>{"B"}));
    EXPECT_EQ(center.observerCount("Changed"), 1u);
}

TEST(NotificationCenterTest, ObserverRemovedDuringPostIsNotCalled) {
    NotificationCenter center;
    int first = 0, second = 0;
    bool secondCalled = false;
    center.addObserver(&first, "N", [&](const Notification&) { center.removeObserver(&second); });
    center.addObserver(&second, "N", [&](const Notification&) { secondCalled = true; });
    center.post("N");
    EXPECT_FALSE(secondCalled);
}

TEST(RealClockRunLoopTest, TimersFireAndRunStopsWhenAsked) {
    RunLoop::reset(RunLoop::ClockKind::Real);
    RunLoop& loop = RunLoop::main();
    int ticks = 0;
    auto timer = loop.scheduleRepeating(0.01, 0.005, [&] {
        if (++ticks == 3)
            loop.stop();
    });
    loop.run();  // returns once the third tick has asked it to stop
    EXPECT_EQ(ticks, 3);
    timer->invalidate();
    bool later = false;
    loop.performAfterDelay(0.02, [&] { later = true; });
    EXPECT_TRUE(loop.runUntil([&] { return later; }, 10.0));
    EXPECT_GE(loop.now(), 0.02);
}

namespace {
// A source that counts its turns, sleeps on a condition variable and can be woken from any
// thread, as a window's event queue is.
class CountingSource : public RunLoopSource {
  public:
    double serve() override {
        ++turns;
        if (stopAfter > 0 && turns >= stopAfter)
            RunLoop::main().stop();
        return wantsTurnIn;
    }
    void waitFor(double seconds) override {
        std::unique_lock lock(mutex);
        ++waits;
        woken.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return wake_; });
        wake_ = false;
    }
    void wake() override {
        {
            std::lock_guard lock(mutex);
            wake_ = true;
        }
        woken.notify_all();
    }
    std::atomic<int> turns{0}, waits{0};
    int stopAfter = 0;
    double wantsTurnIn = 60;

  private:
    std::mutex mutex;
    std::condition_variable woken;
    bool wake_ = false;
};
}  // namespace

// With a source the real loop sleeps in the source's wait: work from another thread and timers
// wake it, and it does not spin while nothing is due.
TEST(RunLoopSourceTest, SleepsInTheSourceUntilWorkOrTimersWakeIt) {
    RunLoop::reset(RunLoop::ClockKind::Real);
    RunLoop& loop = RunLoop::main();
    CountingSource source;
    loop.setSource(&source);
    bool timerRan = false, workRan = false;
    std::thread worker;
    loop.performAfterDelay(0.05, [&] {
        timerRan = true;
        // Work handed over from another thread wakes the sleeping loop, which then stops.
        worker = std::thread([&] {
            loop.dispatchAsync([&] {
                workRan = true;
                loop.stop();
            });
        });
    });
    loop.run();
    loop.setSource(nullptr);
    worker.join();
    EXPECT_TRUE(timerRan);
    EXPECT_TRUE(workRan);
    // A few turns (start, the timer, the work, wake-ups), never a spin.
    EXPECT_GE(source.turns.load(), 2);
    EXPECT_LT(source.turns.load(), 50);
    RunLoop::reset(RunLoop::ClockKind::Virtual);
}

// A stop asked from inside the source ends the loop at once.
TEST(RunLoopSourceTest, StopFromTheSourceEndsTheLoop) {
    RunLoop::reset(RunLoop::ClockKind::Real);
    CountingSource source;
    source.stopAfter = 3;
    source.wantsTurnIn = 0;  // as a window with frames due
    RunLoop::main().setSource(&source);
    RunLoop::main().run();
    RunLoop::main().setSource(nullptr);
    EXPECT_EQ(source.turns.load(), 3);
    RunLoop::reset(RunLoop::ClockKind::Virtual);
}
