/*
 * Runs the gallery command: picks a subcommand from a table, opens the store of image sets for it
 * and returns its exit code. runGallery matches the first word against kSubcommands and passes the
 * rest to runWithStore, which checks the documents directory, takes the lock for rows that change
 * the store and calls the row's function. The same table yields the usage line and the help for a
 * single subcommand, which is cut out of the registered help text. Listing, deleting and remaking
 * thumbnails are done here; the other rows point to functions defined elsewhere.
 */
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/GalleryImageSetCommands.h"
#include "common/Paths.h"
#include "imageio/JpegCodec.h"
#include "imagesets/DocumentsLock.h"
#include "imagesets/ESImageDatabase.h"
#include "imagesets/Thumbnails.h"

namespace nembrix::cli {

namespace {

// `nembrix gallery SUBCOMMAND ...`: the stored sets. Each subcommand is one row of the table
// below; a new one (add, open, export) is a new row and a new function, nothing else changes.
struct GallerySubcommand {
    // Compared whole with the first argument, so a shortened word such as "del" is refused.
    const char* name;
    const char* usage;  // after "nembrix gallery "
    // Gets the words after the subcommand's name; its exit code goes up unchanged through
    // runWithStore and runGallery.
    int (*run)(ESImageDatabase& store, const std::vector<std::string>& arguments);
    bool changesStore;  // runs under the documents directory's lock
};

// Declared ahead of the table because it takes their addresses, while their bodies look up their
// own row in it for the usage text.
int runList(ESImageDatabase& store, const std::vector<std::string>& arguments);
int runDelete(ESImageDatabase& store, const std::vector<std::string>& arguments);
int runThumbnails(ESImageDatabase& store, const std::vector<std::string>& arguments);

// Being constexpr, the table is complete before any dynamic initialization, which galleryUsage
// relies on when the registration below calls it. Row order is also the order in the usage line,
// and names must stay unique because the lookups stop at the first match.
constexpr GallerySubcommand kSubcommands[] = {
    {"list", "list [--json]", &runList, false},
    {"delete", "delete INDEX...", &runDelete, true},
    {"thumbnails", "thumbnails INDEX", &runThumbnails, true},
    {"add", kGalleryAddUsage, &runGalleryAdd, true},
    {"open", kGalleryOpenUsage, &runGalleryOpen, true},
    {"export", kGalleryExportUsage, &runGalleryExport, false},
    {"check", kGalleryCheckUsage, &runGalleryCheck, false},
};

// Declared here because the registration needs its address before the definition.
int runGallery(const std::vector<std::string>& arguments);

// "gallery list | delete INDEX... | ...", from the table.
const char* galleryUsage() {
    // Built on the first call and kept for the rest of the program, so the pointer handed to the
    // registration stays valid. A plain local string would leave it dangling.
    static const std::string usage = [] {
        std::string text = "gallery";
        for (const auto& subcommand : kSubcommands) {
            // The address comparison finds the first row, which gets a space in front while later
            // rows get a bar: "gallery list [--json] | delete INDEX... | thumbnails INDEX | ...".
            text += (&subcommand == kSubcommands ? " " : " | ") + std::string(subcommand.usage);
        }
        return text;
    }();
    return usage.c_str();
}

std::string galleryVerbHelp(const std::string& verb);

// The layout of this help text is also input for helpSection. A subcommand's line must start with
// exactly two spaces and its name, its further lines must be indented deeper, and a blank or
// unindented line ends the section. Text that breaks this pattern goes missing from the help of
// the single subcommand.
const CommandRegistration registration{
    {"gallery", galleryUsage(), &runGallery,
     "The stored sets in the documents folder (see --home).\n"
     "\n"
     "INDEX is a set's position in 'gallery list', 0 the oldest; deleting a set moves the later\n"
     "ones down by one.\n"
     "\n"
     "  list              one line per set: index, key, base name, the kinds of file it has;\n"
     "                    --json: one JSON object per set and line, with its files' paths and\n"
     "                    sizes\n"
     "  add P1 P2 [P3 .. P5] [--background BACK | BACK]\n"
     "                    makes and stores a new set, as the camera screen does; prints its\n"
     "                    index. More than two pictures need --background; with two, BACK may\n"
     "                    follow them as a third word\n"
     "      --option 1|2          two pictures without a background: which placement (default 1)\n"
     "      --effect EFFECT[:V]   an effect (code, stored or display name) at V, else its default\n"
     "  open INDEX        reprocesses a stored set (of any number of pictures) from its files\n"
     "                    and saves it again\n"
     "      --effect EFFECT[:V]   a new effect; --no-effect removes it\n"
     "      --mask MASK.png       a new blend mask of the set's full size (for more than two\n"
     "                            pictures: the mask of picture 2, the others stay)\n"
     "      --recalculate         recomputes the blend masks from the analysis\n"
     "  delete INDEX...   deletes sets with all their files\n"
     "  thumbnails INDEX  remakes a set's two thumbnails\n"
     "  export INDEX OUT.jpg  writes a set's photo turned upright, at quality 95, with the\n"
     "                    metadata of the set's first picture; --strip leaves it out\n"
     "  check             tells whether every set is whole (its files of one set, as many as\n"
     "                    its pictures need, its photo rendered again from them) and lists\n"
     "                    files left over; --files-only skips the rendering; --repair removes\n"
     "                    the left-over files (those of sets whose save or deletion was cut\n"
     "                    short) when the library vouches that they belong to no set, and the\n"
     "                    pictures of new sets whose program ended before saving them. It\n"
     "                    waits for changes under way, and they wait for it\n"
     "                    --json: one JSON object per set and finding, and one for the sum\n"
     "\n"
     "Commands that change the folder (add, open, delete, thumbnails) take turns: one waits for\n"
     "another, saying so, for up to $NEMBRIX_LOCK_TIMEOUT seconds (default 120), then gives up.\n"
     "A failed save stores nothing.\n",
     &galleryVerbHelp}};

// The lines of the gallery's help that start with "  VERB " and those indented under them.
std::string helpSection(const std::string& help, const std::string& verb) {
    std::string section;
    bool inside = false;
    // Start of the next line to examine; the loop ends once it reaches the end of the text.
    size_t start = 0;
    while (start < help.size()) {
        const size_t end = help.find('\n', start);
        // Without a closing newline, npos is passed as the length and substr takes the rest of the
        // text.
        const std::string line = help.substr(start, end == std::string::npos ? end : end - start);
        start = end == std::string::npos ? help.size() : end + 1;
        // Exactly two leading spaces mark a subcommand's line. "  add P1 P2" qualifies, while "
        // --option 1|2" has a third space and counts as a continuation.
        const bool topLevel = line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ';
        if (topLevel) {
            // The space after the verb keeps it from matching a longer word that begins the same
            // way; the second test accepts a line holding just the verb. Any other subcommand's
            // line sets this to false and so ends the section before it.
            inside = line.compare(2, verb.size() + 1, verb + " ") == 0 || line.substr(2) == verb;
        } else if (line.empty() || line.compare(0, 2, "  ") != 0) {
            // Deeper indented lines reach neither branch and leave the state as it is, which is
            // how option lines stay with their subcommand.
            inside = false;
        }
        if (inside) {
            section += line + "\n";
        }
    }
    return section;
}

// Combines the usage from the table with the section of the registered help. An unknown verb gives
// an empty string.
std::string galleryVerbHelp(const std::string& verb) {
    for (const auto& subcommand : kSubcommands) {
        if (verb == subcommand.name) {
            return "usage: nembrix gallery " + std::string(subcommand.usage) + "\n\n" +
                   helpSection(CommandRegistry::find("gallery")->help, verb);
        }
    }
    return {};
}

// Returns the usage exit code so that callers can report and return in one statement. With an
// empty message just the usage line is printed, as when an index is missing but the words
// themselves parsed.
int gallerySubcommandUsage(const GallerySubcommand& subcommand, const std::string& message = {}) {
    if (!message.empty()) {
        std::fprintf(stderr, "nembrix: %s\n", message.c_str());
    }
    std::fprintf(stderr, "usage: nembrix gallery %s\n", subcommand.usage);
    return kExitUsage;
}

// Opens the store (under the lock when the subcommand changes it) and runs the subcommand; a
// store that cannot be read is an error, never an empty gallery.
int runWithStore(const GallerySubcommand& subcommand, const std::vector<std::string>& arguments) {
    // Checked before the lock and the store are touched; an empty text means that there is no
    // problem.
    if (const std::string problem = documentsDirectoryProblem(subcommand.changesStore);
        !problem.empty()) {
        return fail(kExitFailure, problem);
    }
    const std::string directory = documentsDirectory();
    std::unique_ptr<DocumentsLock> lock;
    if (subcommand.changesStore) {
        // The pointer lives until this function returns, so the lock covers the whole run of the
        // subcommand. It stays null for subcommands that don't change the store. The callback
        // tells the user why the program seems to stand still.
        lock = std::make_unique<DocumentsLock>(directory, storeWaitLimit(), [&directory] {
            std::fprintf(stderr, "nembrix: waiting for another nembrix to finish with %s\n",
                         directory.c_str());
        });
        if (!lock->held()) {
            return fail(kExitFailure, lock->error());
        }
    }
    // Asked for after the lock is held, so that a changing subcommand doesn't start from a store
    // that another process is still writing.
    ESImageDatabase& store = ESImageDatabase::instance();
    if (store.loadFailed()) {
        return fail(kExitFailure,
                    "can't read the store " + store.databasePath() + ": " + store.lastError());
    }
    return subcommand.run(store, arguments);
}

// Without a subcommand the general usage is shown; an unknown one is named in the message as well.
int runGallery(const std::vector<std::string>& arguments) {
    const Command& self = *CommandRegistry::find("gallery");
    if (arguments.empty()) {
        return usageError(self);
    }
    for (const auto& subcommand : kSubcommands) {
        if (arguments[0] == subcommand.name) {
            // Drops the subcommand's name, so "delete 3 5" passes on {"3", "5"}.
            return runWithStore(subcommand, {arguments.begin() + 1, arguments.end()});
        }
    }
    return usageError(self, "unknown gallery command '" + arguments[0] + "'");
}

// The name must be one in the table, because the search result is dereferenced without a test for
// the end. Wrapping it in std::string compares the characters and not the pointers.
const GallerySubcommand& subcommandNamed(const char* name) {
    return *std::find_if(std::begin(kSubcommands), std::end(kSubcommands),
                         [&](const GallerySubcommand& s) { return std::string(s.name) == name; });
}

// Tests the disk for every file kind in turn: a set with files 1, 2 and 8 gives "1,2,8". A set
// without files gives "-", so the last column of the list is never blank.
std::string existingFileKinds(const ESImageDatabaseItem& item) {
    std::string kinds;
    for (int kind = kFirstFileKind; kind <= kLastFileKind; ++kind) {
        if (fileExists(*item.fileNameFor(kind))) {
            if (!kinds.empty()) {
                kinds += ',';
            }
            kinds += std::to_string(kind);
        }
    }
    return kinds.empty() ? "-" : kinds;
}

// Two header lines starting with "#", then one line per set: index, key, base name, the kinds of
// its files that exist (tab-separated).
// One set as a JSON object: index, key, base name and every file it has, with its kind, path and
// size.
std::string setJson(int index, const ESImageDatabaseItem& item) {
    nlohmann::json files = nlohmann::json::array();
    for (int kind = kFirstFileKind; kind <= kLastFileKind; ++kind) {
        const std::string path = *item.fileNameFor(kind);
        std::error_code error;
        // The overload with an error code doesn't throw, so a missing file is simply left out of
        // the array.
        const auto size = std::filesystem::file_size(path, error);
        if (!error) {
            files.push_back({{"kind", kind}, {"path", path}, {"bytes", size}});
        }
    }
    // dump() without an indent writes everything on one line, which the format of one object per
    // line depends on.
    return nlohmann::json{
        {"index", index}, {"key", item.key()}, {"base_name", item.baseName()}, {"files", files}}
        .dump();
}

// Accepts no argument or a single "--json"; anything else is a usage error.
int runList(ESImageDatabase& store, const std::vector<std::string>& arguments) {
    const bool json = arguments.size() == 1 && arguments[0] == "--json";
    if (!arguments.empty() && !json) {
        return gallerySubcommandUsage(subcommandNamed("list"));
    }
    // The JSON form leaves out the "#" header lines, so each line of output can be parsed by
    // itself.
    if (json) {
        const int count = store.getNumImages();
        for (int index = 0; index < count; ++index) {
            std::printf("%s\n", setJson(index, *store.getImageAt(index)).c_str());
        }
        return kExitOk;
    }
    std::printf(
        "# index\tkey\tbase name\tfiles present\n"
        "# files: 1 first picture, 2 second picture, 3 background, 4 mask 1, 5 mask 2, 6 blend "
        "mask, 7 homographies, 8 photo, 9 portrait thumbnail, 10 landscape thumbnail, 11 effect\n");
    const int count = store.getNumImages();
    for (int index = 0; index < count; ++index) {
        const auto item = store.getImageAt(index);
        std::printf("%d\t%d\t%s\t%s\n", index, item->key(), item->baseName().c_str(),
                    existingFileKinds(*item).c_str());
    }
    return kExitOk;
}

int runDelete(ESImageDatabase& store, const std::vector<std::string>& words) {
    const GallerySubcommand& self = subcommandNamed("delete");
    const auto split = splitArguments(words, {});
    // A call without any index is refused too; the error text is then empty and just the usage
    // appears.
    if (!split.error.empty() || split.positional.empty()) {
        return gallerySubcommandUsage(self, split.error);
    }
    const auto& arguments = split.positional;
    const int count = store.getNumImages();
    // Every index is checked before anything is deleted; the highest goes first so that the
    // others still name the same sets.
    std::set<int, std::greater<>> indices;
    for (const auto& argument : arguments) {
        const auto index = parseIndex(argument);
        if (!index) {
            return gallerySubcommandUsage(self, "not a set index: '" + argument + "'");
        }
        // Valid indices end at count - 1: with three sets stored, 3 is refused, and an empty store
        // refuses all of them.
        if (*index >= count) {
            return fail(kExitFailure, "no stored set at index " + argument + " (" +
                                          std::to_string(count) + " stored)");
        }
        // The set drops repeated indices. Otherwise "delete 3 3" would also remove the set that
        // moved down from 4 to 3.
        indices.insert(*index);
    }
    for (const int index : indices) {
        const auto item = store.getImageAt(index);
        // The item is fetched before the removal because its key and base name are printed
        // afterwards. A failure ends the loop, but sets already deleted stay deleted and have been
        // reported.
        if (!item || !store.removeImageAt(index)) {
            return fail(kExitFailure, "could not delete the set at index " + std::to_string(index));
        }
        std::printf("deleted %d\t%d\t%s\n", index, item->key(), item->baseName().c_str());
    }
    return kExitOk;
}

// Reads the stored photo once and derives both thumbnails from it.
int runThumbnails(ESImageDatabase& store, const std::vector<std::string>& words) {
    const GallerySubcommand& self = subcommandNamed("thumbnails");
    const auto split = splitArguments(words, {});
    if (!split.error.empty() || split.positional.size() != 1) {
        return gallerySubcommandUsage(self, split.error);
    }
    const auto& arguments = split.positional;
    const auto index = parseIndex(arguments[0]);
    if (!index) {
        return gallerySubcommandUsage(self, "not a set index: '" + arguments[0] + "'");
    }
    const auto item = store.getImageAt(*index);
    // An index past the end shows up here as a missing item, so there is no separate comparison
    // with the count.
    if (!item) {
        return fail(kExitFailure, "no stored set at index " + arguments[0]);
    }
    const std::string finalPath = *item->fileNameFor(kFinalPictureFile);
    const auto finalPicture = readJpegFile(finalPath);
    if (!finalPicture) {
        return fail(kExitUnreadableInput, "can't read " + finalPath);
    }
    // Portrait comes first, then landscape. If the second write fails, the new portrait thumbnail
    // is already in place.
    for (const bool landscape : {false, true}) {
        const std::string path =
            *item->fileNameFor(landscape ? kLandscapeThumbnailFile : kPortraitThumbnailFile);
        const Picture thumbnail = makeThumbnail(*finalPicture, landscape);
        if (!writeJpegFile(path, thumbnail)) {
            return fail(kExitOutputFailed, "can't write " + path);
        }
        std::printf("%s: %dx%d pixels\n", path.c_str(), thumbnail.pixelWidth(),
                    thumbnail.pixelHeight());
    }
    return kExitOk;
}

}  // namespace

}  // namespace nembrix::cli
