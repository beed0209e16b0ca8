#include <cstdio>
#include <cstring>
#include <string>

#include "app/WidgetsSnapshot.h"
#include "platform/RunLoop.h"

using namespace nembrix;

namespace {
int usage() {
    std::fprintf(stderr,
                 "usage: nembrix-app --snapshot NAME OUT.png\n"
                 "  NAME: widgets (320x568 points at scale 2) or widgets-landscape\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--snapshot") == 0) {
        // Snapshots run on the virtual clock so animations can be run to their end at once.
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        if (!writeWidgetsSnapshot(argv[2], argv[3]))
            return 1;
        std::printf("%s\n", argv[3]);
        return 0;
    }
    return usage();
}
