#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace nembrix {

// A serial queue on a thread of its own: jobs run one after another in the order given. The image
// set's work queue and the background queues are of this kind.
class WorkQueue {
  public:
    explicit WorkQueue(std::string label);
    // Runs the jobs still queued, then ends the thread.
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    const std::string& label() const { return label_; }
    void async(std::function<void()> job);
    // Runs `job` on the queue and waits until it has finished (the queue is then idle unless
    // other jobs were added meanwhile). Called from the queue itself it runs `job` at once
    // instead of waiting for itself.
    void sync(const std::function<void()>& job);
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }
    // True while a job runs or waits.
    bool isBusy() const;

    // Shared background queues by priority, living as long as the process.
    enum class Priority { Low, Default, High };
    static WorkQueue& background(Priority priority = Priority::Default);

  private:
    void loop();

    std::string label_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<std::function<void()>> jobs_;
    // Jobs queued and jobs done so far; sync() waits for its own number to be done.
    uint64_t queued_ = 0, done_ = 0;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace nembrix
