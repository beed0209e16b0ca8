#include "platform/DesktopOpener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

#include "common/Log.h"
#include "common/Paths.h"
#include "platform/Application.h"
#include "platform/SystemActionSheet.h"

extern char** environ;

namespace nembrix {

namespace {

std::optional<std::string> findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = joinPath(dir.empty() ? "." : dir, name);
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size())
        return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char p, char t) { return std::tolower(uint8_t(t)) == p; });
}

}  // namespace

bool launchProgram(const std::vector<std::string>& argv) {
    if (argv.empty())
        return false;
    const auto program = findProgram(argv.front());
    if (!program)
        return false;
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program->c_str(), nullptr, nullptr, args.data(), environ) != 0)
        return false;
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

bool isOpenableTarget(const std::string& target) {
    if (target.empty() || target.front() == '-')
        return false;
    if (std::any_of(target.begin(), target.end(),
                    [](char c) { return uint8_t(c) < 0x20 || c == 0x7f; }))
        return false;
    for (const char* scheme : {"http://", "https://"})
        if (startsWith(target, scheme))
            return target.size() > std::string(scheme).size();
    if (startsWith(target, "mailto:"))
        return target.size() > 7;
    std::error_code error;
    return std::filesystem::is_regular_file(target, error);
}

DesktopOpener::Result DesktopOpener::open(const std::string& target) const {
    if (!isOpenableTarget(target)) {
        ESLog("Not handed to the desktop: %s", target.c_str());
        return Result::Refused;
    }
    if (!launcher_ || !launcher_({"xdg-open", target})) {
        ESLog("No program opens %s (xdg-open is missing)", target.c_str());
        return Result::NoHandler;
    }
    ESLog("Opened with the desktop: %s", target.c_str());
    return Result::Opened;
}

void installDesktopURLOpener(DesktopOpener opener) {
    Application::shared().setURLOpener([opener = std::move(opener)](const std::string& url) {
        switch (opener.open(url)) {
            case DesktopOpener::Result::Opened:
                return true;
            case DesktopOpener::Result::Refused:
                return false;
            case DesktopOpener::Result::NoHandler:
                break;
        }
        std::make_shared<AlertView>("Can't open the link",
                                    "No program to open it was found on this computer (xdg-open "
                                    "is missing). The address is:\n" +
                                        url,
                                    "OK")
            ->show();
        return false;
    });
}

}  // namespace nembrix
