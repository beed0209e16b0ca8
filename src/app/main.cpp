#include <cstdio>
#include <cstring>
#include <string>

#include "app/ESActionSheet.h"
#include "app/WidgetsSnapshot.h"
#include "common/AllocatorTuning.h"
#include "platform/RunLoop.h"
#include "platform/SdlWindowBackend.h"

using namespace nembrix;

namespace {
int usage() {
    std::fprintf(stderr,
                 "usage: nembrix-app --snapshot NAME OUT.png\n"
                 "       nembrix-app --window NAME\n"
                 "  NAME: widgets (320x568 points at scale 2) or widgets-landscape\n");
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
}  // namespace

int main(int argc, char** argv) {
    tuneAllocatorForLargePictures();
    if (argc == 4 && std::strcmp(argv[1], "--snapshot") == 0) {
        // Snapshots run on the virtual clock so animations can be run to their end at once.
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        if (!writeWidgetsSnapshot(argv[2], argv[3]))
            return 1;
        std::printf("%s\n", argv[3]);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--window") == 0)
        return showInWindow(argv[2]);
    return usage();
}
