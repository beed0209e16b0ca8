#pragma once

#include "sharing/Sharer.h"

namespace nembrix {

// The sharing kit's own screens: an alert when a share failed, and one telling where an e-mail
// or an album picture went. The application installs it as the kit's default delegate.
class SharingAlerts : public SharerDelegate {
  public:
    void sharerFinishedSending(Sharer& sharer) override;
    void sharerFailedWithError(Sharer& sharer, const std::string& error,
                               bool shouldRelogin) override;
};

}  // namespace nembrix
