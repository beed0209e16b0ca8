/*
 * Takes an advisory lock on a file in the documents directory, at once if it is free and otherwise
 * by polling until the timeout. Only a descriptor that has been locked is stored in fd_; a failure
 * leaves it at -1 and puts the reason in error_.
 */
#include "imagesets/DocumentsLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "common/Paths.h"

namespace nembrix {

namespace {

// How often a waiting process tries again; flock has no timed wait of its own.
constexpr std::chrono::milliseconds kRetryInterval{50};

// On failure errno is left for the caller, who tells a lock held elsewhere (EWOULDBLOCK) from a
// real error by it.
bool tryLock(int fd, DocumentsLock::Access access) {
    const int operation = access == DocumentsLock::Access::Shared ? LOCK_SH : LOCK_EX;
    while (::flock(fd, operation | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

}  // namespace

DocumentsLock::DocumentsLock(const std::string& directory, std::chrono::milliseconds timeout,
                             const std::function<void()>& onWait, Access access) {
    const std::string path = joinPath(directory, kFileName);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && access == Access::Shared && (errno == EACCES || errno == EROFS)) {
        // A reader of a folder it cannot write still waits for those who can.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        error_ = "can't open " + path + ": " + std::strerror(errno);
        return;
    }
    if (!tryLock(fd, access)) {
        if (errno != EWOULDBLOCK) {
            error_ = "can't lock " + path + ": " + std::strerror(errno);
            ::close(fd);
            return;
        }
        if (onWait) {
            onWait();
        }
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        bool locked = false;
        // The deadline is checked before each sleep, so the wait can overrun it by one interval:
        // with a timeout of 120 ms the tries come after about 50, 100 and 150 ms.
        while (!locked && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(kRetryInterval);
            locked = tryLock(fd, access);
        }
        if (!locked) {
            error_ = directory + " is still in use by another process";
            ::close(fd);
            return;
        }
    }
    fd_ = fd;
}

DocumentsLock::~DocumentsLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // releases the lock
    }
}

}  // namespace nembrix
