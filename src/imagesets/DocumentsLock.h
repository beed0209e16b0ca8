#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace nembrix {

// An advisory lock (flock) on a documents directory, held from construction to destruction:
// whoever changes a store (adds, reprocesses or deletes a set) holds it for the whole change, so
// two processes never interleave their files or their temporary captures. Readers do not take it;
// a set appears in the store only once its files are complete.
class DocumentsLock {
  public:
    // The lock file inside every documents directory.
    static constexpr const char* kFileName = "nembrix.lock";

    // Takes the lock on `directory`. When another process holds it, calls `onWait` once and keeps
    // trying until `timeout` has passed. Check held() afterwards; error() says why it failed.
    DocumentsLock(const std::string& directory, std::chrono::milliseconds timeout,
                  const std::function<void()>& onWait = {});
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
