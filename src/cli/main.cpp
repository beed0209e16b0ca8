#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "common/AllocatorTuning.h"
#include "common/Log.h"
#include "common/Paths.h"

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
    tuneAllocatorForLargePictures();
    std::vector<std::string> arguments;
    bool quiet = false;
    // Global options may stand anywhere; everything else goes to the command.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--home") {
            if (i + 1 >= argc) {
                printUsage();
                return kExitUsage;
            }
            setDocumentsDirectoryOverride(argv[++i]);
        } else if (argument == "--quiet") {
            quiet = true;
        } else {
            arguments.push_back(argument);
        }
    }
    setQuietMode(quiet);
    if (quiet) {
        setLogSink(std::make_shared<QuietLogSink>());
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
