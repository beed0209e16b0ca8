#pragma once

#include <memory>

#include "sharing/Sharer.h"

namespace nembrix {

class SharingKit;

// The kit's sharers; SharingKit::makeSharer hands them out by target name.
std::unique_ptr<Sharer> makeEmailSharer(SharingKit& kit);
std::unique_ptr<Sharer> makePhotoAlbumSharer(SharingKit& kit);
// Facebook, Twitter and Instagram: the post is written to the pending folder. Facebook logs in
// through the kit's own flow first when no session is kept.
std::unique_ptr<Sharer> makePendingPostSharer(SharingKit& kit, const std::string& name);
// Copy (the picture on the clipboard as an image), Open With (handed to the desktop's
// application for pictures) and Show in Folder (the file manager at the saved picture). Each
// saves the picture under "shared" in the documents first and reports done only when the desktop
// tool said it did its part; otherwise it fails naming the saved file.
std::unique_ptr<Sharer> makeDesktopSharer(SharingKit& kit, const std::string& name);

}  // namespace nembrix
