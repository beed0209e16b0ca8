#pragma once

namespace nembrix {

// A rectangle of the desktop in window units (pixels of the display's coordinates).
struct DesktopRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const DesktopRect&) const = default;
};

// What the desktop adds around the window's content (title bar and frame).
struct WindowDecorations {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct DesktopSize {
    int width = 0, height = 0;
    bool operator==(const DesktopSize&) const = default;
};

// Share of the display's room a window may take: a margin stays around it.
inline constexpr double kWindowDisplayShare = 0.9;

// The one rule for a window's size, as it opens and as it turns: `wanted`, its shape kept, shrunk
// (never grown) to at most kWindowDisplayShare of the room the display leaves inside the
// decorations, in whole pixels. An empty display leaves it as wanted.
DesktopSize fitWindowSize(int wantedWidth, int wantedHeight, const DesktopRect& display,
                          const WindowDecorations& decorations = {});

// Where a window of `wanted` size goes that is now at `window` (the device turned, so its sides
// swap): sized by fitWindowSize(), around the same centre, then moved inside the display with its
// decorations. An empty display leaves it around its centre.
DesktopRect placeAroundCentre(const DesktopRect& window, int wantedWidth, int wantedHeight,
                              const DesktopRect& display,
                              const WindowDecorations& decorations = {});

}  // namespace nembrix
