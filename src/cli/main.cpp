/*
 * Starts the program: it separates the global options from the command's words, answers help and
 * version requests, and otherwise runs the command found in the registry, whose result becomes the
 * exit code. Signal handling comes first so that an early Ctrl-C is covered. The store's wait
 * limit, the log and the bar setting are put in place just before the command runs, after every
 * path that only prints help or a usage error has returned.
 */
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/ProcessingSupport.h"
#include "common/AllocatorTuning.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Version.h"
#include "imagesets/SqliteDatabase.h"

using namespace nembrix;
using namespace nembrix::cli;

namespace {

// Written by hand apart from the parsing loop in main, so a new global option has to be added in
// both places.
constexpr const char* kGlobalHelp =
    "Puts the same person into one photo twice, from two pictures taken from one place and an\n"
    "optional picture of the empty background.\n"
    "\n"
    "global options (anywhere before a '--'):\n"
    "  --home DIR   the documents folder of the stored sets (default: $NEMBRIX_HOME, else\n"
    "               $XDG_DATA_HOME/nembrix, else ~/.local/share/nembrix)\n"
    "  --verbose    also show the system log on stderr (it always goes to\n"
    "               $XDG_STATE_HOME/nembrix/nembrix.log, else ~/.local/state/nembrix/nembrix.log)\n"
    "  --quiet      never show the system log or a progress bar on stderr, even with\n"
    "               --verbose\n"
    "  --help, -h   this text; 'nembrix COMMAND --help' explains one command\n"
    "  --version    the version of nembrix\n";

void printUsage(std::FILE* stream) {
    std::fprintf(stream,
                 "usage: nembrix [--home DIR] [--verbose] [--quiet] COMMAND ...\n"
                 "       nembrix --help | --version\n\n");
    // Help that was asked for goes to stdout in full; after a mistake stderr gets only the usage
    // lines and the commands.
    if (stream == stdout) {
        std::fprintf(stream, "%s\n", kGlobalHelp);
    }
    std::fprintf(stream, "commands:\n");
    // The list comes from the registry, so a newly registered command shows up without a change
    // here.
    for (const auto& command : CommandRegistry::all()) {
        std::fprintf(stream, "  nembrix %s\n", command.usage);
    }
}

bool asksForHelp(const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments) {
        // Words after "--" are operands: in "reencode -- --help out.jpg" the second "--help"
        // position is a file name, not a request.
        if (argument == "--") {
            return false;
        }
        if (argument == "--help" || argument == "-h") {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // A Ctrl-C from the first moment on ends with exit 5, as a stopped command does.
    catchInterruptsFromStart();
    // Signals aren't taken over yet, so one arriving during this pause ends the program from
    // within the handler.
    pauseAt("launch");
    tuneAllocatorForLargePictures();
    std::vector<std::string> arguments;
    bool quiet = false;
    bool verbose = false;
    bool optionsEnded = false;
    // Global options may stand anywhere before "--"; everything else goes to the command.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (optionsEnded) {
            arguments.push_back(argument);
        } else if (argument == "--home") {
            // An empty folder name is refused just like a missing one.
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                printUsage(stderr);
                return fail(kExitUsage, "--home needs a folder");
            }
            // The increment steps over the folder, which would otherwise be taken for the
            // command's name.
            setDocumentsDirectoryOverride(argv[++i]);
        } else if (argument == "--quiet") {
            // Only noted here and acted on after the loop, so --quiet wins over --verbose in
            // whichever order they stand.
            quiet = true;
        } else if (argument == "--verbose") {
            verbose = true;
        } else {
            // The "--" itself is passed on, because asksForHelp looks for it. "--quiet reencode --
            // --verbose b.jpg" leaves "reencode", "--", "--verbose" and "b.jpg".
            optionsEnded = argument == "--";
            arguments.push_back(argument);
        }
    }
    // Help is answered before anything touches the disk.
    if (arguments.empty()) {
        printUsage(stderr);
        return kExitUsage;
    }
    if (arguments[0] == "--version") {
        std::printf("nembrix %s\n", nembrixVersion());
        return kExitOk;
    }
    // A bare "help" is answered here, which guarantees that arguments[1] exists when the help verb
    // is handled below.
    if (arguments[0] == "--help" || arguments[0] == "-h" ||
        (arguments[0] == "help" && arguments.size() == 1)) {
        printUsage(stdout);
        return kExitOk;
    }
    const bool helpVerb = arguments[0] == "help";
    const std::string name = helpVerb ? arguments[1] : arguments[0];
    const Command* command = CommandRegistry::find(name);
    // Checked before help is considered, so an unknown name followed by --help is still a usage
    // error.
    if (!command) {
        printUsage(stderr);
        return fail(kExitUsage, "unknown command '" + name + "'");
    }
    if (helpVerb || asksForHelp(arguments)) {
        // Passes on the words after the command's name, which is the second word in "help
        // reencode" and the first in "reencode --help".
        printHelp(*command, {arguments.begin() + (helpVerb ? 2 : 1), arguments.end()});
        return kExitOk;
    }

    SqliteDatabase::setBusyTimeout(storeWaitLimit());
    // The system's log goes to its file; --verbose also shows it. What the user must act on is
    // said on stderr by the commands themselves.
    useSystemLogFile(verbose && !quiet);
    if (quiet) {
        hideProgressBars();
    }
    // The help verb has returned by now, so the first word is the command's name, and run()
    // expects only what follows it.
    arguments.erase(arguments.begin());
    return command->run(arguments);
}
