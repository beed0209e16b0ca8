#pragma once

namespace nembrix {

class ActivityIndicatorView;

// What the painting view needs from the screen that hosts it: the spinner shown while a stroke is
// applied, the undo button and the brush callout. The editor implements it; keeping it this
// narrow lets the painting view be used and tested without a whole editor.
class ESPaintingEditor {
  public:
    virtual ~ESPaintingEditor() = default;
    virtual ActivityIndicatorView* activity() = 0;
    virtual void undoAvailable(bool available) = 0;
    virtual void hideBrushView() = 0;
};

}  // namespace nembrix
