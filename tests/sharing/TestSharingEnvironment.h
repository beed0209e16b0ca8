#pragma once

#include <ctime>

#include "sharing/SharingKit.h"
#include "test_support/TempDir.h"

namespace nembrix {

// The sharing kit's folders inside `dir` (documents, Pictures, config), a fixed clock
// (2027-01-15 08:00:00 UTC) and a launcher that finds no program.
inline SharingEnvironment testSharingEnvironment(const TempDir& dir) {
    SharingEnvironment env;
    env.documentsDirectory = dir.path("documents");
    env.picturesDirectory = dir.path("Pictures");
    env.sessionDirectory = dir.path("config");
    env.now = [] { return std::time_t{1'800'000'000}; };
    env.launch = [](const std::vector<std::string>&) { return false; };
    return env;
}

}  // namespace nembrix
