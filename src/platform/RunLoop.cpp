#include "platform/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <utility>

namespace nembrix {

namespace {
// Never destroyed: at the end of the process the loop may still hold screens (a pending
// animation's completion, a delayed call), and releasing them during static teardown would run
// their destructors against process-wide objects already gone. The last loop is left as it is.
std::unique_ptr<RunLoop>& mainLoopSlot() {
    static auto* loop = new std::unique_ptr<RunLoop>;
    return *loop;
}
std::mutex& mainLoopMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

RunLoop& RunLoop::main() {
    std::lock_guard lock(mainLoopMutex());
    auto& slot = mainLoopSlot();
    if (!slot)
        slot = std::make_unique<RunLoop>(ClockKind::Real);
    return *slot;
}

void RunLoop::reset(ClockKind clock) {
    std::unique_ptr<RunLoop> previous;
    {
        std::lock_guard lock(mainLoopMutex());
        previous = std::exchange(mainLoopSlot(), std::make_unique<RunLoop>(clock));
    }
    // The old loop goes only now: its timers may hold the last references to objects whose
    // destructors ask for the main loop, and they find the new one.
}

RunLoop::RunLoop(ClockKind clock)
    : clock_(clock), owner_(std::this_thread::get_id()), start_(std::chrono::steady_clock::now()) {}

RunLoop::~RunLoop() = default;

double RunLoop::now() const {
    if (clock_ == ClockKind::Virtual)
        return virtualNow_;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::shared_ptr<Timer> RunLoop::addTimer(double delay, double interval, double leeway,
                                         std::function<void()> action, const void* target) {
    auto timer = std::make_shared<Timer>();
    timer->sequence_ = ++sequence_;
    timer->fireTime_ = timer->firstFire_ = now() + std::max(0.0, delay);
    timer->interval_ = interval;
    timer->leeway_ = leeway;
    timer->target_ = target;
    timer->action_ = std::move(action);
    timers_.push_back(timer);
    return timer;
}

std::shared_ptr<Timer> RunLoop::performAfterDelay(double delay, std::function<void()> action,
                                                  const void* target) {
    return addTimer(delay, 0, 0, std::move(action), target);
}

std::shared_ptr<Timer> RunLoop::scheduleRepeating(double interval, double leeway,
                                                  std::function<void()> action,
                                                  const void* target) {
    return addTimer(interval, std::max(interval, 1e-6), leeway, std::move(action), target);
}

void RunLoop::cancelDelayedCalls(const void* target) {
    for (auto& t : timers_) {
        if (t->target_ == target && t->interval_ == 0)
            t->invalidate();
    }
}

std::shared_ptr<Timer> RunLoop::nextTimer() const {
    std::shared_ptr<Timer> best;
    for (auto& t : timers_) {
        if (!t->valid_)
            continue;
        if (!best || t->fireTime_ < best->fireTime_ ||
            (t->fireTime_ == best->fireTime_ && t->sequence_ < best->sequence_))
            best = t;
    }
    return best;
}

size_t RunLoop::pendingTimerCount() const {
    return std::count_if(timers_.begin(), timers_.end(), [](auto& t) { return t->valid_; });
}

bool RunLoop::stopRequested() const {
    std::lock_guard lock(mutex_);
    return stopRequested_;
}

void RunLoop::fireDueTimers(double time, bool untilStopped) {
    for (;;) {
        if (untilStopped && stopRequested())
            break;
        // Finished timers are released only once the list is consistent again: releasing one may
        // destroy what its action held, and destructors may cancel or plan delayed calls.
        auto finishedBegin = std::stable_partition(timers_.begin(), timers_.end(),
                                                   [](auto& t) { return t->valid_; });
        std::vector<std::shared_ptr<Timer>> finished(std::make_move_iterator(finishedBegin),
                                                     std::make_move_iterator(timers_.end()));
        timers_.erase(finishedBegin, timers_.end());
        finished.clear();
        auto timer = nextTimer();
        if (!timer || timer->fireTime_ > time)
            break;
        if (clock_ == ClockKind::Virtual)
            virtualNow_ = std::max(virtualNow_, timer->fireTime_);
        if (timer->interval_ > 0) {
            // Plan the next firing from the previous plan; skip plans already missed.
            // Counting firings from the first keeps rounding from adding up.
            double current = now();
            uint64_t n = ++timer->firings_;
            double next = timer->firstFire_ + double(n) * timer->interval_;
            if (next + timer->leeway_ < current) {
                n += uint64_t(std::ceil((current - next) / timer->interval_));
                timer->firings_ = n;
                next = timer->firstFire_ + double(n) * timer->interval_;
            }
            timer->fireTime_ = next;
            timer->sequence_ = ++sequence_;
        } else {
            timer->valid_ = false;
        }
        auto action = timer->action_;  // the action may drop the last reference to the timer
        action();
        drainDispatched();
    }
}

int RunLoop::drainDispatched() {
    int count = 0;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            if (dispatched_.empty())
                return count;
            work = std::move(dispatched_.front());
            dispatched_.pop_front();
        }
        work();
        ++count;
    }
}

void RunLoop::dispatchAsync(std::function<void()> action) {
    {
        std::lock_guard lock(mutex_);
        dispatched_.push_back(std::move(action));
        // Under the lock, so the source cannot go between reading the pointer and the call.
        if (source_)
            source_->wake();
    }
    wake_.notify_all();
}

void RunLoop::setSource(RunLoopSource* source) {
    std::lock_guard lock(mutex_);
    source_ = source;
}

void RunLoop::dispatchSync(const std::function<void()>& action) {
    if (isMainThread()) {
        action();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    dispatchAsync([&] {
        action();
        done.set_value();
    });
    finished.wait();
}

void RunLoop::advance(double seconds) {
    drainDispatched();
    double target = virtualNow_ + std::max(0.0, seconds);
    fireDueTimers(target);
    virtualNow_ = std::max(virtualNow_, target);
    drainDispatched();
}

void RunLoop::waitForWork(double realSeconds) {
    std::unique_lock lock(mutex_);
    if (!dispatched_.empty() || stopRequested_)
        return;
    wake_.wait_for(lock, std::chrono::duration<double>(std::max(0.0, realSeconds)));
}

bool RunLoop::runUntil(const std::function<bool()>& done, double realSecondsBound) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(realSecondsBound);
    for (;;) {
        drainDispatched();
        if (clock_ == ClockKind::Real)
            fireDueTimers(now());
        if (done())
            return true;
        auto remaining =
            std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (remaining <= 0)
            return false;
        double wait = std::min(remaining, 0.05);
        if (clock_ == ClockKind::Real) {
            if (auto t = nextTimer())
                wait = std::min(wait, std::max(0.0, t->fireTime_ - now()));
        }
        waitForWork(wait);
    }
}

void RunLoop::run() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = false;
    }
    for (;;) {
        drainDispatched();
        fireDueTimers(now(), true);
        {
            std::lock_guard lock(mutex_);
            if (stopRequested_)
                return;
        }
        RunLoopSource* source = nullptr;
        {
            std::lock_guard lock(mutex_);
            source = source_;
        }
        // Without a source nothing but timers and handed-over work can wake the loop; a bounded
        // sleep keeps it responsive to stop() from a signal all the same.
        double wait = source ? source->serve() : 0.25;
        if (auto t = nextTimer())
            wait = std::min(wait, std::max(0.0, t->fireTime_ - now()));
        if (!source) {
            waitForWork(wait);
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            if (!dispatched_.empty() || stopRequested_)
                continue;
        }
        source->waitFor(wait);
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
        if (source_)
            source_->wake();
    }
    wake_.notify_all();
}

}  // namespace nembrix
