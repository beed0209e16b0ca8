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
        // 0.9 of 1024 wide: 921.6 x 519.2, down to whole pixels, then up against the bottom.
        {"too large: shrunk to fit", {0, 0, 640, 1136}, {0, 0, 1024, 768}, {}, {0, 249, 921, 519}},
        {"larger than the display both ways", {0, 0, 600, 2000}, display, {}, {0, 679, 1152, 345}},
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
    EXPECT_EQ(landscape.width, 720);  // 0.9 of the display's width
    EXPECT_EQ(landscape.height, 405);
    const DesktopRect back = placeAroundCentre(landscape, 640, 1136, display);
    EXPECT_EQ(back.width, portrait.width);
    EXPECT_EQ(back.height, portrait.height);
    // The landscape height is odd: its centre lies between pixels, so half a pixel may go.
    EXPECT_EQ(back.x, portrait.x);
    EXPECT_NEAR(back.y, portrait.y, 1);
}

// A window opens at the size a turn there and back gives it: one rule for both, so the size a
// person first sees is the size that comes back.
TEST(WindowPlacementTest, OpeningAndTurningSizeTheWindowAlike) {
    const struct {
        const char* what;
        int wantedWidth, wantedHeight;
        DesktopRect display;
        DesktopSize fitted;
    } cases[] = {
        // A landscape phone screen at 2x on an 800-wide display: 0.9 x 800 = 720 wide.
        {"narrow display", 1136, 640, {0, 0, 800, 1300}, {720, 405}},
        {"room to spare: as wanted", 1136, 640, {0, 0, 1920, 1080}, {1136, 640}},
        {"short display", 640, 1136, {0, 0, 1280, 800}, {405, 720}},
        {"exactly 0.9 of the display", 900, 450, {0, 0, 1000, 1000}, {900, 450}},
        {"no display known", 1136, 640, {}, {1136, 640}},
    };
    for (const auto& c : cases) {
        const DesktopSize opened = fitWindowSize(c.wantedWidth, c.wantedHeight, c.display);
        EXPECT_EQ(opened, c.fitted) << c.what << ": got " << opened.width << "x" << opened.height;
        // Turned from the other shape, centred on the display.
        const DesktopRect before{c.display.x + 10, c.display.y + 10, c.wantedHeight, c.wantedWidth};
        const DesktopRect turned =
            placeAroundCentre(before, c.wantedWidth, c.wantedHeight, c.display);
        EXPECT_EQ((DesktopSize{turned.width, turned.height}), opened) << c.what;
        // And back again: the first size comes back too.
        const DesktopRect again =
            placeAroundCentre(placeAroundCentre(turned, c.wantedHeight, c.wantedWidth, c.display),
                              c.wantedWidth, c.wantedHeight, c.display);
        EXPECT_EQ((DesktopSize{again.width, again.height}), opened) << c.what;
    }
}

// The decorations are taken from the room before the share.
TEST(WindowPlacementTest, DecorationsTakeTheirRoomFirst) {
    const DesktopSize fitted = fitWindowSize(2000, 1000, {0, 0, 1000, 1000}, {0, 0, 0, 0});
    EXPECT_EQ(fitted, (DesktopSize{900, 450}));
    const DesktopSize framed = fitWindowSize(2000, 1000, {0, 0, 1000, 1000}, {50, 30, 50, 30});
    EXPECT_EQ(framed, (DesktopSize{810, 405}));
}
