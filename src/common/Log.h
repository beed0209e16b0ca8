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

// Drops everything: the command line's --quiet.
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

// printf-style diagnostic line, as the format strings of the system give them.
void ESLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Captures the log for the lifetime of the object, then puts the previous sink back.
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
};

}  // namespace nembrix
