#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace nembrix::cli {

// Exit codes shared by all commands; each failure also prints one line on stderr.
enum ExitCode : int {
    kExitOk = 0,
    kExitFailure = 1,           // anything not listed below
    kExitUsage = 2,             // wrong arguments
    kExitUnreadableInput = 3,   // an input picture or file cannot be read
    kExitSizeMismatch = 4,      // pictures of different sizes
    kExitProcessingFailed = 5,  // the engine gave up or was stopped
    kExitOutputFailed = 6,      // the result could not be written
};

using CommandFunction = int (*)(const std::vector<std::string>& arguments);

struct Command {
    const char* name;
    const char* usage;  // one line, after "nembrix "
    CommandFunction run;
    const char* help;  // what it does and its options, one or more lines ending in "\n"
    // For a command with verbs of its own: the usage line and help of `verb`, empty when it
    // names none.
    std::string (*verbHelp)(const std::string& verb) = nullptr;
};

// Commands register themselves from their own source file:
//   static const CommandRegistration registration{{"name", "name ARGS", &runName}};
class CommandRegistry {
  public:
    static void add(const Command& command);
    static const Command* find(const std::string& name);
    static std::vector<Command> all();
};

struct CommandRegistration {
    explicit CommandRegistration(const Command& command) { CommandRegistry::add(command); }
};

// How long a command waits for a documents directory or a database another process is using:
// $NEMBRIX_LOCK_TIMEOUT seconds when set, else two minutes.
std::chrono::milliseconds storeWaitLimit();

// Prints "nembrix: <message>" on stderr and returns `code`.
int fail(int code, const std::string& message);

// Prints the command's usage, help and the exit codes on stdout; only a verb's when the words
// after the command start with one (`gallery list --help`).
void printHelp(const Command& command, const std::vector<std::string>& words = {});

// Prints the command's usage line on stderr and returns kExitUsage.
int usageError(const Command& command, const std::string& message = {});

}  // namespace nembrix::cli
