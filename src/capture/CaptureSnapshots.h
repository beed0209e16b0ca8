#pragma once

namespace nembrix {

class SnapshotCatalogue;

// Adds the capture screen's states, drawn with the folder camera on the bundled street samples:
// capture-step1, capture-step2 (ghost of the first picture), capture-timer (countdown running),
// capture-moved (movement warning), capture-landscape (device turned before the first picture,
// drawn as the person holding it sees it), info-overlay (first appearance) and controls-overlay
// (the desktop's keyboard and mouse over it, as its first start shows them).
void addCaptureSnapshots(SnapshotCatalogue& catalogue);

}  // namespace nembrix
