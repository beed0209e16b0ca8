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

// Where a window of `wanted` size goes that is now at `window` (the device turned, so its sides
// swap): around the same centre, shrunk to the display (keeping its shape) when larger, then
// moved inside the display with its decorations. An empty display leaves it around its centre.
DesktopRect placeAroundCentre(const DesktopRect& window, int wantedWidth, int wantedHeight,
                              const DesktopRect& display,
                              const WindowDecorations& decorations = {});

}  // namespace nembrix
