#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "imagesets/SqliteDatabase.h"

using namespace nembrix;
using namespace nembrix::cli;

namespace {

void printUsage() {
    std::fprintf(stderr, "usage: nembrix [--home DIR] [--quiet] COMMAND ...\n\ncommands:\n");
    for (const auto& command : CommandRegistry::all()) {
        std::fprintf(stderr, "  nembrix %s\n", command.usage);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments;
    bool quiet = false;
    bool verbose = false;
    // Global options may stand anywhere; everything else goes to the command.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--home") {
            if (i + 1 >= argc) {
                printUsage();
                return kExitUsage;
            }
            const std::string home = argv[++i];
            if (home.empty()) {
                printUsage();
                return fail(kExitUsage, "--home needs a folder");
            }
            setDocumentsDirectoryOverride(home);
        } else if (argument == "--quiet") {
            quiet = true;
        } else if (argument == "--verbose") {
            verbose = true;
        } else {
            arguments.push_back(argument);
        }
    }
    SqliteDatabase::setBusyTimeout(storeWaitLimit());
    // The system's log goes to its file; --verbose also shows it. What the user must act on is
    // said on stderr by the commands themselves.
    auto logFile = std::make_shared<FileLogSink>(joinPath(stateDirectory(), "nembrix.log"));
    if (verbose && !quiet) {
        setLogSink(std::make_shared<TeeLogSink>(
            std::vector<std::shared_ptr<LogSink>>{logFile, std::make_shared<StderrLogSink>()}));
    } else {
        setLogSink(logFile);
    }
    if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h" ||
        arguments[0] == "help") {
        printUsage();
        return arguments.empty() ? kExitUsage : kExitOk;
    }
    const Command* command = CommandRegistry::find(arguments[0]);
    if (!command) {
        printUsage();
        return fail(kExitUsage, "unknown command '" + arguments[0] + "'");
    }
    arguments.erase(arguments.begin());
    return command->run(arguments);
}
