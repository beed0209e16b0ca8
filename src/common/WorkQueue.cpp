/*
 * Runs jobs one after another on an owned thread and offers three shared queues by priority.
 * async() and sync() add to jobs_ and count up queued_; loop() takes from the front, runs the job
 * unlocked and counts up done_. Both counters, the flags and the deque are guarded by mutex_.
 */
#include "common/WorkQueue.h"

namespace nembrix {

WorkQueue::WorkQueue(std::string label) : label_(std::move(label)) {
    thread_ = std::thread([this] { loop(); });
}

WorkQueue::~WorkQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void WorkQueue::async(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        ++queued_;
    }
    wake_.notify_all();
}

void WorkQueue::sync(const std::function<void()>& job) {
    if (isCurrent()) {
        job();
        return;
    }
    uint64_t ticket;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(job);
        // Jobs finish in the order they were queued, so the count serves as a ticket: with 3
        // queued so far this job is number 4, and the wait ends once done_ reaches 4, even if
        // later jobs are waiting.
        ticket = ++queued_;
    }
    wake_.notify_all();
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return done_ >= ticket; });
}

bool WorkQueue::isBusy() const {
    std::lock_guard lock(mutex_);
    return running_ || !jobs_.empty();
}

void WorkQueue::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            running_ = true;
        }
        job();
        {
            std::lock_guard lock(mutex_);
            running_ = false;
            ++done_;
        }
        finished_.notify_all();
    }
}

WorkQueue& WorkQueue::background(Priority priority) {
    // All three queues, threads included, start on the first call, whichever priority it asks for.
    static WorkQueue low("background.low"), normal("background.default"), high("background.high");
    switch (priority) {
        case Priority::Low:
            return low;
        case Priority::High:
            return high;
        default:
            return normal;
    }
}

}  // namespace nembrix
