/*
 * Makes, finds and takes over the locked folders that hold a set's temporary captures. A lock
 * lasts as long as its open descriptor, so it also ends with the process, and that is how
 * abandoned() tells a leftover from a folder in use. Its list is only a snapshot: adopt() takes
 * the lock anew and gives null when somebody else was quicker.
 */
#include "imagesets/CaptureFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace nembrix {

namespace {

// A descriptor of the folder, locked without waiting; -1 when that is not possible.
int lockFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    int result = 0;
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        const int saved = errno;
        ::close(fd);
        // close() may change errno, and create() promises its caller the reason for the failure.
        errno = saved;
        return -1;
    }
    return fd;
}

// The bare prefix is refused: at least one character must follow it.
bool isCaptureFolderName(const std::string& name) {
    return name.rfind(CaptureFolder::kPrefix, 0) == 0 &&
           name.size() > std::char_traits<char>::length(CaptureFolder::kPrefix);
}

}  // namespace

std::unique_ptr<CaptureFolder> CaptureFolder::create(const std::string& documentsDirectory) {
    // mkdtemp() overwrites the six X's in place, so `path` holds the real name afterwards.
    std::string path = documentsDirectory + "/" + kPrefix + "XXXXXX";
    if (::mkdtemp(path.data()) == nullptr) {
        return nullptr;
    }
    const int fd = lockFolder(path);
    if (fd < 0) {
        const int saved = errno;
        ::rmdir(path.c_str());
        errno = saved;
        return nullptr;
    }
    return std::unique_ptr<CaptureFolder>(new CaptureFolder(std::move(path), fd));
}

std::unique_ptr<CaptureFolder> CaptureFolder::adopt(const std::string& path) {
    if (!isCaptureFolderName(std::filesystem::path(path).filename().string())) {
        return nullptr;
    }
    const int fd = lockFolder(path);
    if (fd < 0) {
        return nullptr;
    }
    return std::unique_ptr<CaptureFolder>(new CaptureFolder(path, fd));
}

std::vector<std::string> CaptureFolder::abandoned(const std::string& documentsDirectory) {
    std::vector<std::string> found;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(documentsDirectory, error), end;
         !error && entry != end; entry.increment(error)) {
        // Kept apart from `error`, so that one entry whose type can't be read is skipped and does
        // not end the walk.
        std::error_code typeError;
        if (!entry->is_directory(typeError) ||
            !isCaptureFolderName(entry->path().filename().string())) {
            continue;
        }
        // Held by nobody: taking the lock succeeds (and is given back at once).
        const int fd = lockFolder(entry->path().string());
        if (fd >= 0) {
            ::close(fd);
            found.push_back(entry->path().string());
        }
    }
    // Directory order is unspecified; sorting gives callers a stable one.
    std::sort(found.begin(), found.end());
    return found;
}

CaptureFolder::~CaptureFolder() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// The files go while the lock is still held, so nobody can adopt a half-deleted folder.
void CaptureFolder::remove() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    if (fd_ >= 0) {
        ::close(fd_);
        // Keeps the destructor from closing a descriptor number that may by then belong to another
        // file.
        fd_ = -1;
    }
}

}  // namespace nembrix
