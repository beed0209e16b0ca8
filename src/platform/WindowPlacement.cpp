#include "platform/WindowPlacement.h"

#include <algorithm>
#include <cmath>

namespace nembrix {

DesktopSize fitWindowSize(int wantedWidth, int wantedHeight, const DesktopRect& display,
                          const WindowDecorations& d) {
    double width = std::max(1, wantedWidth), height = std::max(1, wantedHeight);
    const int roomW = display.width - d.left - d.right, roomH = display.height - d.top - d.bottom;
    if (roomW > 0 && roomH > 0) {
        const double shrink = std::min(
            {1.0, kWindowDisplayShare * roomW / width, kWindowDisplayShare * roomH / height});
        width *= shrink, height *= shrink;
    }
    // Down to whole pixels; the small allowance keeps an exact fit from losing one to rounding.
    return {std::max(1, int(std::floor(width + 1e-6))),
            std::max(1, int(std::floor(height + 1e-6)))};
}

DesktopRect placeAroundCentre(const DesktopRect& window, int wantedWidth, int wantedHeight,
                              const DesktopRect& display, const WindowDecorations& d) {
    // Twice the centre, so an odd width keeps it exactly.
    const int centreX2 = 2 * window.x + window.width, centreY2 = 2 * window.y + window.height;
    const DesktopSize size = fitWindowSize(wantedWidth, wantedHeight, display, d);
    const int roomW = display.width - d.left - d.right, roomH = display.height - d.top - d.bottom;
    DesktopRect turned;
    turned.width = size.width, turned.height = size.height;
    turned.x = (centreX2 - turned.width) / 2;
    turned.y = (centreY2 - turned.height) / 2;
    if (roomW <= 0 || roomH <= 0)
        return turned;
    // Inside the display, decorations included; the left and top edges win on a tie.
    turned.x = std::clamp(
        turned.x, display.x + d.left,
        std::max(display.x + d.left, display.x + display.width - d.right - turned.width));
    turned.y = std::clamp(
        turned.y, display.y + d.top,
        std::max(display.y + d.top, display.y + display.height - d.bottom - turned.height));
    return turned;
}

}  // namespace nembrix
