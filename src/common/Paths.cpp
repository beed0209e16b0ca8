#include "common/Paths.h"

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

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string homeSubdirectory(const char* xdgVariable, const char* fallback) {
    const std::string xdg = environment(xdgVariable);
    if (!xdg.empty()) {
        return joinPath(xdg, "nembrix");
    }
    std::string home = environment("HOME");
    if (home.empty()) {
        home = "/tmp";
    }
    return joinPath(joinPath(home, fallback), "nembrix");
}

}  // namespace

std::string joinPath(const std::string& directory, const std::string& name) {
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
    return std::filesystem::is_directory(directory, error);
}

bool fileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

void setDocumentsDirectoryOverride(const std::string& directory) {
    std::lock_guard lock(overrideMutex());
    documentsOverride() = directory;
}

std::string documentsDirectory() {
    std::string directory;
    {
        std::lock_guard lock(overrideMutex());
        directory = documentsOverride();
    }
    if (directory.empty()) {
        directory = environment("NEMBRIX_HOME");
    }
    if (directory.empty()) {
        directory = homeSubdirectory("XDG_DATA_HOME", ".local/share");
    }
    makeDirectories(directory);
    return directory;
}

std::string configDirectory() {
    const std::string direct = environment("NEMBRIX_CONFIG_HOME");
    if (!direct.empty()) {
        return direct;
    }
    return homeSubdirectory("XDG_CONFIG_HOME", ".config");
}

std::string stateDirectory() {
    return homeSubdirectory("XDG_STATE_HOME", ".local/state");
}

std::string resourceDirectory() {
    const std::string fromEnvironment = environment("NEMBRIX_RESOURCES");
    if (!fromEnvironment.empty()) {
        return fromEnvironment;
    }
#ifdef NEMBRIX_RESOURCE_DIR
    return NEMBRIX_RESOURCE_DIR;
#else
    return "resources";
#endif
}

std::string resourcePath(const std::string& name) {
    return joinPath(resourceDirectory(), name);
}

}  // namespace nembrix
