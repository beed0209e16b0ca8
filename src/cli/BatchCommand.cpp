/*
 * Composes many sets by running the compose command once per set within the same process. runBatch
 * checks its own words, gathers the sets from a folder or a list file as plain lists of words,
 * adds an output path and the shared options to each, and calls compose's run function with them.
 * A set that fails is noted with its exit code and the loop goes on; an interruption ends it
 * early. Both commands must be registered before runBatch starts, since it uses what the registry
 * finds without a test.
 */
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/PhotoOutput.h"
#include "cli/ProcessingSupport.h"

namespace nembrix::cli {

namespace {

// `nembrix batch SETS -o FOLDER`: composes many sets in one run, going on past a set that fails,
// and sums up at the end.
int runBatch(const std::vector<std::string>& arguments);

// Must stand before registration: objects of one source file are initialised in order, and
// registration keeps only the pointer from c_str(). The string is const and lives until the
// program ends, so that pointer stays good.
const std::string batchHelp =
    "Composes many sets in one run, as 'compose' composes one, and goes on past a set that\n"
    "fails. SETS is either a folder holding one folder per set (its pictures named 1, 2 .. 5\n"
    "and the background 'back', each .jpg, .jpeg or .png; the photo is named after the set's\n"
    "folder), or a file with one set per line in the words 'compose' takes (PICTURE1 PICTURE2\n"
    "... [--background B] [--option 1|2] [-o NAME]; paths relative to the file's folder; '#'\n"
    "starts a comment; without -o the photo is named set-LINE). Photos go into FOLDER, which is\n"
    "made when missing. At the end one line (or with --json, one object) tells how many sets\n"
    "were composed and which failed, with their exit codes. Exit code 0 when every set was\n"
    "composed, 1 when one or more failed, 5 when stopped (Ctrl-C), 2 for wrong arguments.\n"
    "\n"
    "  -o FOLDER         where the photos go\n"
    "  --json            one JSON object per set (as compose --json) and one for the sum\n"
    "  --analysis-resolution 500|1000\n"
    "                    as for compose\n" +
    photoOutputHelp(kDefaultPhotoQuality);

const CommandRegistration registration{
    {"batch",
     "batch SETS -o FOLDER [--quality N] [--format KIND] [--bits 8|16] [--strip] [--json] "
     "[--analysis-resolution 500|1000]",
     &runBatch, batchHelp.c_str()}};

// One set: its name and the words compose gets (without -o).
struct BatchSet {
    std::string name;
    std::vector<std::string> words;
    std::string output;  // the name given with -o on its line, if any
};

// The picture of `stem` (1, 2 .. 5, back) in `folder`, whichever ending it has; empty if none.
std::string pictureIn(const std::filesystem::path& folder, const std::string& stem) {
    // The first ending found wins, so 1.jpg hides a 1.png beside it.
    for (const char* ending : {".jpg", ".jpeg", ".png", ".JPG", ".JPEG", ".PNG"}) {
        const auto path = folder / (stem + ending);
        if (std::filesystem::is_regular_file(path)) {
            return path.string();
        }
    }
    return {};
}

std::vector<BatchSet> setsInFolder(const std::string& folder) {
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    // A folder that can't be read sets error and yields no entries; the empty result then makes
    // runBatch say that the source holds no set.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_directory()) {
            folders.push_back(entry.path());
        }
    }
    // directory_iterator promises no order; sorting makes the sets run in the same order each
    // time.
    std::sort(folders.begin(), folders.end());
    std::vector<BatchSet> sets;
    for (const auto& path : folders) {
        BatchSet set{path.filename().string(), {}, {}};
        for (int which = 1; which <= 5; ++which) {
            const std::string picture = pictureIn(path, std::to_string(which));
            // The numbering ends at the first gap: with 1, 2 and 4 present, only 1 and 2 are used.
            if (picture.empty()) {
                break;
            }
            set.words.push_back(picture);
        }
        if (const std::string back = pictureIn(path, "back"); !back.empty()) {
            set.words.insert(set.words.end(), {"--background", back});
        }
        // A folder without any picture is added too, so it is run and counted rather than passed
        // over in silence.
        sets.push_back(std::move(set));
    }
    return sets;
}

// The sets of a list file; `error` says why it can't be read.
std::vector<BatchSet> setsInFile(const std::string& file, std::string& error) {
    std::ifstream stream(file);
    if (!stream) {
        error = "can't read " + file;
        return {};
    }
    const std::filesystem::path base = std::filesystem::path(file).parent_path();
    const auto resolved = [&](const std::string& word) {
        const std::filesystem::path path(word);
        // A list file named without a folder has an empty base, and its words then stay relative
        // to the current directory.
        return path.is_absolute() || base.empty() ? word : (base / path).string();
    };
    std::vector<BatchSet> sets;
    int number = 0;
    for (std::string line; std::getline(stream, line);) {
        // Blank and comment lines count as well, so set-7 comes from the seventh line of the file.
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream words(line);
        BatchSet set;
        set.name = "set-" + std::to_string(number);
        bool takesValue = false;
        bool isOutput = false;
        for (std::string word; words >> word;) {
            // The output name is kept apart from the words, because runBatch adds its own -o with
            // the full path.
            if (isOutput) {
                set.output = word;
                isOutput = false;
                continue;
            }
            if (word == "-o") {
                isOutput = true;
                continue;
            }
            // Option values other than pictures stay as they are.
            const bool picture = !takesValue && word[0] != '-';
            // takesValue is true only right after --background or --option was stored, so back()
            // is that option. For a list in the folder trip, a.jpg b.jpg --background c.jpg
            // becomes trip/a.jpg trip/b.jpg --background trip/c.jpg, while the 2 of --option 2
            // stays as typed.
            const bool background = takesValue && set.words.back() == "--background";
            set.words.push_back(picture || background ? resolved(word) : word);
            takesValue = word == "--background" || word == "--option";
        }
        if (!set.words.empty() || !set.output.empty()) {
            sets.push_back(std::move(set));
        }
    }
    return sets;
}

const char* endingFor(PictureFormat format) {
    switch (format) {
        case PictureFormat::Png:
            return ".png";
        case PictureFormat::Tiff:
            return ".tif";
        case PictureFormat::Webp:
            return ".webp";
        case PictureFormat::Jpeg:
            break;
    }
    return ".jpg";
}

int runBatch(const std::vector<std::string>& arguments) {
    const Command& self = *CommandRegistry::find("batch");
    std::set<std::string> valued = kPhotoOutputValued;
    valued.insert({"-o", "--analysis-resolution"});
    std::set<std::string> flags = kPhotoOutputFlags;
    flags.insert("--json");
    const auto split = splitArguments(arguments, valued, flags);
    // With a wrong number of sources split.error is empty, and usageError prints the usage line
    // alone.
    if (!split.error.empty() || split.positional.size() != 1) {
        return usageError(self, split.error);
    }
    const auto folder = split.value("-o");
    if (!folder || folder->empty()) {
        return usageError(self, "-o FOLDER is needed");
    }
    // The kind comes from --format (JPEG when not given); each photo's name then ends in it.
    const auto named = split.value("--format");
    const auto format = named ? pictureFormatNamed(*named) : PictureFormat::Jpeg;
    // format can be empty only when --format was given, so reading *named in the message is valid.
    if (!format) {
        return usageError(self,
                          "--format takes " + std::string(kFormatWords) + ", not '" + *named + "'");
    }
    const std::string& source = split.positional[0];
    std::string error;
    const std::vector<BatchSet> sets =
        std::filesystem::is_directory(source) ? setsInFolder(source) : setsInFile(source, error);
    if (!error.empty()) {
        return fail(kExitUnreadableInput, error);
    }
    if (sets.empty()) {
        return fail(kExitUnreadableInput, source + " holds no set");
    }
    std::error_code made;
    // Done only once the sets are known, so a wrong source leaves no new folder behind. A folder
    // that already exists is no error.
    std::filesystem::create_directories(*folder, made);
    if (made) {
        return fail(kExitOutputFailed, "can't make " + *folder + ": " + made.message());
    }
    // Options passed on to every set's compose.
    std::vector<std::string> passed;
    for (const auto& [name, value] : split.options) {
        if (name != "-o") {
            passed.push_back(name);
            // A flag is stored with an empty value, and passing that on would hand compose a stray
            // empty word. --json goes along too, so each compose prints its own object.
            if (valued.count(name)) {
                passed.push_back(value);
            }
        }
    }
    const Command& compose = *CommandRegistry::find("compose");
    const bool json = split.has("--json");
    nlohmann::json failures = nlohmann::json::array();
    int composed = 0;
    for (const BatchSet& set : sets) {
        // A set called beach with --format png becomes beach.png in FOLDER; a name given on the
        // set's line is used with the ending it has.
        std::string output = set.output.empty() ? set.name + endingFor(*format) : set.output;
        if (!std::filesystem::path(output).is_absolute()) {
            output = (std::filesystem::path(*folder) / output).string();
        }
        std::vector<std::string> words = set.words;
        words.insert(words.end(), {"-o", output});
        // The shared options come after the set's own words, so where both give an option that is
        // read through SplitArguments::value, the batch's value wins.
        words.insert(words.end(), passed.begin(), passed.end());
        const int code = compose.run(words);
        if (code == kExitOk) {
            ++composed;
        } else {
            failures.push_back({{"set", set.name}, {"exit_code", code}});
            if (!json) {
                std::fprintf(stderr, "nembrix: set %s failed (exit code %d); going on\n",
                             set.name.c_str(), code);
            }
        }
        // Sets not yet begun are in neither count: of five sets, stopping during the third can
        // give 2 composed and 1 failed.
        if (interrupted()) {
            break;
        }
        startNextJob();
    }
    // Read once, so the printed sum and the exit code can't disagree if a signal arrives in
    // between.
    const bool stopped = interrupted();
    if (json) {
        std::printf("%s\n", nlohmann::json{{"sets", sets.size()},
                                           {"composed", composed},
                                           {"failed", failures},
                                           {"stopped", stopped}}
                                .dump()
                                .c_str());
    } else {
        std::printf("batch: %zu sets, %d composed, %zu failed%s\n", sets.size(), composed,
                    failures.size(), stopped ? ", stopped" : "");
    }
    // Being stopped outranks failed sets, so the exit code is 5 even when some had failed before.
    if (stopped) {
        return kExitProcessingFailed;
    }
    return failures.empty() ? kExitOk : kExitFailure;
}

}  // namespace

}  // namespace nembrix::cli
