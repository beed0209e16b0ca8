/*
 * Builds a camera session piece by piece and drives the device's focus, exposure, white balance
 * and flash. The constructor makes an empty session; addVideoInput picks the device, and
 * addVideoOutput and addVideoPreviewLayer attach to the same session. The input comes first,
 * because the preview's orientation is chosen from the device. clear leaves the session pointer
 * null, so the add methods must not follow it.
 */
#include "capture/ESCaptureSessionManager.h"

#include "common/Log.h"

namespace nembrix {

// Asks the session rather than videoDevice_, which stays set even when its input could not be
// created or added.
bool ESCaptureSessionManager::hasCamera() const {
    if (!captureSession_ || captureSession_->inputs().empty())
        return false;
    const auto& source = captureSession_->inputs().front()->device()->source();
    return source && !source->failedToOpen();
}

ESCaptureSessionManager::ESCaptureSessionManager()
    : captureSession_(std::make_shared<CaptureSession>()) {}

ESCaptureSessionManager::~ESCaptureSessionManager() {
    clear();
}

void ESCaptureSessionManager::addVideoInput() {
    videoDevice_ = CaptureDevice::defaultDevice();
    if (!videoDevice_)
        return;
    std::string error;
    auto input = CaptureDeviceInput::create(videoDevice_, &error);
    if (!input) {
        ESLog("Couldn't create video capture device!");
        return;
    }
    if (captureSession_->canAddInput(input))
        captureSession_->addInput(input);
    else
        ESLog("Couldn't add video input!");
}

void ESCaptureSessionManager::addVideoOutput() {
    stillImageOutput_ = std::make_shared<StillImageOutput>();
    stillImageOutput_->setOutputSettings({{"codec", "jpeg"}});
    captureSession_->addOutput(stillImageOutput_);
    captureSession_->setSessionPreset("photo");
}

void ESCaptureSessionManager::addVideoPreviewLayer() {
    previewLayer_ = View::create<CaptureVideoPreviewLayer>(captureSession_);
    previewLayer_->setOpaque(false);
    previewLayer_->setVideoGravity(VideoGravity::ResizeAspectFill);
    // A desk camera gets no orientation. With no device both tests answer false, which gives
    // ImageOrientationRight.
    if (isDeskCamera())
        previewLayer_->setPreviewOrientation(std::nullopt);
    else
        previewLayer_->setPreviewOrientation(isFrontFacingCamera() ? ImageOrientationLeftMirrored
                                                                   : ImageOrientationRight);
}

bool ESCaptureSessionManager::isFrontFacingCamera() const {
    return videoDevice_ && videoDevice_->position() == DevicePositionFront;
}

bool ESCaptureSessionManager::isDeskCamera() const {
    return videoDevice_ && videoDevice_->isFixedToWorld();
}

void ESCaptureSessionManager::lockFocus(bool lockFocus, bool lockExposure) {
    // A refused lock leaves every setting as it was. After a successful one there is no early
    // return, so the unlock is always reached.
    if (!videoDevice_ || !videoDevice_->lockForConfiguration())
        return;
    CaptureDevice& d = *videoDevice_;
    // For example, lockFocus(true, false) locks focus and sets white balance and exposure to
    // continuous. A mode the device lacks is skipped without affecting the others.
    const int32_t focus = lockFocus ? FocusModeLocked : FocusModeContinuous;
    if (d.isFocusModeSupported(focus))
        d.setFocusMode(focus);
    const int32_t balance = lockExposure ? WhiteBalanceModeLocked : WhiteBalanceModeContinuous;
    if (d.isWhiteBalanceModeSupported(balance))
        d.setWhiteBalanceMode(balance);
    const int32_t exposure = lockExposure ? ExposureModeLocked : ExposureModeContinuous;
    if (d.isExposureModeSupported(exposure))
        d.setExposureMode(exposure);
    d.unlockForConfiguration();
}

int32_t ESCaptureSessionManager::flashMode() const {
    return videoDevice_ ? videoDevice_->flashMode() : FlashModeOff;
}

void ESCaptureSessionManager::setFlashMode(int32_t mode) {
    if (!videoDevice_ || !videoDevice_->lockForConfiguration())
        return;
    if (videoDevice_->isFlashModeSupported(mode))
        videoDevice_->setFlashMode(mode);
    videoDevice_->unlockForConfiguration();
}

void ESCaptureSessionManager::clear() {
    // Capture stops before the pointers go. The null checks let the destructor run this again
    // after an explicit clear. videoDevice_ is kept, so flashMode and the camera position queries
    // still answer.
    if (captureSession_)
        captureSession_->stopRunning();
    if (previewLayer_)
        previewLayer_->removeFromSuperview();
    previewLayer_.reset();
    stillImageOutput_.reset();
    captureSession_.reset();
}

}  // namespace nembrix
