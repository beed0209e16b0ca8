#pragma once

namespace nembrix {

class SnapshotCatalogue;

// Adds the capture screen's states, drawn with the folder camera on the bundled street samples:
// capture-step1, capture-step2 (ghost of the first picture), capture-timer (countdown running),
// capture-moved (movement warning), capture-landscape (device turned before the first picture,
// drawn as the person holding it sees it) and info-overlay (first appearance).
void addCaptureSnapshots(SnapshotCatalogue& catalogue);

}  // namespace nembrix
