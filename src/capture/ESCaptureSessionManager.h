#pragma once

#include <memory>

#include "platform/devices/CaptureSession.h"

namespace nembrix {

// The capture screen's camera: the default camera as input, a still output delivering JPEG data
// at the photo preset, the live preview, the flash mode, and locking focus, exposure and white
// balance around a shot. A new manager is made each time the camera starts.
class ESCaptureSessionManager {
  public:
    ESCaptureSessionManager();
    ~ESCaptureSessionManager();
    ESCaptureSessionManager(const ESCaptureSessionManager&) = delete;
    ESCaptureSessionManager& operator=(const ESCaptureSessionManager&) = delete;

    void addVideoInput();
    void addVideoOutput();
    void addVideoPreviewLayer();

    const std::shared_ptr<CaptureSession>& captureSession() const { return captureSession_; }
    const std::shared_ptr<StillImageOutput>& stillImageOutput() const { return stillImageOutput_; }
    const std::shared_ptr<CaptureVideoPreviewLayer>& previewLayer() const { return previewLayer_; }
    const std::shared_ptr<CaptureDevice>& videoDevice() const { return videoDevice_; }

    bool isFrontFacingCamera() const;
    // True once a camera was opened as the session's input.
    // A camera was added and has not failed to start (a webcam starts after it is added).
    bool hasCamera() const;
    // A camera fixed to the world (webcam, folder): its pictures are upright as delivered.
    bool isDeskCamera() const;
    // Locks (or returns to continuous) focus, and white balance with exposure, where supported.
    void lockFocus(bool lockFocus, bool lockExposure);
    int32_t flashMode() const;
    void setFlashMode(int32_t mode);
    // Stops the session and lets go of it, its output and its preview.
    void clear();

  private:
    std::shared_ptr<CaptureSession> captureSession_;
    std::shared_ptr<CaptureDevice> videoDevice_;
    std::shared_ptr<StillImageOutput> stillImageOutput_;
    std::shared_ptr<CaptureVideoPreviewLayer> previewLayer_;
};

}  // namespace nembrix
