/*
 * Starts a program directly with posix_spawn and polls for its end within a time limit, reporting
 * in a ToolRun how far it got. Each early return leaves the later fields at their defaults, so
 * started without ended means the result is unknown. A child that outlasts the limit is not
 * killed: a detached thread waits for it.
 */
#include "sharing/DesktopTools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "common/ProgramLauncher.h"

extern char** environ;

namespace nembrix {

ToolRun runDesktopTool(const std::vector<std::string>& argv, const std::string& input,
                       double seconds) {
    ToolRun run;
    if (argv.empty())
        return run;
    const auto program = findProgram(argv.front());
    if (!program)
        return run;
    // The pointers refer to argv's own strings, which outlive the spawn call; the list must end in
    // a null pointer.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO,
                                       input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program->c_str(), &actions, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    run.started = true;
    // The tools answer at once (a clipboard tool stays behind in a process of its own); the bound
    // only keeps a hanging one from holding the screen.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (true) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            run.ended = true;
            // Death by a signal is given the way shells do it: signal 9 becomes 137.
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return run;
        }
        if (done < 0 && errno != EINTR)
            return run;
        if (std::chrono::steady_clock::now() >= until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Without this wait the ended child would stay a zombie. pid is captured by value because this
    // call has returned by then.
    std::thread([pid] {
        int ignored = 0;
        while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return run;
}

}  // namespace nembrix
