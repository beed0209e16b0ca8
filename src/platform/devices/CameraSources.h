#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/CaptureDevice.h"
#include "webcam/WebcamInterface.h"

namespace nembrix {

// A webcam (V4L2), driven by the webcam module (WebcamModule.h), loaded when a webcam is opened.
// The module's thread keeps the newest frame for the preview, at a light size and rate. A still
// at the "photo" preset is taken at the largest size the driver offers (the module switches the
// stream over for it and back); otherwise it is the newest preview frame. Either is encoded as
// JPEG with the orientation tag asked for. Without the device the camera does not open. With it,
// open() answers at once and the module is loaded and the device started on a thread of its own
// (a few hundred libraries and a driver's start take seconds, which the window's first frame must
// not wait for); until then there is no preview, a still waits for the start, and a start that
// fails is said in the log and by failedToOpen() (see CameraFrameSource).
class WebcamFrameSource : public CameraFrameSource {
  public:
    explicit WebcamFrameSource(int index);
    // Through `module` instead of the loaded one, without looking for the device: for tests.
    WebcamFrameSource(int index, const NembrixWebcamInterface* module);
    ~WebcamFrameSource() override;
    // Whether /dev/video<index> is there: without it there is nothing to load the module for.
    static bool deviceExists(int index);
    bool open() override;
    bool failedToOpen() const override;
    void close() override;
    std::optional<Bytes> takeStill(ImageOrientation orientation) override;
    std::optional<Picture> previewFrame() override;
    void setPreset(const std::string& preset) override { photoPreset_ = preset == "photo"; }
    // Waits at most `seconds` for the start begun by open(); true when the camera is running.
    bool waitUntilOpened(double seconds);

  private:
    struct Opening;
    struct Started {
        const NembrixWebcamInterface* module = nullptr;
        // Closed when the last user lets go: a still being taken keeps the camera until it is done.
        std::shared_ptr<NembrixWebcam> webcam;
    };
    static void start(const std::shared_ptr<Opening>& opening, int index,
                      const NembrixWebcamInterface* givenModule);
    // The running camera, or nothing while it starts, after it failed or once closed.
    Started started() const;

    const int index_;
    const NembrixWebcamInterface* const givenModule_ = nullptr;
    std::atomic<bool> photoPreset_{false};
    mutable std::mutex mutex_;
    // Shared with the thread that starts the camera; the thread is joined only when it is done or
    // when the source goes, so closing never waits for a start.
    std::shared_ptr<Opening> opening_;
    std::thread starter_;
    // The module's number of the frame in `preview_`, so a frame is copied out once.
    uint64_t previewNumber_ = 0;
    std::optional<Picture> preview_;
};

// The JPEG files of a folder (".jpg"/".jpeg", sorted by name) as a camera: each still is the next
// file, unchanged, starting over after the last; the preview shows the file the next still will
// be. Lets a person without a webcam run the whole capture flow on sample pictures.
class FolderFrameSource : public CameraFrameSource {
  public:
    explicit FolderFrameSource(std::string directory) : directory_(std::move(directory)) {}
    // False when the folder holds no JPEG file.
    bool open() override;
    void close() override {}
    std::optional<Bytes> takeStill(ImageOrientation orientation) override;
    std::optional<Picture> previewFrame() override;
    const std::vector<std::string>& files() const { return files_; }

  private:
    std::string directory_;
    std::vector<std::string> files_;
    std::mutex mutex_;
    size_t next_ = 0;
    size_t previewIndex_ = size_t(-1);
    std::optional<Picture> preview_;
};

// A camera that tests script: each still takes the next queued answer (JPEG data, or nothing for
// a camera that delivers no picture); an empty queue delivers nothing.
class ScriptedFrameSource : public CameraFrameSource {
  public:
    void setOpens(bool opens) { opens_ = opens; }
    // The opened camera fails as a webcam whose start failed does: failedToOpen() turns true and
    // the notice is posted on the main thread.
    void failAfterOpening();
    bool failedToOpen() const override { return failed_; }
    void queueStill(std::optional<Bytes> jpeg);
    void setPreview(std::optional<Picture> preview);
    int stillsTaken() const { return stillsTaken_; }
    ImageOrientation lastOrientation() const { return lastOrientation_; }
    bool isOpen() const { return open_; }

    bool open() override;
    void close() override { open_ = false; }
    std::optional<Bytes> takeStill(ImageOrientation orientation) override;
    std::optional<Picture> previewFrame() override;
    void setPreset(const std::string& preset) override;
    std::string preset() const;

  private:
    mutable std::mutex mutex_;
    std::string preset_;
    std::deque<std::optional<Bytes>> stills_;
    std::optional<Picture> preview_;
    std::atomic<bool> opens_{true}, open_{false}, failed_{false};
    std::atomic<int> stillsTaken_{0};
    std::atomic<ImageOrientation> lastOrientation_{-1};
};

// The desktop's camera from the command line: `--camera-dir DIR` gives a folder camera, otherwise
// the webcam at the setting "cameraIndex" (default 0). Always a camera object; a missing webcam
// shows when the session tries to open it.
std::shared_ptr<CaptureDevice> makeDesktopCamera(const std::string& folder);

}  // namespace nembrix
