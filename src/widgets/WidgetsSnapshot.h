#pragma once

#include <memory>
#include <string>

#include "platform/View.h"

namespace nembrix {

// A screen showing every shared widget at rest: a label bubble, the action sheet, the timer
// switch, the delay slider, both lamps and a bar of bar buttons. `landscape` lays it out on a
// landscape screen with the sheet turned by a quarter turn. The main run loop must be on the
// virtual clock; the sheet's slide-in is run to its end.
class ESActionSheet;

struct WidgetsScreen {
    ViewPtr root;
    // Shown, so it keeps itself alive until closed.
    std::shared_ptr<ESActionSheet> sheet;
};
WidgetsScreen makeWidgetsScreen(bool landscape);

// Writes the widgets screen at scale 2 as PNG; `name` is "widgets" or "widgets-landscape".
// False (with a log line) for an unknown name or an unwritable file.
bool writeWidgetsSnapshot(const std::string& name, const std::string& path);

class SnapshotCatalogue;
// Adds "widgets" and "widgets-landscape".
void addWidgetsSnapshots(SnapshotCatalogue& catalogue);

}  // namespace nembrix
