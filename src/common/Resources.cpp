/*
 * Works out where the running program's resources, private modules and sample pictures lie, and
 * keeps a list of resources reported missing. The find functions take the program's folder and
 * test candidates on disk in a fixed order; their plain counterparts feed them programDirectory()
 * and, for resources, the environment. Both searches can fall back on a marker file that ties a
 * build tree to its source tree. An empty string means that no folder was found, so it has to be
 * tested before a name is joined to it.
 */
#include "common/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include "common/Paths.h"

namespace nembrix {

namespace {

namespace fs = std::filesystem;

// The error_code overload makes a missing or unreadable path count as no directory instead of
// throwing.
bool isDirectory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// The folder of a build tree's marker and the source tree it names: the marker is looked for in
// `directory` and up to three folders above it (programs lie at most that deep in a build tree:
// build/tests/app/test_app). Empty when there is none.
struct BuildTree {
    fs::path root;
    fs::path sourceTree;
};
std::optional<BuildTree> findBuildTree(const fs::path& directory) {
    fs::path folder = directory;
    // From /src/build/tests/app it tries that folder, /src/build/tests, /src/build and /src, then
    // gives up. A marker with an empty first line is passed over and the climb goes on.
    for (int level = 0; level <= 3 && !folder.empty(); ++level) {
        std::ifstream marker(folder / kBuildTreeMarker);
        std::string sourceTree;
        if (marker && std::getline(marker, sourceTree) && !sourceTree.empty()) {
            return BuildTree{folder, sourceTree};
        }
        // The root is its own parent, so climbing on would only read the same place again.
        if (folder == folder.root_path()) {
            break;
        }
        folder = folder.parent_path();
    }
    return std::nullopt;
}

// The source tree's resources named by the build tree the program lies in.
std::string buildTreeResources(const fs::path& directory) {
    const auto tree = findBuildTree(directory);
    if (!tree) {
        return {};
    }
    const fs::path resources = tree->sourceTree / "resources";
    return isDirectory(resources) ? resources.string() : std::string();
}

std::mutex& missingMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& missingNames() {
    static std::vector<std::string> names;
    return names;
}

}  // namespace

std::string findResourceDirectory(const std::string& programDirectory,
                                  const std::string& fromEnvironment) {
    if (!programDirectory.empty()) {
        // /opt/bin gives /opt/share/nembrix. The folder must come without a trailing slash, or
        // parent_path() would strip just the slash.
        const fs::path installed = fs::path(programDirectory).parent_path() / "share" / "nembrix";
        if (isDirectory(installed)) {
            return installed.lexically_normal().string();
        }
    }
    // The value is returned as given, without a check that the folder exists, and the build tree
    // is then not tried.
    if (!fromEnvironment.empty()) {
        return fromEnvironment;
    }
    if (!programDirectory.empty()) {
        return buildTreeResources(programDirectory);
    }
    return {};
}

std::string findModuleDirectory(const std::string& programDirectory) {
    if (programDirectory.empty()) {
        return {};
    }
    // The module folder has to be a relative path: with an absolute one, operator/ would drop the
    // prefix.
    const fs::path installed = fs::path(programDirectory).parent_path() / NEMBRIX_MODULE_DIR;
    if (isDirectory(installed)) {
        return installed.lexically_normal().string();
    }
    if (const auto tree = findBuildTree(programDirectory)) {
        const fs::path built = tree->root / NEMBRIX_MODULE_DIR;
        if (isDirectory(built)) {
            return built.lexically_normal().string();
        }
    }
    return {};
}

std::string moduleDirectory() {
    return findModuleDirectory(programDirectory());
}

std::string programDirectory() {
    // Where the program lies, not how it was called: /proc resolves links and relative calls.
    static const std::string directory = [] {
        std::error_code error;
        const fs::path program = fs::read_symlink("/proc/self/exe", error);
        // Worked out once and kept for the life of the process, a failed read included.
        return error ? std::string() : program.parent_path().string();
    }();
    return directory;
}

std::string resourceDirectory() {
    const char* fromEnvironment = std::getenv("NEMBRIX_RESOURCES");
    return findResourceDirectory(programDirectory(), fromEnvironment ? fromEnvironment : "");
}

std::string resourcePath(const std::string& name) {
    // Without a folder there is no path: never one relative to wherever the program was started.
    const std::string directory = resourceDirectory();
    return directory.empty() ? std::string() : joinPath(directory, name);
}

std::string sampleDirectory() {
    const std::string resources = resourceDirectory();
    if (resources.empty()) {
        return {};
    }
    // /opt/share/nembrix gives /opt/share/nembrix/samples if that exists; otherwise /src/resources
    // gives /src/samples, which is returned without a check.
    const fs::path inside = fs::path(resources) / "samples";
    if (isDirectory(inside)) {
        return inside.string();
    }
    return (fs::path(resources).parent_path() / "samples").string();
}

void noteMissingResource(const std::string& name) {
    std::lock_guard lock(missingMutex());
    auto& names = missingNames();
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
    }
}

std::vector<std::string> missingResources() {
    std::lock_guard lock(missingMutex());
    // The copy is made under the lock, so the caller can walk it while other threads add names.
    return missingNames();
}

std::string missingResourceMessage(const std::string& name) {
    const std::string directory = resourceDirectory();
    if (directory.empty()) {
        const std::string program = programDirectory();
        return "resource " + name + " can't be found: no resource folder (looked for " +
               (program.empty() ? std::string("share/nembrix beside the program")
                                : (fs::path(program).parent_path() / "share/nembrix").string()) +
               ", $NEMBRIX_RESOURCES and a build tree); reinstall Nembrix or set NEMBRIX_RESOURCES";
    }
    return "resource " + name + " is missing from " + directory;
}

}  // namespace nembrix
