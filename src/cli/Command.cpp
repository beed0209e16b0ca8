/*
 * Keeps the table of commands and the output they share: failure lines, usage and help. Commands
 * add themselves while the program's static objects are being initialised, and are looked up by
 * name afterwards.
 */
#include "cli/Command.h"

#include "cli/ProcessingSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nembrix::cli {

namespace {

std::vector<Command>& registry() {
    // Built on the first call, since registrations in other source files may run before this
    // file's own objects are initialised.
    static std::vector<Command> commands;
    return commands;
}

}  // namespace

void CommandRegistry::add(const Command& command) {
    registry().push_back(command);
}

const Command* CommandRegistry::find(const std::string& name) {
    for (const auto& command : registry()) {
        if (name == command.name) {
            // Points into the vector, so a later add() may leave it dangling; look commands up
            // only when registration is over.
            return &command;
        }
    }
    return nullptr;
}

std::vector<Command> CommandRegistry::all() {
    auto commands = registry();
    std::sort(commands.begin(), commands.end(),
              [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
    return commands;
}

std::chrono::milliseconds storeWaitLimit() {
    constexpr std::chrono::seconds kDefault{120};
    const char* text = std::getenv("NEMBRIX_LOCK_TIMEOUT");
    if (text == nullptr || *text == '\0') {
        return kDefault;
    }
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    // Written as !(seconds >= 0) so that nan is refused too. 0.5 gives 500 ms, while -1, 5s or
    // more than 86400 (one day) fall back to 120 seconds.
    if (*end != '\0' || !(seconds >= 0) || seconds > 86400) {
        return kDefault;
    }
    return std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
}

int fail(int code, const std::string& message) {
    // The progress line is closed first, so the message starts on a line of its own.
    closeProgressLine();
    std::fprintf(stderr, "nembrix: %s\n", message.c_str());
    return code;
}

void printHelp(const Command& command, const std::vector<std::string>& words) {
    // verbHelp is null for commands without verbs, and an unknown verb gives an empty text; both
    // lead to the general help.
    const std::string verbHelp =
        command.verbHelp && !words.empty() ? command.verbHelp(words.front()) : std::string();
    if (!verbHelp.empty()) {
        std::printf("%s\n", verbHelp.c_str());
    } else {
        std::printf("usage: nembrix %s\n\n%s\n", command.usage, command.help);
    }
    std::printf(
        "exit codes:\n"
        "  0  done\n"
        "  1  any other failure (no such set, a busy or unreadable store, ...)\n"
        "  2  wrong arguments\n"
        "  3  an input picture or file cannot be read (or is too small to use)\n"
        "  4  the pictures have different sizes\n"
        "  5  processing failed or was stopped (Ctrl-C)\n"
        "  6  the result could not be written (nothing partial is left behind)\n");
}

int usageError(const Command& command, const std::string& message) {
    if (!message.empty()) {
        std::fprintf(stderr, "nembrix: %s\n", message.c_str());
    }
    std::fprintf(stderr, "usage: nembrix %s\n", command.usage);
    return kExitUsage;
}

}  // namespace nembrix::cli
