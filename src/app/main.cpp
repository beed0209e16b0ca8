#include <SDL_keyboard.h>
#include <SDL_keycode.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/ApplicationScreens.h"
#include "app/ESAppDelegate.h"
#include "app/OpenedPictures.h"
#include "app/ScreenFonts.h"
#include "app/ShellSnapshots.h"
#include "capture/CaptureSnapshots.h"
#include "capture/ESCameraCaptureViewController.h"
#include "capture/ESControlsOverlay.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Resources.h"
#include "common/Settings.h"
#include "common/Version.h"
#include "editor/EditorSnapshots.h"
#include "gallery/GallerySnapshot.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/SaveProblem.h"
#include "platform/DesktopOpener.h"
#include "platform/Image.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SdlWindowBackend.h"
#include "platform/SystemActionSheet.h"
#include "platform/WindowIcon.h"
#include "platform/devices/DesktopDevices.h"
#include "platform/devices/DesktopKeys.h"
#include "platform/devices/DeviceOrientationSource.h"
#include "platform/devices/WebcamModule.h"
#include "sharing/ShareSnapshot.h"
#include "widgets/ESActionSheet.h"
#include "widgets/SnapshotCatalogue.h"
#include "widgets/WidgetsSnapshot.h"

using namespace nembrix;

namespace {
// Exit codes, as the help lists them.
enum ExitCode : int {
    kExitOk = 0,
    kExitFailure = 1,
    kExitUsage = 2,
    kExitUnreadablePicture = 3,
    kExitNoDisplay = 4,
};

constexpr const char* kUsage =
    "usage: nembrix-app [--verbose] [--home DIR] [--camera-dir DIR] [PICTURE1 PICTURE2 "
    "[BACKGROUND]]\n"
    "       nembrix-app [--verbose] --snapshot NAME OUT.png\n"
    "       nembrix-app --snapshot list\n"
    "       nembrix-app [--verbose] --window NAME\n"
    "       nembrix-app --check-camera\n"
    "       nembrix-app --help | --version\n";

constexpr const char* kHelp =
    "Puts the same person into one photograph twice: take two pictures (and one of the empty\n"
    "background) from one place, and the subject appears in both places at once.\n"
    "\n"
    "  Without --snapshot or --window the application runs in a window, at the camera. With\n"
    "  pictures it opens them as a new set instead (processing, then the editor), as \"Open\n"
    "  with\" from a file manager does: PICTURE1, PICTURE2 and an optional BACKGROUND, JPEG or\n"
    "  PNG, all of one size.\n"
    "  --home DIR        the documents folder (default: $NEMBRIX_HOME, else\n"
    "                    $XDG_DATA_HOME/nembrix, else ~/.local/share/nembrix)\n"
    "  --camera-dir DIR  a folder of JPEG pictures the camera takes in turn (else the webcam)\n"
    "  --verbose         also show the system log here (it always goes to nembrix.log in\n"
    "                    $XDG_STATE_HOME/nembrix, else ~/.local/state/nembrix)\n"
    "  --snapshot NAME OUT.png  draws a named screen state headless (portrait states are\n"
    "                    640x1136 pixels, landscape ones 1136x640); 'list' prints the names\n"
    "  --window NAME     shows widgets or widgets-landscape in a desktop window\n"
    "  --check-camera    loads the webcam's driver module and tries the webcam (the setting\n"
    "                    cameraIndex, default 0); says what it found, fails when the module\n"
    "                    does not load\n"
    "  --help, --version this text; the version\n"
    "\n"
    "In the window: the mouse is a finger; wheel or Ctrl-drag: pinch; Page Up / Page Down: volume\n"
    "buttons (the shutter); Ctrl+Left / Ctrl+Right: turn the device a quarter; 1..6: hold it in\n"
    "that orientation; M: silent switch; Esc: back, cancel or close; Ctrl+Z: undo in Touch\n"
    "Up. The window may be resized; the phone screen scales to fit it.\n"
    "\n"
    "exit codes:\n"
    "  0  done\n"
    "  1  any other failure (the documents folder can't be used, a resource is missing, ...)\n"
    "  2  wrong arguments\n"
    "  3  a picture to open can't be read or used\n"
    "  4  no display to show the window on\n";

int usage() {
    std::fputs(kUsage, stderr);
    std::fputs("Try 'nembrix-app --help' for more.\n", stderr);
    return kExitUsage;
}

int fail(int code, const std::string& message) {
    std::fprintf(stderr, "nembrix-app: %s\n", message.c_str());
    return code;
}

// Empty when a window can be shown; else why not. SDL would otherwise carry on with no window
// anyone sees when no display server is named.
std::string displayProblem() {
    const auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && value[0] != '\0';
    };
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("SDL_VIDEODRIVER"))
        return {};
    return "there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
           "set); --snapshot NAME OUT.png draws screens without one";
}

// Says on stderr and in the log (each by name and folder), and in a short alert in the window, the
// resources found missing since the last call; `shown` counts those already said.
void reportMissingResources(size_t& shown) {
    const auto missing = missingResources();
    if (missing.size() <= shown)
        return;
    for (size_t i = shown; i < missing.size(); ++i) {
        const std::string line = missingResourceMessage(missing[i]);
        std::fprintf(stderr, "nembrix-app: %s\n", line.c_str());
        ESLog("%s", line.c_str());
    }
    const size_t count = missing.size() - shown;
    shown = missing.size();
    std::make_shared<AlertView>("Nembrix is incomplete",
                                (count == 1 ? std::string("One of its files is")
                                            : std::to_string(count) + " of its files are") +
                                    " missing (the log names them). Please reinstall Nembrix.",
                                "OK")
        ->show();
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
    if (auto problem = displayProblem(); !problem.empty())
        return fail(kExitNoDisplay, problem);
    SdlWindowBackend backend;
    if (!backend.open("Nembrix", size, 2))
        return fail(kExitNoDisplay, "can't open a window; see the log (--verbose)");
    backend.setIcon(findWindowIcon(resourceDirectory()));
    backend.run(*window);
    screen.sheet->close();
    return 0;
}

int snapshot(int argc, char** argv) {
    const SnapshotCatalogue catalogue = makeApplicationSnapshotCatalogue();
    if (argc == 3 && std::strcmp(argv[2], "list") == 0) {
        for (const auto& name : catalogue.names())
            std::printf("%s\n", name.c_str());
        return 0;
    }
    if (argc != 4)
        return usage();
    // The drawing is always a PNG; a name saying otherwise would mislead whoever opens it.
    const std::string out = argv[3];
    const bool png = out.size() > 4 && (out.ends_with(".png") || out.ends_with(".PNG"));
    if (!png) {
        std::fprintf(stderr, "nembrix-app: %s: a snapshot is a PNG; its name must end in .png\n",
                     argv[3]);
        return 2;
    }
    if (!catalogue.contains(argv[2])) {
        std::fprintf(stderr, "nembrix-app: no snapshot named \"%s\" (see --snapshot list)\n",
                     argv[2]);
        return 2;
    }
    // Snapshots run on the virtual clock so animations can be run to their end at once.
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    const bool written = catalogue.write(argv[2], argv[3]);
    // A state drawn without some of its resources is not the screen it names.
    if (const auto missing = missingResources(); !missing.empty()) {
        constexpr size_t kNamed = 3;
        for (size_t i = 0; i < std::min(missing.size(), kNamed); ++i)
            std::fprintf(stderr, "nembrix-app: %s\n", missingResourceMessage(missing[i]).c_str());
        if (missing.size() > kNamed)
            std::fprintf(stderr, "nembrix-app: and %zu more resources\n", missing.size() - kNamed);
        return fail(kExitFailure, std::string("snapshot ") + argv[2] + " is incomplete");
    }
    if (!written)
        return fail(kExitFailure,
                    std::string("can't draw snapshot ") + argv[2] + " into " + argv[3]);
    std::printf("%s\n", argv[3]);
    return 0;
}

struct AppOptions {
    bool verbose = false;
    std::string home;
    std::string cameraDir;
    std::vector<std::string> pictures;  // to open as a new set
};

// What keeps the application from doing what it was asked at the start. Said on stderr and, once
// the window is open, in one alert: started from a menu or a file manager nobody reads stderr.
struct StartProblem {
    int exitCode = kExitOk;
    std::string title;
    std::string message;

    void note(int code, std::string alertTitle, std::string text) {
        std::fprintf(stderr, "nembrix-app: %s\n", text.c_str());
        if (exitCode != kExitOk)
            return;
        exitCode = code;
        title = std::move(alertTitle);
        message = std::move(text);
        if (!message.empty())
            message[0] = char(std::toupper(static_cast<unsigned char>(message[0])));
    }
};

// The whole application in a desktop window, starting at the capture screen.
int runApplication(const AppOptions& options, StartProblem start) {
    const bool verbose = options.verbose;
    if (!options.home.empty())
        setDocumentsDirectoryOverride(options.home);
    // The documents' own checks at launch tell a folder that cannot keep photos in the window;
    // what they cannot name (no home at all) is told here.
    if (auto problem = documentsDirectoryProblem(); !problem.empty()) {
        const bool toldAtLaunch =
            static_cast<bool>(SaveProblem::checkDirectory(documentsDirectory()));
        std::fprintf(stderr, "nembrix-app: %s\n", problem.c_str());
        if (start.exitCode == kExitOk) {
            start.exitCode = kExitFailure;
            if (!toldAtLaunch) {
                start.title = "Photos can't be kept";
                start.message = problem +
                                " You can still take photos; saving works again once "
                                "the folder is usable.";
            }
        }
    }
    std::vector<Picture> pictures;
    if (!options.pictures.empty() && start.exitCode == kExitOk) {
        auto read = readPicturesForNewSet(options.pictures);
        if (const auto* problem = std::get_if<std::string>(&read))
            start.note(kExitUnreadablePicture, "Photo not opened", *problem);
        else
            pictures = std::move(std::get<std::vector<Picture>>(read));
    }
    // Without a window only stderr can tell, and the first problem's code is the answer.
    const auto noWindow = [&start](int code, const std::string& problem) {
        return start.exitCode != kExitOk ? start.exitCode : fail(code, problem);
    };
    if (auto problem = displayProblem(); !problem.empty())
        return noWindow(kExitNoDisplay, problem);
    RunLoop::reset(RunLoop::ClockKind::Real);

    const Screen& screen = Screen::main();
    auto window = View::create<Window>(screen.bounds());
    Application::shared().setWindow(window);
    ESControlsOverlay::setOffered(true);
    ESAppDelegate::Setup setup = ESAppDelegate::standardSetup();
    registerApplicationScreens();
    std::shared_ptr<ESCameraCaptureViewController> capture;
    setup.makeRootScreen = [&capture] {
        auto screen = makeCaptureScreen();
        capture = std::dynamic_pointer_cast<ESCameraCaptureViewController>(screen);
        return screen;
    };
    setup.afterLaunch = [window = window.get()] { checkDocumentsAtLaunch(*window); };
    auto delegate = std::make_shared<ESAppDelegate>(std::move(setup));
    Application::shared().setDelegate(delegate);
    // The desktop's cameras stand on the desk with their long side across, like the screen: the
    // window opens turned to landscape (the keys still turn it), so the capture screen shows the
    // camera's picture whole and the screens after it show the landscape result large.
    DeviceOrientationSource::shared().report(DeviceOrientationLandscapeLeft);
    // (the interface orientation of the same number, as the device's turns give it).
    Application::shared().setStatusBarOrientation(DeviceOrientationLandscapeLeft);
    DeviceOrientationSource::shared().beginGeneratingNotifications();

    SdlWindowBackend backend;
    if (!backend.open("Nembrix", window->bounds().size, screen.scale))
        return noWindow(kExitNoDisplay, "can't open a window; see the log (--verbose)");
    backend.setIcon(findWindowIcon(resourceDirectory()));
    backend.setReportsFrames(verbose);
    const auto speaker = installDesktopDevices(options.cameraDir, backend);
    // The artwork is decoded meanwhile, so no screen decodes its pictures as it first appears.
    // Started only now: opening the window and the sound may fork a helper (the session bus's
    // autolaunch), and a child forked while this thread holds an allocator lock (the sanitizers'
    // allocators have no fork handlers) hangs before it runs the helper, and the window with it.
    std::jthread artworkDecoder([] { Image::preloadArtwork(); });
    // Keys the devices do not take press the screen's buttons: Esc its back or cancel button,
    // Ctrl+Z its undo.
    backend.setKeyHandler([window = window.get()](int key, unsigned modifiers) {
        if (handleDesktopDeviceKey(key))
            return;
        const unsigned ctrl = (modifiers & KMOD_CTRL) ? KeyModifierControl : KeyModifierNone;
        if (key == SDLK_ESCAPE || (key >= 'a' && key <= 'z'))
            window->pressKey({key == SDLK_ESCAPE ? kKeyEscape : key, ctrl});
    });
    // A minimised window or one without the focus is the application in the background or
    // inactive: the camera stops and starts again as on a phone.
    backend.setStateHandler([](ApplicationState state) {
        ESLog("Window %s", state == ApplicationState::Active     ? "active"
                           : state == ApplicationState::Inactive ? "inactive"
                                                                 : "in the background");
        Application::shared().changeState(state);
    });
    installDesktopURLOpener(DesktopOpener());
    delegate->didFinishLaunching();
    if (!start.message.empty())
        std::make_shared<AlertView>(start.title, start.message, "Close")->show();
    // Once the first screen is up, the fonts the later screens use are loaded a turn at a time.
    const ScreenFontsInTurns fonts(screen.scale, 0.5);
    Application::shared().changeState(ApplicationState::Active);
    if (!pictures.empty() && capture) {
        RunLoop::main().dispatchAsync(
            [&capture, &pictures] { openAsNewSet(std::move(pictures), *capture); });
    }
    size_t missingShown = 0;
    reportMissingResources(missingShown);
    const auto resourceCheck = RunLoop::main().scheduleRepeating(
        1.0, 0.5, [&missingShown] { reportMissingResources(missingShown); });
    backend.run(*window);
    resourceCheck->invalidate();
    finishWorkBeforeClosing(capture ? &capture->imageSet() : nullptr);
    Application::shared().changeState(ApplicationState::Background);
    delegate->willTerminate();
    closeApplicationScreens(*window);
    return start.exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    // No allocator tuning here, unlike the command line: the application lives on after a set is
    // processed, and the tuned heap kept about 65 MB more resident while the result is looked at
    // (106 MB more at the peak) for no processing time that could be told from the noise.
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
    // Help and version are answered before anything touches the disk.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("%s\n%s", kUsage, kHelp);
        return kExitOk;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("nembrix-app %s\n", nembrixVersion());
        return kExitOk;
    }
    useSystemLogFile(verbose);

    if (argc == 2 && std::strcmp(argv[1], "--check-camera") == 0) {
        const WebcamCheck check =
            checkWebcam(int(Settings::shared().getInteger("cameraIndex").value_or(0)));
        std::fputs(check.report.c_str(), stdout);
        return check.moduleLoads ? kExitOk : kExitFailure;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--snapshot") == 0)
        return snapshot(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--window") == 0)
        return showInWindow(argv[2]);
    AppOptions options;
    options.verbose = verbose;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (optionsEnded || argv[i][0] != '-' || std::strcmp(argv[i], "-") == 0)
            options.pictures.push_back(argv[i]);
        else if (std::strcmp(argv[i], "--") == 0)
            optionsEnded = true;
        else if (std::strcmp(argv[i], "--home") == 0 && hasValue)
            options.home = argv[++i];
        else if (std::strcmp(argv[i], "--camera-dir") == 0 && hasValue)
            options.cameraDir = argv[++i];
        else
            return usage();
    }
    StartProblem start;
    if (!options.pictures.empty() && (options.pictures.size() < 2 || options.pictures.size() > 3)) {
        start.note(kExitUsage, "Photo not opened",
                   "a new set needs two pictures and, optionally, one of the background (" +
                       (options.pictures.size() == 1
                            ? std::string("one was given")
                            : std::to_string(options.pictures.size()) + " were given") +
                       ")");
        std::fputs(kUsage, stderr);
        options.pictures.clear();
    }
    return runApplication(options, std::move(start));
}
