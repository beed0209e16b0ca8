#pragma once

namespace nembrix {

class SnapshotCatalogue;

// "gallery-grid" (12 stored sets), "gallery-select" (two of them marked), "photo-browser",
// "photo-browser-bars-hidden" and "framed-thumbnail", each drawn from a temporary store made of
// the sample pictures.
void addGallerySnapshots(SnapshotCatalogue& catalogue);

}  // namespace nembrix
