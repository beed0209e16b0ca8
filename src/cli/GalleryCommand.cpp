#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/GalleryImageSetCommands.h"
#include "common/Paths.h"
#include "imagesets/Thumbnails.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ESImageDatabase.h"

namespace nembrix::cli {

namespace {

// `nembrix gallery SUBCOMMAND ...`: the stored sets. Each subcommand is one row of the table
// below; a new one (add, open, export) is a new row and a new function, nothing else changes.
struct GallerySubcommand {
    const char* name;
    const char* usage;  // after "nembrix gallery "
    int (*run)(ESImageDatabase& store, const std::vector<std::string>& arguments);
};

int runList(ESImageDatabase& store, const std::vector<std::string>& arguments);
int runDelete(ESImageDatabase& store, const std::vector<std::string>& arguments);
int runThumbnails(ESImageDatabase& store, const std::vector<std::string>& arguments);

constexpr GallerySubcommand kSubcommands[] = {
    {"list", "list", &runList},
    {"delete", "delete INDEX...", &runDelete},
    {"thumbnails", "thumbnails INDEX", &runThumbnails},
    {"add", kGalleryAddUsage, &runGalleryAdd},
    {"open", kGalleryOpenUsage, &runGalleryOpen},
    {"export", kGalleryExportUsage, &runGalleryExport},
};

int runGallery(const std::vector<std::string>& arguments);

// "gallery list | delete INDEX... | ...", from the table.
const char* galleryUsage() {
    static const std::string usage = [] {
        std::string text = "gallery";
        for (const auto& subcommand : kSubcommands) {
            text += (&subcommand == kSubcommands ? " " : " | ") + std::string(subcommand.usage);
        }
        return text;
    }();
    return usage.c_str();
}

const CommandRegistration registration{{"gallery", galleryUsage(), &runGallery}};

int gallerySubcommandUsage(const GallerySubcommand& subcommand, const std::string& message = {}) {
    if (!message.empty()) {
        std::fprintf(stderr, "nembrix: %s\n", message.c_str());
    }
    std::fprintf(stderr, "usage: nembrix gallery %s\n", subcommand.usage);
    return kExitUsage;
}

int runGallery(const std::vector<std::string>& arguments) {
    const Command& self = *CommandRegistry::find("gallery");
    if (arguments.empty()) {
        return usageError(self);
    }
    for (const auto& subcommand : kSubcommands) {
        if (arguments[0] == subcommand.name) {
            ESImageDatabase& store = ESImageDatabase::instance();
            return subcommand.run(store, {arguments.begin() + 1, arguments.end()});
        }
    }
    return usageError(self, "unknown gallery command '" + arguments[0] + "'");
}

const GallerySubcommand& subcommandNamed(const char* name) {
    return *std::find_if(std::begin(kSubcommands), std::end(kSubcommands),
                         [&](const GallerySubcommand& s) { return std::string(s.name) == name; });
}

// A set index as typed: decimal digits only, below `count`.
std::optional<int> parseIndex(const std::string& text) {
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stoi(text);
}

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

// One line per set: index, key, base name, the kinds of its files that exist (tab-separated).
int runList(ESImageDatabase& store, const std::vector<std::string>& arguments) {
    if (!arguments.empty()) {
        return gallerySubcommandUsage(subcommandNamed("list"));
    }
    const int count = store.getNumImages();
    for (int index = 0; index < count; ++index) {
        const auto item = store.getImageAt(index);
        std::printf("%d\t%d\t%s\t%s\n", index, item->key(), item->baseName().c_str(),
                    existingFileKinds(*item).c_str());
    }
    return kExitOk;
}

int runDelete(ESImageDatabase& store, const std::vector<std::string>& arguments) {
    const GallerySubcommand& self = subcommandNamed("delete");
    if (arguments.empty()) {
        return gallerySubcommandUsage(self);
    }
    const int count = store.getNumImages();
    // Every index is checked before anything is deleted; the highest goes first so that the
    // others still name the same sets.
    std::set<int, std::greater<>> indices;
    for (const auto& argument : arguments) {
        const auto index = parseIndex(argument);
        if (!index) {
            return gallerySubcommandUsage(self, "not a set index: '" + argument + "'");
        }
        if (*index >= count) {
            return fail(kExitFailure, "no stored set at index " + argument + " (" +
                                          std::to_string(count) + " stored)");
        }
        indices.insert(*index);
    }
    for (const int index : indices) {
        const auto item = store.getImageAt(index);
        if (!item || !store.removeImageAt(index)) {
            return fail(kExitFailure, "could not delete the set at index " + std::to_string(index));
        }
        std::printf("deleted %d\t%d\t%s\n", index, item->key(), item->baseName().c_str());
    }
    return kExitOk;
}

int runThumbnails(ESImageDatabase& store, const std::vector<std::string>& arguments) {
    const GallerySubcommand& self = subcommandNamed("thumbnails");
    if (arguments.size() != 1) {
        return gallerySubcommandUsage(self);
    }
    const auto index = parseIndex(arguments[0]);
    if (!index) {
        return gallerySubcommandUsage(self, "not a set index: '" + arguments[0] + "'");
    }
    const auto item = store.getImageAt(*index);
    if (!item) {
        return fail(kExitFailure, "no stored set at index " + arguments[0]);
    }
    const std::string finalPath = *item->fileNameFor(kFinalPictureFile);
    const auto finalPicture = readJpegFile(finalPath);
    if (!finalPicture) {
        return fail(kExitUnreadableInput, "can't read " + finalPath);
    }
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
