#include <gtest/gtest.h>

#include "platform/WindowPlacement.h"

using namespace nembrix;

// A window turned a quarter keeps its centre where it can and always stays on the display.
TEST(WindowPlacementTest, TurnedWindowKeepsItsCentreInsideTheDisplay) {
    const DesktopRect display{0, 0, 1280, 1024};
    const struct {
        const char* what;
        DesktopRect window;
        DesktopRect display;
        WindowDecorations decorations;
        DesktopRect turned;
    } cases[] = {
        {"room around it: same centre", {400, 100, 320, 568}, display, {}, {276, 224, 568, 320}},
        // The case: a portrait window near the left edge grows leftwards past it.
        {"off the left edge", {0, 0, 640, 1136}, {0, 0, 1280, 1300}, {}, {0, 248, 1136, 640}},
        {"off the right edge", {1000, 200, 200, 600}, display, {}, {680, 400, 600, 200}},
        {"too large: shrunk to fit", {0, 0, 640, 1136}, {0, 0, 1024, 768}, {}, {0, 192, 1024, 576}},
        {"larger than the display both ways", {0, 0, 600, 2000}, display, {}, {0, 640, 1280, 384}},
        {"title bar and frame stay on the display",
         {0, 30, 640, 1136},
         {0, 0, 1280, 1300},
         {2, 30, 2, 2},
         {2, 278, 1136, 640}},
        {"a second display to the right",
         {1400, 0, 320, 568},
         {1280, 0, 1920, 1080},
         {},
         {1280, 124, 568, 320}},
    };
    for (const auto& c : cases) {
        // Turned: the sides swap.
        const DesktopRect t =
            placeAroundCentre(c.window, c.window.height, c.window.width, c.display, c.decorations);
        EXPECT_EQ(t, c.turned) << c.what << ": got " << t.x << "," << t.y << " " << t.width << "x"
                               << t.height;
        EXPECT_GE(t.x - c.decorations.left, c.display.x) << c.what;
        EXPECT_GE(t.y - c.decorations.top, c.display.y) << c.what;
        EXPECT_LE(t.x + t.width + c.decorations.right, c.display.x + c.display.width) << c.what;
        EXPECT_LE(t.y + t.height + c.decorations.bottom, c.display.y + c.display.height) << c.what;
    }
}

// Without a known display the window only swaps its sides around its centre.
TEST(WindowPlacementTest, UnknownDisplayOnlySwapsAroundTheCentre) {
    const DesktopRect t = placeAroundCentre({100, 100, 300, 500}, 500, 300, {});
    EXPECT_EQ(t, (DesktopRect{0, 200, 500, 300}));
}

// Turned back, a window shrunk to fit while turned takes the size it had before when that fits.
TEST(WindowPlacementTest, WantedSizeComesBackWhenItFits) {
    const DesktopRect display{0, 0, 800, 1300};
    const DesktopRect portrait{80, 82, 640, 1136};
    const DesktopRect landscape = placeAroundCentre(portrait, 1136, 640, display);
    EXPECT_EQ(landscape.width, 800);
    EXPECT_EQ(landscape.height, 450);
    const DesktopRect back = placeAroundCentre(landscape, 640, 1136, display);
    EXPECT_EQ(back, portrait);
}
