#include "platform/WindowIcon.h"

#include <filesystem>

namespace nembrix {

namespace {

// Large enough for a task switcher; the window manager scales it down for the title bar.
constexpr const char* kIconInTheme = "hicolor/64x64/apps/nembrix.png";

}  // namespace

std::string findWindowIcon(const std::string& resourceDirectory) {
    namespace fs = std::filesystem;
    if (resourceDirectory.empty())
        return {};
    const fs::path resources(resourceDirectory);
    for (const fs::path& theme : {resources.parent_path() / "icons", resources / "icons"}) {
        std::error_code error;
        const fs::path icon = theme / kIconInTheme;
        if (fs::is_regular_file(icon, error))
            return icon.lexically_normal().string();
    }
    return {};
}

}  // namespace nembrix
