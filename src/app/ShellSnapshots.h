#pragma once

#include "widgets/SnapshotCatalogue.h"

namespace nembrix {

// Screen states that cross screen folders, so only the shell can make them: "editor-stored" and
// "editor-stored-landscape", the editor of a stored set reached as a person reaches it (a
// thumbnail of the grid tapped, then the photo browser's Edit), once the set is reprocessed.
void addShellSnapshots(SnapshotCatalogue& catalogue);

// Every named state of the application: each screen folder's and the shell's.
SnapshotCatalogue makeApplicationSnapshotCatalogue();

}  // namespace nembrix
