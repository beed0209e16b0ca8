#pragma once

#include <memory>

#include "ImageProcessing/EngineHooks.h"
#include "editor/ESPaintingEditor.h"
#include "platform/ViewController.h"

namespace nembrix {

class ESCapturedImageSet;

// The screen on which the user looks at a result, touches it up, gives it an effect and saves it.
class ESImageEditor : public ViewController, public ESPaintingEditor, public ProgressReceiver {
  public:
    explicit ESImageEditor(ESCapturedImageSet* imageSet = nullptr);

    int32_t currentImage = -1;
    bool imageIsProcessed = false;
    bool imageSelectorShown = false;

    ActivityIndicatorView* activity() override { return nullptr; }
    void undoAvailable(bool) override {}
    void hideBrushView() override {}
    void updateProgressFromEngine(float) override {}

  private:
    ESCapturedImageSet& _imageSet;
};

}  // namespace nembrix
