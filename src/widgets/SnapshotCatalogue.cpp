/*
 * Keeps named snapshot writers in a list and runs one by name through a linear scan in insertion
 * order, so of two entries with the same name the later one is never reached.
 */
#include "widgets/SnapshotCatalogue.h"

#include <algorithm>

#include "common/Clock.h"
#include "common/Log.h"

namespace nembrix {

void SnapshotCatalogue::add(std::string name, Writer writer) {
    entries_.push_back({std::move(name), std::move(writer)});
}

std::vector<std::string> SnapshotCatalogue::names() const {
    std::vector<std::string> result;
    for (const auto& entry : entries_)
        result.push_back(entry.name);
    return result;
}

bool SnapshotCatalogue::contains(const std::string& name) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& entry) { return entry.name == name; });
}

bool SnapshotCatalogue::write(const std::string& name, const std::string& path) const {
    for (const auto& entry : entries_) {
        if (entry.name != name)
            continue;
        // The status bar's clock reads the same whenever the state is drawn.
        fixTimeOfDay(kSnapshotTimeOfDay);
        // The result is held in a variable so that the fixed time can be lifted between the
        // writer's run and the return.
        const bool written = entry.writer(path);
        fixTimeOfDay(std::nullopt);
        return written;
    }
    ESLog("Unknown snapshot: %s", name.c_str());
    return false;
}

}  // namespace nembrix
