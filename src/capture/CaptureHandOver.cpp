#include "capture/CaptureHandOver.h"

#include "capture/ESCameraCaptureViewController.h"
#include "editor/ESImageEditor.h"
#include "editor/ESImageProcessingController.h"
#include "platform/NavigationController.h"

namespace nembrix {

void presentProcessingAndEditor(ESCameraCaptureViewController& capture) {
    ESCapturedImageSet* set = &capture.imageSet();
    auto editor = std::make_shared<ESImageEditor>(set, capture.store());
    editor->currentImage = -1;
    editor->imageSelectorShown = false;
    editor->imageIsProcessed = false;
    auto processing = std::make_shared<ESImageProcessingController>(set);
    processing->currentImage = -1;
    processing->editor = editor;
    // The processing job is queued behind the temporary files on the set's serial queue, so the
    // files exist before processing reads the pictures.
    auto navigation = std::make_shared<NavigationController>(editor);
    navigation->pushViewController(processing, false);
    capture.presentViewController(navigation, true);
}

}  // namespace nembrix
