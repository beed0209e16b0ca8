/*
 * Renders the share screen to a PNG for the snapshot catalogue. writeShareSnapshot builds a kit on
 * a scratch folder, stores a made-up Facebook session, presents the screen in a fresh application
 * window and writes the picture, then closes the screen and deletes the folder. The kit is
 * declared before the screen that refers to it, so it is destroyed later.
 */
#include "sharing/ShareSnapshot.h"

#include <filesystem>

#include "platform/Application.h"
#include "platform/Renderer.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/Window.h"
#include "sharing/ESShareViewController.h"
#include "widgets/ESTheme.h"
#include "widgets/SnapshotCatalogue.h"

namespace nembrix {

namespace {

bool writeShareSnapshot(const std::string& path) {
    // mkdtemp replaces the X's in place, so the string must be writable and holds the real path
    // afterwards.
    std::string scratch =
        (std::filesystem::temp_directory_path() / "nembrix-share-XXXXXX").string();
    if (!::mkdtemp(scratch.data())) {
        return false;
    }
    SharingEnvironment env;
    env.documentsDirectory = scratch + "/documents";
    env.picturesDirectory = scratch + "/Pictures";
    env.sessionDirectory = scratch + "/config";
    env.now = [] { return std::time(nullptr); };
    SharingKit kit(SharingConfiguration{}, env);
    kit.storeFacebookSession("snapshot", 0);

    applyTheme();
    Application::reset();
    auto window = View::create<Window>(Screen::main().bounds());
    Application::shared().setWindow(window);
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    auto screen = std::make_shared<ESShareViewController>(kit);
    root->presentViewController(screen, false);
    RunLoop::main().advance(1);
    const bool written = writeSnapshotPng(*window, Screen::main().scale, path);
    screen->onClose();
    RunLoop::main().advance(1);
    Application::reset();
    // With an error code remove_all does not throw; a failed clean-up leaves the result as it was.
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return written;
}

}  // namespace

void addSharingSnapshots(SnapshotCatalogue& catalogue) {
    catalogue.add("share", writeShareSnapshot);
}

}  // namespace nembrix
