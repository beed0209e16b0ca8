#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace nembrix {

// A program started in the background with its stdout and stderr in files, for tests that act
// on it while it runs (send it a signal when it reaches a point it announces on stderr).
class ChildProcess {
  public:
    // Starts `executable` with `arguments`; `environment` entries ("NAME=value") are added to
    // this process's environment for the child. Output goes to OUTPREFIX-stdout.txt and
    // OUTPREFIX-stderr.txt.
    ChildProcess(const std::string& executable, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, const std::string& outPrefix)
        : outPath_(outPrefix + "-stdout.txt"), errPath_(outPrefix + "-stderr.txt") {
        pid_ = ::fork();
        if (pid_ == 0) {
            for (const auto& assignment : environment) {
                ::putenv(const_cast<char*>(assignment.c_str()));
            }
            if (!std::freopen(outPath_.c_str(), "w", stdout) ||
                !std::freopen(errPath_.c_str(), "w", stderr) ||
                !std::freopen("/dev/null", "r", stdin)) {
                ::_exit(127);
            }
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(executable.c_str()));
            for (const auto& argument : arguments) {
                argv.push_back(const_cast<char*>(argument.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(executable.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ~ChildProcess() {
        if (pid_ > 0 && !finished_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }

    // Waits (polling, at most `bound` of real time) until stderr holds `text` or the program has
    // ended; true when the text appeared while it ran.
    bool waitForErrorText(const std::string& text, std::chrono::seconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            if (errors().find(text) != std::string::npos) {
                return true;
            }
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                finished_ = true;
                status_ = status;
                return errors().find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    void signal(int number) {
        if (!finished_) {
            ::kill(pid_, number);
        }
    }

    // Waits for the end; the wait status.
    int wait() {
        if (!finished_) {
            ::waitpid(pid_, &status_, 0);
            finished_ = true;
        }
        return status_;
    }
    // The exit code, or -1 when it ended by a signal.
    int exitCode() {
        const int status = wait();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string output() const { return slurp(outPath_); }
    std::string errors() const { return slurp(errPath_); }

  private:
    static std::string slurp(const std::string& path) {
        std::ifstream stream(path);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }

    std::string outPath_, errPath_;
    pid_t pid_ = -1;
    bool finished_ = false;
    int status_ = 0;
};

}  // namespace nembrix
