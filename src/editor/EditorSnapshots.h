#pragma once

namespace nembrix {

class SnapshotCatalogue;

// Adds the editing screens' states, made headless on the virtual clock from the bundled sample
// pictures: "processing" (the band at about half), "option-selector", "editor",
// "editor-touch-up" (in the middle of a stroke, the brush callout shown), "editor-effects" (the
// strip open, "Posterize" chosen) and "editor-landscape".
void addEditorSnapshots(SnapshotCatalogue& catalogue);

}  // namespace nembrix
