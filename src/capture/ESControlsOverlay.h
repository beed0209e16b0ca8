#pragma once

#include <memory>

#include "capture/ESSlidingOverlay.h"
#include "platform/View.h"

namespace nembrix {

// The desktop's keyboard and mouse controls (the phone's buttons, turning, pinching, going back)
// as an overlay over the capture screen, in the info overlay's look. Shown at the first start
// until it is tapped away once (remembered in the settings as "desktopControlsSeen"), and again
// from the info overlay. Only the desktop application offers it (setOffered); elsewhere the
// screens never show it.
class ESControlsOverlay {
  public:
    static void setOffered(bool offered);
    static bool isOffered();
    // Tapped away once, in this or an earlier run.
    static bool wasSeen();

    ESControlsOverlay();
    ~ESControlsOverlay();
    ESControlsOverlay(const ESControlsOverlay&) = delete;
    ESControlsOverlay& operator=(const ESControlsOverlay&) = delete;

    const ViewPtr& view() const { return view_; }
    bool isShown() const { return shown_; }
    // Over everything else in `parent`, filling it.
    void show(View& parent, bool animated);
    // Hides it and remembers that it was seen.
    void hide(bool animated);

  private:
    ViewPtr view_;
    std::unique_ptr<ESSlidingOverlay> sliding_;
    bool shown_ = false;
};

}  // namespace nembrix
