/*
 * Formats printf-style messages, splits them into lines and hands these to one process-wide sink
 * that can be swapped while the program runs. A message goes from ESLog or ESLogDebug through
 * writeFormatted and writeLines to the sink's write. One mutex guards the pointer to the current
 * sink; the file and capturing sinks have their own for their contents, and the debug switch is an
 * atomic flag.
 */
#include "common/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "common/Paths.h"

namespace nembrix {

namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

// Take sinkMutex before touching the reference this returns. The default is built on first use, so
// logging works before any sink is installed.
std::shared_ptr<LogSink>& currentSink() {
    static std::shared_ptr<LogSink> sink = std::make_shared<StderrLogSink>();
    return sink;
}

std::atomic<bool> debugEnabled{false};

std::string formatted(const char* format, va_list args) {
    // The measuring pass uses up its argument list, so it runs on a copy and leaves `args` for the
    // pass that writes.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        // vsnprintf also writes a terminating zero: a 5-character text needs 6 bytes here and is
        // cut back to 5 below.
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(length));
    }
    return text;
}

// Each line of the message on its own; blank lines (the trailing newlines of old format strings)
// are dropped, and a message that is nothing else writes nothing.
void writeLines(const std::string& message) {
    // Our own reference keeps the sink alive if setLogSink replaces it meanwhile, and lets the
    // write run without the lock, so a slow sink doesn't hold up a swap.
    std::shared_ptr<LogSink> sink;
    {
        std::lock_guard lock(sinkMutex());
        sink = currentSink();
    }
    if (message.find('\n') == std::string::npos) {
        sink->write(message);
        return;
    }
    size_t start = 0;
    // "a\n\nb" gives "a", an empty piece that is dropped, and "b"; then start becomes 5, past the
    // size of 4, and the loop ends.
    while (start <= message.size()) {
        size_t end = message.find('\n', start);
        if (end == std::string::npos)
            end = message.size();
        const std::string line = message.substr(start, end - start);
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            sink->write(line);
        start = end + 1;
    }
}

}  // namespace

void StderrLogSink::write(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

FileLogSink::FileLogSink(std::string path, size_t maxBytes)
    : path_(std::move(path)), maxBytes_(maxBytes) {}

FileLogSink::~FileLogSink() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// Call with mutex_ held. A failed open is remembered, so later lines return at once instead of
// trying the file system again.
bool FileLogSink::openFile() {
    if (fd_ >= 0) {
        return true;
    }
    if (openFailed_) {
        return false;
    }
    // A folder that can't be made shows up as a failed open just below, so its error needs no
    // handling of its own.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ignored);
    // O_APPEND puts each write at the file's current end, even after another process has added
    // lines; O_CLOEXEC keeps the descriptor out of programs started with exec.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    openFailed_ = fd_ < 0;
    return fd_ >= 0;
}

void FileLogSink::write(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (!openFile()) {
        return;
    }
    struct stat info {};
    // The size is asked of the file, not counted here, so lines from other processes count too. It
    // is checked before writing, so the last line may carry the file past the limit.
    if (::fstat(fd_, &info) == 0 && static_cast<size_t>(info.st_size) >= maxBytes_) {
        // Another process may rotate at the same moment; the worst case is a short old file.
        ::rename(path_.c_str(), (path_ + ".1").c_str());
        ::close(fd_);
        // Without this reset openFile would take the closed descriptor for an open one. If the
        // rename failed, the same file is opened again and goes on growing.
        fd_ = -1;
        if (!openFile()) {
            return;
        }
    }
    char stamp[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const size_t length = std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
    // One write per line: appends from several processes never interleave within a line.
    const std::string text =
        std::string(stamp, length) + " [" + std::to_string(::getpid()) + "] " + line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd_, text.data(), text.size());
}

void TeeLogSink::write(const std::string& line) {
    for (const auto& sink : sinks_) {
        sink->write(line);
    }
}

void CapturingLogSink::write(const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
}

// Returns a copy, so the caller can walk it while other threads go on logging.
std::vector<std::string> CapturingLogSink::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

// Lines are searched one by one, so a fragment that spans two of them is not found.
bool CapturingLogSink::contains(const std::string& fragment) const {
    std::lock_guard lock(mutex_);
    for (const auto& line : lines_) {
        if (line.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void CapturingLogSink::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

std::shared_ptr<LogSink> setLogSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(sinkMutex());
    // `auto` drops the reference, so this is a copy that survives the assignment below.
    auto previous = currentSink();
    currentSink() = sink ? std::move(sink) : std::make_shared<StderrLogSink>();
    return previous;
}

void useSystemLogFile(bool alsoToStderr) {
    const std::string directory = stateDirectory();
    if (directory.empty()) {
        // No home to keep a log in: the lines go where the user asked, or nowhere.
        setLogDebugEnabled(alsoToStderr);
        if (alsoToStderr) {
            setLogSink(std::make_shared<StderrLogSink>());
        } else {
            setLogSink(std::make_shared<QuietLogSink>());
        }
        return;
    }
    setLogDebugEnabled(alsoToStderr);
    auto file = std::make_shared<FileLogSink>(joinPath(directory, "nembrix.log"));
    if (alsoToStderr) {
        setLogSink(std::make_shared<TeeLogSink>(
            std::vector<std::shared_ptr<LogSink>>{file, std::make_shared<StderrLogSink>()}));
    } else {
        setLogSink(file);
    }
}

void setLogDebugEnabled(bool enabled) {
    debugEnabled = enabled;
}

bool isLogDebugEnabled() {
    return debugEnabled;
}

namespace {
// Callers log a failure and then read errno to tell why: writing the line must not change it.
void writeFormatted(const char* format, va_list args) {
    const int savedErrno = errno;
    writeLines(formatted(format, args));
    errno = savedErrno;
}
}  // namespace

void ESLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeFormatted(format, args);
    va_end(args);
}

void ESLogDebug(const char* format, ...) {
    // Leaving before formatting keeps a disabled debug line cheap, though the caller's arguments
    // are still evaluated.
    if (!debugEnabled)
        return;
    va_list args;
    va_start(args, format);
    writeFormatted(format, args);
    va_end(args);
}

// The initialisers run in the order the members are declared: sink_ must exist before setLogSink
// receives it, and the old debug setting is read before the body turns debug on.
ScopedLogCapture::ScopedLogCapture()
    : sink_(std::make_shared<CapturingLogSink>()),
      previous_(setLogSink(sink_)),
      previousDebug_(isLogDebugEnabled()) {
    setLogDebugEnabled(true);
}

// Puts back what the constructor found, so nested captures must end in reverse order.
ScopedLogCapture::~ScopedLogCapture() {
    setLogDebugEnabled(previousDebug_);
    setLogSink(previous_);
}

}  // namespace nembrix
