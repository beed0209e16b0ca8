#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/Clock.h"

namespace nembrix {

// Named screen states that the application can draw headless into a PNG, for a person to look at
// (`nembrix-app --snapshot NAME OUT.png`). Each screen folder offers a function that adds its own
// entries; the application's entry point calls them all, so no library depends on the screens of
// another.
// The time of day every snapshot's status bar shows.
inline constexpr TimeOfDay kSnapshotTimeOfDay{10, 8};

class SnapshotCatalogue {
  public:
    // Draws the state into `path`, the clock fixed at kSnapshotTimeOfDay; false (with a log
    // line) when it could not be made or written. Called with the main run loop on the virtual
    // clock.
    using Writer = std::function<bool(const std::string& path)>;

    void add(std::string name, Writer writer);
    // Names in the order they were added.
    std::vector<std::string> names() const;
    bool contains(const std::string& name) const;
    // False with a log line for an unknown name.
    bool write(const std::string& name, const std::string& path) const;

  private:
    struct Entry {
        std::string name;
        Writer writer;
    };
    std::vector<Entry> entries_;
};

}  // namespace nembrix
