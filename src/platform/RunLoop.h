#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace nembrix {

// Handle of one scheduled call; invalidating it keeps it from ever running again.
class Timer {
  public:
    void invalidate() { valid_ = false; }
    bool isValid() const { return valid_; }
    double fireTime() const { return fireTime_; }
    double interval() const { return interval_; }

  private:
    friend class RunLoop;
    uint64_t sequence_ = 0;
    double fireTime_ = 0;
    double interval_ = 0;  // 0: fires once
    double firstFire_ = 0;
    uint64_t firings_ = 0;
    double leeway_ = 0;
    const void* target_ = nullptr;
    std::function<void()> action_;
    bool valid_ = true;
};

// Something the loop serves besides timers and handed-over work, with a wait of its own: a
// window's event queue, which the loop sleeps in instead of its own condition so that input,
// timers and work from other threads all wake it.
class RunLoopSource {
  public:
    virtual ~RunLoopSource() = default;
    // Once per turn of the loop, after due timers and handed-over work: serves what is waiting
    // (events, a frame to draw) and returns the longest the loop may sleep before its next turn
    // in seconds (infinity: only timers and events limit it).
    virtual double serve() = 0;
    // Sleeps up to `seconds` or until an event of its own or wake() arrives.
    virtual void waitFor(double seconds) = 0;
    // From any thread: ends a waitFor() now or, when none is in progress, the next one at once.
    virtual void wake() = 0;
};

// The main thread's loop: timers, delayed calls and work handed over from other threads.
//
// On the virtual clock (tests) time stands still until advance() moves it, and every timer due on
// the way fires at its own time, in order. On the real clock (the application) run() sleeps until
// the next timer or until another thread hands work over.
class RunLoop {
  public:
    enum class ClockKind { Virtual, Real };

    // The process-wide main loop. The thread that first asks for it is the main thread.
    static RunLoop& main();
    // Starts over with an empty loop on the given clock, owned by the calling thread (tests).
    static void reset(ClockKind clock);

    explicit RunLoop(ClockKind clock);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    ClockKind clockKind() const { return clock_; }
    // Seconds since the loop started.
    double now() const;
    bool isMainThread() const { return std::this_thread::get_id() == owner_; }

    // Runs `action` once after `delay` seconds. `target` groups calls for cancelDelayedCalls.
    std::shared_ptr<Timer> performAfterDelay(double delay, std::function<void()> action,
                                             const void* target = nullptr);
    // Runs `action` every `interval` seconds; it may run up to `leeway` late. The cadence does not
    // drift: each firing is planned from the previous plan, not from when it actually ran.
    std::shared_ptr<Timer> scheduleRepeating(double interval, double leeway,
                                             std::function<void()> action,
                                             const void* target = nullptr);
    // Every pending call of that target is dropped and never runs.
    void cancelDelayedCalls(const void* target);

    // From any thread: queue `action` to run on the main thread.
    void dispatchAsync(std::function<void()> action);
    // From any thread: run `action` on the main thread and wait for it. On the main thread it runs
    // at once.
    void dispatchSync(const std::function<void()>& action);

    // Virtual clock: moves time forward by `seconds`, firing what falls due, and runs handed-over
    // work before and after.
    void advance(double seconds);
    // Runs handed-over work and due timers until `done` holds or `realSecondsBound` of real time
    // have passed; true when `done` holds. On the virtual clock time does not move.
    bool runUntil(const std::function<bool()>& done, double realSecondsBound);
    // Real clock: runs until stop(). With a source the loop serves it every turn and sleeps in its
    // wait; without one it sleeps until the next timer or handed-over work.
    void run();
    // The source run() serves (null: none). It must outlive its use; set it back to null before
    // it goes.
    void setSource(RunLoopSource* source);
    void stop();
    // Runs all handed-over work now waiting; returns how many ran.
    int drainDispatched();

    size_t pendingTimerCount() const;

  private:
    std::shared_ptr<Timer> addTimer(double delay, double interval, double leeway,
                                    std::function<void()> action, const void* target);
    // Fires every timer due at or before `time` (virtual: the clock steps to each). With
    // `untilStopped` it fires none after one asked the loop to stop (run(): a late machine may
    // find the next firing of the same timer due already).
    void fireDueTimers(double time, bool untilStopped = false);
    bool stopRequested() const;
    std::shared_ptr<Timer> nextTimer() const;
    void waitForWork(double realSeconds);

    ClockKind clock_;
    std::thread::id owner_;
    std::chrono::steady_clock::time_point start_;
    double virtualNow_ = 0;
    uint64_t sequence_ = 0;
    std::vector<std::shared_ptr<Timer>> timers_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> dispatched_;
    bool stopRequested_ = false;
    RunLoopSource* source_ = nullptr;  // guarded by mutex_ (wake() comes from other threads)
};

}  // namespace nembrix
