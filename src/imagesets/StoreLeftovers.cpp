#include "imagesets/StoreLeftovers.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

#include "common/Log.h"
#include "common/Paths.h"
#include "imagesets/ESImageDatabase.h"

namespace nembrix {

StoreLeftovers findStoreLeftovers(ESImageDatabase& store) {
    StoreLeftovers leftovers;
    std::set<std::string> bases;
    const int count = store.getNumImages();
    for (int index = 0; index < count; ++index) {
        bases.insert(store.getImageAt(index)->baseName());
    }
    static const std::regex setFile("(image([0-9]+)_)(.*)");
    long long highest = -1;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(store.documentsDirectory(), error), end;
         !error && entry != end; entry.increment(error)) {
        std::error_code typeError;
        if (!entry->is_regular_file(typeError)) {
            continue;
        }
        const std::string name = entry->path().filename().string();
        std::smatch match;
        const bool ofSet = std::regex_match(name, match, setFile);
        const bool halfWritten = name.find(".tmp-") != std::string::npos;
        if (halfWritten || (ofSet && !bases.count(match[1]))) {
            leftovers.names.push_back(name);
            if (ofSet) {
                highest = std::max(highest, std::stoll(match[2].str().substr(0, 18)));
            }
        }
    }
    std::sort(leftovers.names.begin(), leftovers.names.end());
    if (store.loadFailed()) {
        leftovers.removable = false;
        leftovers.whyKept = "the photo library can't be read";
    } else if (highest >= 0) {
        const auto counter = store.lastHandedOutNumber();
        if (!counter || *counter < highest) {
            leftovers.removable = false;
            leftovers.whyKept =
                "the photo library was emptied or replaced: the files may be all "
                "that is left of its photos";
        }
    }
    return leftovers;
}

namespace {

// A file written after the list was read may belong to a set inserted after it (by a program
// that does not take the lock): the list cannot vouch for it, so it waits for a later repair.
bool writtenSince(const std::string& path, std::filesystem::file_time_type moment) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    return error || written >= moment;
}

}  // namespace

std::vector<std::string> removeStoreLeftovers(ESImageDatabase& store) {
    // The list in memory may predate the caller's lock: a set saved while the caller waited for it
    // would look left over. The list is read again now that no change is under way.
    const auto listedAt = std::filesystem::file_time_type::clock::now();
    store.invalidate();
    const StoreLeftovers leftovers = findStoreLeftovers(store);
    if (!leftovers.removable) {
        if (!leftovers.names.empty()) {
            ESLog("Keeping %zu left-over files: %s", leftovers.names.size(),
                  leftovers.whyKept.c_str());
        }
        return {};
    }
    std::vector<std::string> removed;
    for (const auto& name : leftovers.names) {
        const std::string path = joinPath(store.documentsDirectory(), name);
        if (writtenSince(path, listedAt)) {
            ESLog("Keeping %s: written after the photo list was read", name.c_str());
            continue;
        }
        if (ESImageDatabase::removeFileAtPath(path)) {
            removed.push_back(name);
        }
    }
    return removed;
}

}  // namespace nembrix
