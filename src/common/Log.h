#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nembrix {

// Where the system's diagnostic lines go. One line per call, without a trailing newline.
class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual void write(const std::string& line) = 0;
};

// Writes each line to stderr: the application's sink and the command line's verbose one.
class StderrLogSink : public LogSink {
  public:
    void write(const std::string& line) override;
};

// Appends each line, with the time and the process id in front, to a log file that several
// processes may share. The file and its folder are made on the first line, so a run that logs
// nothing leaves nothing behind. When the file passes `maxBytes` it becomes "<path>.1" (replacing
// an older one) and a new file starts. A file that cannot be written drops its lines.
class FileLogSink : public LogSink {
  public:
    explicit FileLogSink(std::string path, size_t maxBytes = size_t(1) << 20);
    ~FileLogSink() override;
    FileLogSink(const FileLogSink&) = delete;
    FileLogSink& operator=(const FileLogSink&) = delete;
    void write(const std::string& line) override;
    const std::string& path() const { return path_; }

  private:
    bool openFile();

    std::mutex mutex_;
    std::string path_;
    size_t maxBytes_;
    int fd_ = -1;
    bool openFailed_ = false;
};

// Hands each line to every one of its sinks: the command line's --verbose (file and stderr).
class TeeLogSink : public LogSink {
  public:
    explicit TeeLogSink(std::vector<std::shared_ptr<LogSink>> sinks) : sinks_(std::move(sinks)) {}
    void write(const std::string& line) override;

  private:
    std::vector<std::shared_ptr<LogSink>> sinks_;
};

// Drops everything.
class QuietLogSink : public LogSink {
  public:
    void write(const std::string&) override {}
};

// Keeps the lines in memory so tests can look at them.
class CapturingLogSink : public LogSink {
  public:
    void write(const std::string& line) override;
    std::vector<std::string> lines() const;
    bool contains(const std::string& fragment) const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Installs a sink for the whole process and returns the one it replaces. A null sink restores
// the default (stderr).
std::shared_ptr<LogSink> setLogSink(std::shared_ptr<LogSink> sink);

// The system log of the command line and the application alike: "nembrix.log" in the state
// directory, also copied to stderr when `alsoToStderr` (their --verbose), which also turns the
// debug lines on.
void useSystemLogFile(bool alsoToStderr);

// Debug lines (every touch, every matched point, matrices, masks as 0/1 text) are dropped unless
// turned on.
void setLogDebugEnabled(bool enabled);
bool isLogDebugEnabled();

// printf-style diagnostic line, as the format strings of the system give them. A message of
// several lines becomes one log line each (blank ones dropped), so each gets its time in the file.
// Leaves errno as it was.
void ESLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for detail only a developer chasing a problem wants: written only while debug lines
// are on.
void ESLogDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Captures the log, debug lines included, for the lifetime of the object, then puts the previous
// sink and debug setting back.
class ScopedLogCapture {
  public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    std::vector<std::string> lines() const { return sink_->lines(); }
    bool contains(const std::string& fragment) const { return sink_->contains(fragment); }
    void clear() { sink_->clear(); }

  private:
    std::shared_ptr<CapturingLogSink> sink_;
    std::shared_ptr<LogSink> previous_;
    bool previousDebug_;
};

}  // namespace nembrix
