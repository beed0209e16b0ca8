#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/WorkQueue.h"
#include "platform/View.h"
#include "platform/devices/CaptureDevice.h"

namespace nembrix {

// A camera bound to a session. create() opens the camera and answers null (with `error`) when it
// is missing or busy.
class CaptureDeviceInput {
  public:
    static std::shared_ptr<CaptureDeviceInput> create(std::shared_ptr<CaptureDevice> device,
                                                      std::string* error);
    explicit CaptureDeviceInput(std::shared_ptr<CaptureDevice> device)
        : device_(std::move(device)) {}
    ~CaptureDeviceInput();
    const std::shared_ptr<CaptureDevice>& device() const { return device_; }

  private:
    std::shared_ptr<CaptureDevice> device_;
};

// The path from a camera input to the still output. Our cameras always support an orientation:
// it becomes the orientation tag of the picture.
struct CaptureConnection {
    bool hasVideoInputPort = true;
    bool supportsVideoOrientation = true;
    int32_t videoOrientation = DeviceOrientationPortrait;
};

class CaptureSession;

// Delivers still pictures as JPEG data. The completion runs on the session's camera thread with
// the data, or with nothing when the camera delivered no picture.
class StillImageOutput {
  public:
    using Completion = std::function<void(std::optional<Bytes> jpeg)>;

    void setOutputSettings(std::map<std::string, std::string> settings) {
        outputSettings_ = std::move(settings);
    }
    const std::map<std::string, std::string>& outputSettings() const { return outputSettings_; }
    // One connection while the session has a camera input, none otherwise.
    std::vector<std::shared_ptr<CaptureConnection>> connections() const;
    void captureStillImageAsynchronously(const std::shared_ptr<CaptureConnection>& connection,
                                         Completion completion);

  private:
    friend class CaptureSession;
    std::map<std::string, std::string> outputSettings_;
    CaptureSession* session_ = nullptr;
    std::shared_ptr<CaptureConnection> connection_;
};

// A camera session: one camera input, outputs, a preset and a camera thread on which stills are
// taken. Used from the main thread.
class CaptureSession {
  public:
    CaptureSession();
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    bool canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const;
    void addInput(std::shared_ptr<CaptureDeviceInput> input);
    const std::vector<std::shared_ptr<CaptureDeviceInput>>& inputs() const { return inputs_; }
    bool canAddOutput(const std::shared_ptr<StillImageOutput>& output) const;
    void addOutput(std::shared_ptr<StillImageOutput> output);
    void setSessionPreset(std::string preset) { preset_ = std::move(preset); }
    const std::string& sessionPreset() const { return preset_; }

    void startRunning();
    void stopRunning();
    bool isRunning() const { return running_; }

    // The newest preview frame of the camera input while running.
    std::optional<Picture> previewFrame() const;
    WorkQueue& cameraQueue() { return cameraQueue_; }

  private:
    std::vector<std::shared_ptr<CaptureDeviceInput>> inputs_;
    std::vector<std::shared_ptr<StillImageOutput>> outputs_;
    std::string preset_;
    bool running_ = false;
    // Last member: pending stills finish before the inputs go.
    WorkQueue cameraQueue_{"camera"};
};

enum class VideoGravity { Resize, ResizeAspect, ResizeAspectFill };

// The live picture of a session, drawn black where there is no frame (no camera, not running).
// Like a phone's camera screen, which stays upright while the sensor's long side runs along the
// screen's long side, frames are shown turned by `previewOrientation` (a quarter turn, "Right",
// for a back camera); pictures retagged the same way line up with the preview. Without one
// (a desk camera, fixed to the world) each frame is shown by its own tag, so upright.
class CaptureVideoPreviewLayer : public View {
  public:
    explicit CaptureVideoPreviewLayer(std::shared_ptr<CaptureSession> session);
    const std::shared_ptr<CaptureSession>& session() const { return session_; }
    void setPreviewOrientation(std::optional<ImageOrientation> o) {
        previewOrientation_ = o;
        lastImage_.reset();
    }
    std::optional<ImageOrientation> previewOrientation() const { return previewOrientation_; }
    void setVideoGravity(VideoGravity gravity) { gravity_ = gravity; }
    VideoGravity videoGravity() const { return gravity_; }
    void draw(cairo_t* cr, const Rect& rect) override;

  private:
    // The pixels of the newest frame the session has (null: none).
    const unsigned char* newestFrameData() const;
    // Windows draw only when something changed, and frames arrive on the camera's thread: on the
    // real clock, after each draw the layer looks for a new frame at the camera's pace and marks
    // itself for drawing when one came (or the frames stopped).
    void watchForNewFrames();

    std::shared_ptr<CaptureSession> session_;
    const unsigned char* shownData_ = nullptr;
    bool watching_ = false;
    VideoGravity gravity_ = VideoGravity::ResizeAspect;
    std::optional<ImageOrientation> previewOrientation_ = ImageOrientationRight;
    // The last frame drawn, so an unchanged frame is not converted again.
    cv::Mat lastPixels_;
    ImagePtr lastImage_;
};

}  // namespace nembrix
