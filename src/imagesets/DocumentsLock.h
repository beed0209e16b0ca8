#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace nembrix {

// An advisory lock (flock) on a documents directory, held from construction to destruction:
// whoever changes a store (adds, reprocesses or deletes a set) holds it for the whole change, so
// two processes never interleave their files or their temporary captures. A reader that must see
// the folder between changes (a check of every set) takes it shared: changes wait for it, and it
// waits for them.
class DocumentsLock {
  public:
    // The lock file inside every documents directory.
    static constexpr const char* kFileName = "nembrix.lock";

    enum class Access { Exclusive, Shared };

    // Takes the lock on `directory`. When another process holds it, calls `onWait` once and keeps
    // trying until `timeout` has passed. Check held() afterwards; error() says why it failed.
    DocumentsLock(const std::string& directory, std::chrono::milliseconds timeout,
                  const std::function<void()>& onWait = {}, Access access = Access::Exclusive);
    ~DocumentsLock();
    DocumentsLock(const DocumentsLock&) = delete;
    DocumentsLock& operator=(const DocumentsLock&) = delete;

    bool held() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }

  private:
    int fd_ = -1;
    std::string error_;
};

}  // namespace nembrix
