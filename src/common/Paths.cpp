/*
 * Works out where documents, settings and the log live, from an override, the program's own
 * variables, the XDG ones and HOME, in that order where they apply. An empty string means there is
 * no place, and callers must check for it. The environment is read again on each call; the
 * override is the one piece of stored state, guarded by a mutex.
 */
#include "common/Paths.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace nembrix {

namespace {

std::mutex& overrideMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& documentsOverride() {
    static std::string value;
    return value;
}

// A variable set to nothing counts the same as one that is not set.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

std::string xdgSubdirectory(const char* xdgVariable, const char* fallback) {
    // Relative XDG paths are invalid and ignored; without a home there is no place at all (never a
    // shared folder such as /tmp, where another user could have prepared it).
    const std::string xdg = environment(xdgVariable);
    if (!xdg.empty() && xdg.front() == '/') {
        return joinPath(xdg, "nembrix");
    }
    const std::string home = environment("HOME");
    if (home.empty() || home.front() != '/') {
        return {};
    }
    // With HOME=/root and the fallback ".config" this gives "/root/.config/nembrix".
    return joinPath(joinPath(home, fallback), "nembrix");
}

std::string joinPath(const std::string& directory, const std::string& name) {
    // An empty directory yields a bare relative name, so test for "no place" before joining.
    if (directory.empty()) {
        return name;
    }
    if (directory.back() == '/') {
        return directory + name;
    }
    return directory + "/" + name;
}

bool makeDirectories(const std::string& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    // The folder itself is asked, because create_directories also returns false when it already
    // existed.
    return std::filesystem::is_directory(directory, error);
}

bool fileExists(const std::string& path) {
    std::error_code error;
    // A path that can't be examined, for instance for lack of permission, counts as missing.
    return std::filesystem::exists(path, error);
}

void setDocumentsDirectoryOverride(const std::string& directory) {
    std::lock_guard lock(overrideMutex());
    documentsOverride() = directory;
}

namespace {

// Picks the folder without creating it, so that documentsDirectory and documentsDirectoryProblem
// agree on the place. The override and NEMBRIX_HOME are taken as they stand, with no "nembrix"
// added.
std::string chosenDocumentsDirectory() {
    std::string directory;
    {
        std::lock_guard lock(overrideMutex());
        directory = documentsOverride();
    }
    if (directory.empty()) {
        directory = environment("NEMBRIX_HOME");
    }
    if (directory.empty()) {
        directory = xdgSubdirectory("XDG_DATA_HOME", ".local/share");
    }
    return directory;
}

}  // namespace

std::string documentsDirectory() {
    const std::string directory = chosenDocumentsDirectory();
    if (!directory.empty()) {
        // The result is not looked at: the path is returned even if the folder could not be made,
        // and documentsDirectoryProblem tells why.
        makeDirectories(directory);
    }
    return directory;
}

std::string documentsDirectoryProblem(bool forWriting) {
    const std::string directory = chosenDocumentsDirectory();
    if (directory.empty()) {
        return "there is no place for the documents folder: HOME is not set (nor XDG_DATA_HOME "
               "to an absolute path); choose one with --home DIR or NEMBRIX_HOME";
    }
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    // An error counts here when nothing exists at the path; a plain file in its place gets the
    // clearer message below.
    if (error && !std::filesystem::exists(directory)) {
        return "can't make the documents folder " + directory + ": " + error.message();
    }
    if (!std::filesystem::is_directory(directory)) {
        return "the documents folder " + directory + " is not a folder";
    }
    // Creating a file in a folder takes both write and search permission.
    if (forWriting && ::access(directory.c_str(), W_OK | X_OK) != 0) {
        return "the documents folder " + directory + " can't be written (" +
               std::generic_category().message(errno) + ")";
    }
    return {};
}

std::string configDirectory() {
    const std::string direct = environment("NEMBRIX_CONFIG_HOME");
    // Used as given, even when relative, unlike the XDG variables.
    if (!direct.empty()) {
        return direct;
    }
    return xdgSubdirectory("XDG_CONFIG_HOME", ".config");
}

std::string stateDirectory() {
    return xdgSubdirectory("XDG_STATE_HOME", ".local/state");
}

}  // namespace nembrix
