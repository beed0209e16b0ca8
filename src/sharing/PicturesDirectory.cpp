/*
 * Finds the user's pictures folder by reading the XDG user-dirs file and falling back to a fixed
 * name under the home directory. userPicturesDirectory locates and reads the file, and
 * picturesDirectoryFromUserDirs parses its text without touching the file system.
 */
#include "sharing/PicturesDirectory.h"

#include <cstdlib>
#include <sstream>

#include "common/AtomicFile.h"
#include "common/Paths.h"

namespace nembrix {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::optional<std::string> picturesDirectoryFromUserDirs(const std::string& text,
                                                         const std::string& home) {
    std::istringstream lines(text);
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=\"";
    std::optional<std::string> found;
    while (std::getline(lines, line)) {
        // The extra character is the closing quote; without the size check the opening quote could
        // pass for it.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') {
            continue;
        }
        const std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME/", 0) == 0 && value.size() > 6) {
            // Dropping five characters keeps the slash: "$HOME/Pics" with home "/home/a" gives
            // "/home/a/Pics".
            found = home + value.substr(5);
        } else if (!value.empty() && value.front() == '/') {
            found = value;
        }
    }
    // With several usable lines the last one wins.
    return found;
}

std::string userPicturesDirectory() {
    const std::string home = environment("HOME");
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty()) {
        config = joinPath(home, ".config");
    }
    if (const auto bytes = readFileBytes(joinPath(config, "user-dirs.dirs"), 1 << 20)) {
        if (auto dir =
                picturesDirectoryFromUserDirs(std::string(bytes->begin(), bytes->end()), home)) {
            return *dir;
        }
    }
    return joinPath(home, "Pictures");
}

}  // namespace nembrix
