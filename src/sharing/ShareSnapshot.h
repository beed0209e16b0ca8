#pragma once

namespace nembrix {

class SnapshotCatalogue;

// "share": the share screen over the phone screen, Facebook logged in (so the logout bar shows),
// with a kit whose folders are temporary.
void addSharingSnapshots(SnapshotCatalogue& catalogue);

}  // namespace nembrix
