#include "sharing/SharingAlerts.h"

#include <memory>

#include "platform/SystemActionSheet.h"
#include "sharing/SharingKit.h"

namespace nembrix {

void SharingAlerts::sharerFinishedSending(Sharer& sharer) {
    // Posts to Facebook and Twitter are only kept for posting on the desktop.
    const char* title = sharer.name() == kEmailSharer        ? "E-mail ready"
                        : sharer.name() == kPhotoAlbumSharer ? "Saved to Photo Album"
                                                             : "Saved for posting";
    std::make_shared<AlertView>(title, sharer.resultMessage(), "Close")->show();
}

void SharingAlerts::sharerFailedWithError(Sharer&, const std::string& error, bool) {
    std::make_shared<AlertView>("Sharing failed", error, "Close")->show();
}

}  // namespace nembrix
