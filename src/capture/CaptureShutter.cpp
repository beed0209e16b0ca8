// The capture screen's shutter: taking a still (by hand or by the timer), treating it when it
// arrives, and the end of capture once the set is complete.
#include "capture/ESCameraCaptureViewController.h"

#include "common/Log.h"
#include "imagesets/ESCapturedImageSet.h"
#include "platform/RunLoop.h"

namespace nembrix {

void ESCameraCaptureViewController::onTakePicture() {
    if (_autoTimerEnabled) {
        const int32_t initial = _captureDelay * 1000;
        autoTimer_->setInitialDelay(initial);
        autoTimer_->setInterPictureDelay(std::min(initial, (_captureDelay / 2) * 1000 + 5000));
        autoTimer_->setSubjectPictures(capturedCount() == 0 ? appearances_
                                                            : subjectPicturesOfSet());
        std::weak_ptr<bool> alive = alive_;
        autoTimer_->startCaptureWithBlock(
            [this, alive] {
                if (!alive.expired())
                    onTakePictureInternal();
            },
            [this, alive](int seconds) {
                if (!alive.expired())
                    parts_.countdown->setText(std::to_string(seconds));
            });
        parts_.cancel->setEnabled(true);
        parts_.gallery->setEnabled(false);
        parts_.settings->setEnabled(false);
        parts_.capture->setEnabled(false);
        AnimationOptions options;
        options.curve = AnimationCurve::EaseIn;
        animate(
            0.2,
            [&] {
                parts_.cancel->setAlpha(1);
                parts_.gallery->setAlpha(0);
            },
            {}, options);
    } else {
        parts_.capture->setEnabled(false);
        onTakePictureInternal();
    }
}

void ESCameraCaptureViewController::onTakePictureInternal() {
    std::shared_ptr<CaptureConnection> connection;
    if (captureManager_ && captureManager_->stillImageOutput())
        for (auto& c : captureManager_->stillImageOutput()->connections())
            if (c->hasVideoInputPort) {
                connection = c;
                break;
            }
    if (!connection || !captureManager_->hasCamera()) {
        // Without a camera (none added, or one whose start failed) the shutter says why nothing
        // happens rather than doing nothing.
        parts_.capture->setEnabled(true);
        if (captureManager_ && !captureManager_->hasCamera())
            showAlert(kNoCameraTitle, kNoCameraMessage);
        return;
    }
    if (connection->supportsVideoOrientation) {
        ESLog("Configuring capturing orientation to %d", pictureOrientation_);
        // Before any portrait or landscape reading the camera is taken as held upright.
        connection->videoOrientation = pictureOrientation_ ? pictureOrientation_ : 1;
    }
    parts_.spinner->setHidden(false);
    parts_.spinner->startAnimating();
    captureManager_->lockFocus(true, true);
    const auto previewOrientation = captureManager_->previewLayer()
                                        ? captureManager_->previewLayer()->previewOrientation()
                                        : std::optional<ImageOrientation>(ImageOrientationRight);
    std::weak_ptr<bool> alive = alive_;
    captureManager_->stillImageOutput()->captureStillImageAsynchronously(
        connection, [this, alive, previewOrientation](std::optional<Bytes> jpeg) {
            // Camera thread: decoding and reduction happen here, off the main thread.
            std::optional<CapturedStill> still;
            bool hadData = jpeg && !jpeg->empty();
            if (!hadData)
                ESLog("Cannot access imageData!");
            else
                still = prepareCapturedStill(*jpeg, previewOrientation);
            RunLoop::main().dispatchAsync([this, alive, hadData, still = std::move(still)] {
                if (alive.expired())
                    return;
                if (!still) {
                    restoreShutterAfterFailure();
                    // Said on screen: a shutter that silently does nothing looks broken.
                    showAlert("Picture not used",
                              hadData ? "The camera delivered a picture that can't be read (a "
                                        "damaged or unfinished file). Please take the next one."
                                      : "The camera delivered no picture. Please try again.");
                    return;
                }
                autoTimer_->imageCaptured();
                processCapturedImage(*still, true);
            });
        });
}

void ESCameraCaptureViewController::restoreShutterAfterFailure() {
    // Nothing was stored: the shutter works again at once (the timer keeps waiting for a picture).
    parts_.spinner->stopAnimating();
    parts_.spinner->setHidden(true);
    if (!_autoTimerEnabled)
        parts_.capture->setEnabled(true);
}

void ESCameraCaptureViewController::processCapturedImage(const CapturedStill& still,
                                                         bool liveCapture) {
    if (!_autoTimerEnabled)
        parts_.capture->setEnabled(true);
    ESLog("Original image orientation: %s", imageOrientationName(still.picture.imageOrientation()));
    // A picture of another size than the first cannot be combined with it.
    if (auto& first = _imageSet.image1(); first && first->isInitialized()) {
        const cv::Mat& firstPixels = first->mat();
        if (firstPixels.cols != still.picture.pixelWidth() ||
            firstPixels.rows != still.picture.pixelHeight()) {
            ESLog("Images must have the same size!");
            restoreShutterAfterFailure();
            showAlert("Picture not used",
                      "The camera delivered a picture of another size than the first one. "
                      "Please take it again.");
            return;
        }
    }
    auto capture = ESCapturedImage::initWithUIImage(still.picture);
    const int n = storeCapture(std::move(capture), still.picture.imageOrientation(), liveCapture);
    if (liveCapture && n > 0) {
        // On disk as soon as it is taken: a program that ends now still leaves the pictures for
        // the next start to finish.
        ESCapturedImageSet* set = &_imageSet;
        const int which = n > subjectPicturesOfSet() ? 0 : n;
        set->queue().async(
            [set, which, picture = still.picture] { set->writeTemporaryCapture(which, picture); });
    }
    numOfCapturedImagesChangedTo(n);
    if (capturedCount() == subjectPicturesOfSet() + 1) {
        allImagesCaptured(liveCapture);
        return;
    }
    parts_.spinner->stopAnimating();
    parts_.spinner->setHidden(true);
    showImageInLandscapeOrientation(still.ghost);
    showCaptureBubble();
}

int ESCameraCaptureViewController::storeCapture(std::shared_ptr<ESCapturedImage> capture,
                                                ImageOrientation tag, bool liveCapture) {
    auto initialized = [](const std::shared_ptr<ESCapturedImage>& image) {
        return image && image->isInitialized();
    };
    if (!initialized(_imageSet.image1())) {
        if (liveCapture)
            keepCurrentOrientation(tag);
        // The count chosen in the settings holds from the first picture on.
        _imageSet.setAppearanceCount(appearances_);
        ESLog("Setting image 1");
        _imageSet.setImage1(std::move(capture));
        firstShotMotion_ = lastMotion_;
        return 1;
    }
    const int subjects = subjectPicturesOfSet();
    for (int which = 2; which <= subjects; ++which) {
        if (initialized(_imageSet.image(which)))
            continue;
        ESLog("Setting image %d", which);
        _imageSet.setImage(which, std::move(capture));
        return which;
    }
    if (!initialized(_imageSet.imageBack())) {
        ESLog("Setting image %d", subjects + 1);
        _imageSet.setImageBack(std::move(capture));
        return subjects + 1;
    }
    return 0;
}

void ESCameraCaptureViewController::showImageInLandscapeOrientation(const Picture& ghost) {
    parts_.ghost->setImage(Image::fromPicture(ghost));
    parts_.ghost->setHidden(false);
    parts_.ghost->setAlpha(0.5);
}

bool writeCapturedFiles(ESCapturedImageSet& set) {
    ESLog("Created temporary image names: %s, %s, %s", "temp_1.jpg", "temp_2.jpg", "temp_back.jpg");
    for (int which = 3; which <= set.appearanceCount(); ++which)
        ESLog("Created temporary image name: temp_%d.jpg", which);
    if (set.writeTemporaryFiles()) {
        for (int which = 1; which <= set.appearanceCount(); ++which)
            if (set.image(which))
                set.image(which)->flushUIImage();
        if (set.imageBack())
            set.imageBack()->flushUIImage();
        return true;
    }
    // The pictures stay in memory and are processed from there; whatever keeps the files from
    // being written (a full disk, an unusable documents folder) is what the save then reports,
    // with the photo still on screen.
    ESLog(
        "allImagesCaptured: the temporary files could not be written, the pictures stay in "
        "memory");
    return false;
}

void ESCameraCaptureViewController::allImagesCaptured(bool writeFiles) {
    if (writeFiles) {
        ESCapturedImageSet* set = &_imageSet;
        set->queue().async([set] { writeCapturedFiles(*set); });
    }
    finishCapture();
}

void ESCameraCaptureViewController::finishCapture() {
    numOfCapturedImagesChangedTo(0);
    stopCapture();
    parts_.spinner->stopAnimating();
    parts_.spinner->setHidden(true);
    hideOverlays(true);
    if (handOver_)
        handOver_(*this);
}

void ESCameraCaptureViewController::onFinishCapture() {
    // More than two subject pictures cannot be told apart without the background.
    if (subjectPicturesOfSet() > 2)
        return;
    animate(0.3, [&] {
        parts_.finish->setAlpha(0);
        parts_.confirm->setAlpha(1);
    });
    parts_.confirm->setEnabled(true);
    bubbleShowsSkipHint_ = true;
    setBubbleText("Skipping background picture may\nrequire more touching up.", 0);
}

void ESCameraCaptureViewController::onFinishCaptureConfirmation() {
    if (subjectPicturesOfSet() > 2)
        return;
    allImagesCaptured(true);
}

}  // namespace nembrix
