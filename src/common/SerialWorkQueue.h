#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace nembrix {

// Runs jobs one at a time, in submission order, on a thread of its own. The destructor lets the
// jobs already queued finish, then joins the thread.
class SerialWorkQueue {
public:
    explicit SerialWorkQueue(std::string label);
    ~SerialWorkQueue();
    SerialWorkQueue(const SerialWorkQueue&) = delete;
    SerialWorkQueue& operator=(const SerialWorkQueue&) = delete;

    void async(std::function<void()> job);
    // Runs the job on the queue and waits for it. Called from the queue's own thread it runs the
    // job at once instead of waiting for itself.
    void sync(const std::function<void()>& job);
    // Waits until every job submitted before the call has finished.
    void waitUntilIdle();

    bool isCurrent() const { return std::this_thread::get_id() == worker_.get_id(); }
    const std::string& label() const { return label_; }

private:
    void run();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace nembrix
