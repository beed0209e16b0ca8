/*
 * Checks where the application's icon is looked up relative to a resource directory, and that a
 * window backend accepts it. The lookup runs against invented directory trees in a temporary
 * folder; the backend test uses the real resource directory and so needs the icon to be present
 * there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/Resources.h"
#include "platform/SdlWindowBackend.h"
#include "platform/WindowIcon.h"
#include "test_support/TempDir.h"

namespace nembrix {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, because an ofstream does not. The content is plain text, which
// is enough for the lookup and later stands for a file that is no picture.
void touch(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "icon";
}

TEST(WindowIcon, FoundBesideInstalledResourcesOrInsideTheCheckoutsOnly) {
    TempDir dir;
    touch(dir.path("prefix/share/icons/hicolor/64x64/apps/nembrix.png"));
    // This folder stays empty, so the installed case can only be met by the icon beside it under
    // share/icons.
    fs::create_directories(dir.path("prefix/share/nembrix"));
    touch(dir.path("checkout/resources/icons/hicolor/64x64/apps/nembrix.png"));
    touch(dir.path("other/resources/icons/hicolor/48x48/apps/nembrix.png"));
    struct Case {
        const char* name;
        std::string resources;
        std::string expected;
    };
    const Case cases[] = {
        {"installed", dir.path("prefix/share/nembrix"),
         dir.path("prefix/share/icons/hicolor/64x64/apps/nembrix.png")},
        {"a checkout", dir.path("checkout/resources"),
         dir.path("checkout/resources/icons/hicolor/64x64/apps/nembrix.png")},
        {"no icon of the window's size", dir.path("other/resources"), ""},
        {"no resources", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findWindowIcon(c.resources), c.expected) << c.name;
}

// Runs without a display on SDL's dummy video driver.
TEST(WindowIcon, TheWindowTakesTheApplicationsIconAndRefusesWhatIsNoPicture) {
    // SDL reads this variable when its video part starts, so it must be set before the backend
    // opens a window.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const std::string icon = findWindowIcon(resourceDirectory());
    ASSERT_FALSE(icon.empty()) << resourceDirectory();
    TempDir dir;
    touch(dir.path("text.png"));

    SdlWindowBackend backend;
    EXPECT_FALSE(backend.setIcon(icon)) << "no window yet";
    ASSERT_TRUE(backend.open("test", {100, 80}, 1));
    EXPECT_TRUE(backend.setIcon(icon));
    EXPECT_FALSE(backend.setIcon(dir.path("text.png")));
    EXPECT_FALSE(backend.setIcon(dir.path("missing.png")));
}

}  // namespace
}  // namespace nembrix
