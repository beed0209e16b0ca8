#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/ApplicationScreens.h"
#include "app/ESActionSheet.h"
#include "app/ESAppDelegate.h"
#include "app/SnapshotCatalogue.h"
#include "app/WidgetsSnapshot.h"
#include "capture/CaptureSnapshots.h"
#include "common/AllocatorTuning.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "editor/EditorSnapshots.h"
#include "gallery/GallerySnapshot.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SdlWindowBackend.h"
#include "platform/devices/DesktopDevices.h"
#include "platform/devices/DeviceOrientationSource.h"
#include "sharing/ShareSnapshot.h"

using namespace nembrix;

namespace {
// Every screen folder adds its named states here.
SnapshotCatalogue makeSnapshotCatalogue() {
    SnapshotCatalogue catalogue;
    addWidgetsSnapshots(catalogue);
    addCaptureSnapshots(catalogue);
    addEditorSnapshots(catalogue);
    addSharingSnapshots(catalogue);
    addGallerySnapshots(catalogue);
    return catalogue;
}

int usage() {
    std::fprintf(stderr,
                 "usage: nembrix-app [--verbose] [--home DIR] [--camera-dir DIR]\n"
                 "       nembrix-app [--verbose] --snapshot NAME OUT.png\n"
                 "       nembrix-app --snapshot list\n"
                 "       nembrix-app [--verbose] --window NAME\n"
                 "  The log goes to nembrix.log in the state directory ($XDG_STATE_HOME/nembrix);\n"
                 "  --verbose also shows it here.\n"
                 "  Without --snapshot or --window the application runs in a window: --home\n"
                 "  chooses the documents directory, --camera-dir a folder of JPEG pictures the\n"
                 "  camera takes in turn (else the webcam). Mouse: a finger; wheel or Ctrl-drag:\n"
                 "  pinch; Page Up / Page Down: volume buttons; Ctrl+Left / Ctrl+Right: turn the\n"
                 "  device a quarter; 1..6: hold it in that orientation; M: silent switch.\n"
                 "  --snapshot draws a named screen state headless (portrait states are\n"
                 "  640x1136 pixels, landscape ones 1136x640); list prints the names.\n"
                 "  --window shows widgets or widgets-landscape in a desktop window.\n");
    return 2;
}

// Shows a screen of widgets in a desktop window until it is closed.
int showInWindow(const std::string& name) {
    if (name != "widgets" && name != "widgets-landscape")
        return usage();
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    auto screen = makeWidgetsScreen(name == "widgets-landscape");
    RunLoop::reset(RunLoop::ClockKind::Real);
    Size size = screen.root->bounds().size;
    auto window = View::create<Window>(Rect{0, 0, size.width, size.height});
    window->addSubview(screen.root);
    SdlWindowBackend backend;
    if (!backend.open("Nembrix", size, 2))
        return 1;
    backend.run(*window);
    screen.sheet->close();
    return 0;
}

int snapshot(int argc, char** argv) {
    const SnapshotCatalogue catalogue = makeSnapshotCatalogue();
    if (argc == 3 && std::strcmp(argv[2], "list") == 0) {
        for (const auto& name : catalogue.names())
            std::printf("%s\n", name.c_str());
        return 0;
    }
    if (argc != 4)
        return usage();
    if (!catalogue.contains(argv[2])) {
        std::fprintf(stderr, "nembrix-app: no snapshot named \"%s\" (see --snapshot list)\n",
                     argv[2]);
        return 2;
    }
    // Snapshots run on the virtual clock so animations can be run to their end at once.
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    if (!catalogue.write(argv[2], argv[3]))
        return 1;
    std::printf("%s\n", argv[3]);
    return 0;
}

struct AppOptions {
    std::string home;
    std::string cameraDir;
};

// The whole application in a desktop window, starting at the capture screen.
int runApplication(const AppOptions& options) {
    if (!options.home.empty())
        setDocumentsDirectoryOverride(options.home);
    RunLoop::reset(RunLoop::ClockKind::Real);

    const Screen& screen = Screen::main();
    auto window = View::create<Window>(screen.bounds());
    Application::shared().setWindow(window);
    ESAppDelegate::Setup setup = ESAppDelegate::standardSetup();
    registerApplicationScreens();
    setup.makeRootScreen = [] { return makeCaptureScreen(); };
    setup.afterLaunch = [window = window.get()] { checkDocumentsAtLaunch(*window); };
    auto delegate = std::make_shared<ESAppDelegate>(std::move(setup));
    Application::shared().setDelegate(delegate);
    DeviceOrientationSource::shared().beginGeneratingNotifications();

    SdlWindowBackend backend;
    if (!backend.open("Nembrix", screen.size, screen.scale))
        return 1;
    const auto speaker = installDesktopDevices(options.cameraDir, backend);
    delegate->didFinishLaunching();
    Application::shared().didBecomeActive();
    backend.run(*window);
    Application::shared().willResignActive();
    Application::shared().didEnterBackground();
    delegate->willTerminate();
    closeApplicationScreens(*window);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    tuneAllocatorForLargePictures();
    // --verbose may stand anywhere; what is left decides what to run.
    std::vector<char*> words{argv[0]};
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--verbose") == 0)
            verbose = true;
        else
            words.push_back(argv[i]);
    }
    argc = static_cast<int>(words.size());
    argv = words.data();
    useSystemLogFile(verbose);

    if (argc >= 2 && std::strcmp(argv[1], "--snapshot") == 0)
        return snapshot(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--window") == 0)
        return showInWindow(argv[2]);
    AppOptions options;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--home") == 0 && hasValue)
            options.home = argv[++i];
        else if (std::strcmp(argv[i], "--camera-dir") == 0 && hasValue)
            options.cameraDir = argv[++i];
        else
            return usage();
    }
    return runApplication(options);
}
