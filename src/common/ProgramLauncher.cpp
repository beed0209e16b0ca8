/*
 * Finds programs by name in a PATH value and starts them as child processes. launchProgram()
 * resolves the first argument through findProgram(), spawns the path it gets and leaves the child
 * to a detached thread. The caller learns whether the start worked, not how the program ended.
 */
#include "common/ProgramLauncher.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "common/Paths.h"

extern char** environ;

namespace nembrix {

std::optional<std::string> findProgramIn(const std::string& name, const std::string& searchPath) {
    if (name.empty() || name.find('/') != std::string::npos)
        return std::nullopt;
    std::istringstream dirs(searchPath);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = joinPath(dir.empty() ? "." : dir, name);
        std::error_code error;
        // A folder of that name is passed over, as the shell does.
        if (::access(candidate.c_str(), X_OK) == 0 &&
            std::filesystem::is_regular_file(candidate, error))
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    return findProgramIn(name, path ? path : "");
}

bool launchProgram(const std::vector<std::string>& argv) {
    if (argv.empty())
        return false;
    const auto program = findProgram(argv.front());
    if (!program)
        return false;
    std::vector<char*> args;
    // The pointers lead into argv's own strings, which outlive the spawn call; the array must end
    // with a null pointer.
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program->c_str(), nullptr, nullptr, args.data(), environ) != 0)
        return false;
    // Without waitpid() the ended child would stay a zombie; pid is captured by value because this
    // function may return first.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace nembrix
