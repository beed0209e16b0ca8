/*
 * Runs submitted jobs on one worker thread. async() appends under mutex_ and wakes run(), which
 * takes jobs from the front and runs them with the lock released, so a job may itself call
 * async(). sync() wraps its job with a signal of its own, while waitUntilIdle() waits for the
 * whole queue to empty.
 */
#include "common/SerialWorkQueue.h"

namespace nembrix {

SerialWorkQueue::SerialWorkQueue(std::string label)
    : label_(std::move(label)), worker_([this] { run(); }) {}

SerialWorkQueue::~SerialWorkQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void SerialWorkQueue::async(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialWorkQueue::sync(const std::function<void()>& job) {
    if (isCurrent()) {
        job();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    // Capturing locals by reference works because sync() returns only after done is set; notifying
    // under doneMutex keeps the signal alive until the notification is over.
    async([&] {
        job();
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
}

void SerialWorkQueue::waitUntilIdle() {
    if (isCurrent()) {
        return;
    }
    std::unique_lock lock(mutex_);
    // A job being run has already left jobs_, so running_ must be checked too.
    idle_.wait(lock, [&] { return jobs_.empty() && !running_; });
}

void SerialWorkQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) {
            return;  // stopping and nothing left
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        lock.unlock();
        job();
        job = nullptr;  // release what the job captured before taking the lock again
        lock.lock();
        running_ = false;
        if (jobs_.empty()) {
            idle_.notify_all();
        }
    }
}

}  // namespace nembrix
