#include "platform/devices/CameraSources.h"

#include <algorithm>
#include <filesystem>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "common/Log.h"
#include "common/Settings.h"
#include "imageio/JpegCodec.h"

namespace nembrix {

namespace {
// The preview's size and rate: enough for the phone-sized screen, light on the USB bus and the
// processor.
constexpr int kPreviewWidth = 640, kPreviewHeight = 480;
constexpr double kPreviewFramesPerSecond = 15;
// Asking for more than any camera has makes the driver settle on its largest size.
constexpr int kLargerThanAnyCamera = 100000;
// Frames thrown away after a change of size, while exposure settles and old buffers drain.
constexpr int kFramesToSettle = 3;
// How long a still may take before the shutter gives up on it.
constexpr auto kStillTimeout = std::chrono::seconds(10);

void setFrameSize(cv::VideoCapture& video, int width, int height) {
    video.set(cv::CAP_PROP_FRAME_WIDTH, width);
    video.set(cv::CAP_PROP_FRAME_HEIGHT, height);
}
}  // namespace

struct WebcamFrameSource::Capture {
    cv::VideoCapture video;
};

WebcamFrameSource::WebcamFrameSource(int index) : index_(index) {}

WebcamFrameSource::~WebcamFrameSource() {
    close();
}

bool WebcamFrameSource::open() {
    close();
    capture_ = std::make_unique<Capture>();
    if (!capture_->video.open(index_, cv::CAP_V4L2) || !capture_->video.isOpened()) {
        capture_.reset();
        return false;
    }
    setFrameSize(capture_->video, kPreviewWidth, kPreviewHeight);
    capture_->video.set(cv::CAP_PROP_FPS, kPreviewFramesPerSecond);
    ESLog("Webcam %d: preview at %dx%d", index_, int(capture_->video.get(cv::CAP_PROP_FRAME_WIDTH)),
          int(capture_->video.get(cv::CAP_PROP_FRAME_HEIGHT)));
    running_ = true;
    grabber_ = std::thread([this] { grabLoop(); });
    return true;
}

void WebcamFrameSource::close() {
    running_ = false;
    if (grabber_.joinable())
        grabber_.join();
    capture_.reset();
    std::lock_guard lock(mutex_);
    latest_.release();
    if (stillRequest_) {
        stillRequest_->set_value(cv::Mat());
        stillRequest_.reset();
    }
}

void WebcamFrameSource::grabLoop() {
    cv::Mat bgr, rgb;
    while (running_) {
        // read() waits for the next frame, so this loop runs at the camera's frame rate.
        if (!capture_->video.read(bgr) || bgr.empty())
            break;
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
        std::optional<std::promise<cv::Mat>> request;
        {
            std::lock_guard lock(mutex_);
            latest_ = rgb.clone();
            request.swap(stillRequest_);
        }
        if (request)
            request->set_value(grabLargestFrame());
    }
    std::lock_guard lock(mutex_);
    if (stillRequest_) {
        stillRequest_->set_value(cv::Mat());
        stillRequest_.reset();
    }
}

cv::Mat WebcamFrameSource::grabLargestFrame() {
    cv::VideoCapture& video = capture_->video;
    setFrameSize(video, kLargerThanAnyCamera, kLargerThanAnyCamera);
    cv::Mat bgr, rgb;
    for (int i = 0; i <= kFramesToSettle; ++i)
        if (!video.read(bgr))
            bgr.release();
    if (!bgr.empty()) {
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
        ESLog("Webcam %d: still at %dx%d", index_, rgb.cols, rgb.rows);
    }
    setFrameSize(video, kPreviewWidth, kPreviewHeight);
    return rgb;
}

std::optional<Bytes> WebcamFrameSource::takeStill(ImageOrientation orientation) {
    cv::Mat frame;
    std::future<cv::Mat> large;
    {
        std::lock_guard lock(mutex_);
        frame = latest_;
        if (photoPreset_ && running_ && !stillRequest_) {
            stillRequest_.emplace();
            large = stillRequest_->get_future();
        }
    }
    // The preview frame stands in when the large one does not come.
    if (large.valid() && large.wait_for(kStillTimeout) == std::future_status::ready) {
        if (cv::Mat still = large.get(); !still.empty())
            frame = still;
    }
    if (frame.empty())
        return std::nullopt;
    Bytes jpeg = encodeJpeg(frame, orientation, 95);
    if (jpeg.empty())
        return std::nullopt;
    return jpeg;
}

std::optional<Picture> WebcamFrameSource::previewFrame() {
    std::lock_guard lock(mutex_);
    if (latest_.empty())
        return std::nullopt;
    return Picture(latest_, ImageOrientationUp);
}

bool FolderFrameSource::open() {
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<std::string> files;
    for (fs::directory_iterator it(directory_, error), end; !error && it != end;
         it.increment(error)) {
        std::string extension = it->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if ((extension == ".jpg" || extension == ".jpeg") && it->is_regular_file(error))
            files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    std::lock_guard lock(mutex_);
    files_ = std::move(files);
    next_ = 0;
    previewIndex_ = size_t(-1);
    return !files_.empty();
}

std::optional<Bytes> FolderFrameSource::takeStill(ImageOrientation) {
    std::string path;
    {
        std::lock_guard lock(mutex_);
        if (files_.empty())
            return std::nullopt;
        path = files_[next_];
        next_ = (next_ + 1) % files_.size();
    }
    return readFileBytes(path, size_t(64) << 20);
}

std::optional<Picture> FolderFrameSource::previewFrame() {
    std::lock_guard lock(mutex_);
    if (files_.empty())
        return std::nullopt;
    if (previewIndex_ != next_) {
        previewIndex_ = next_;
        preview_ = readJpegFile(files_[next_]);
        if (preview_) {
            // The preview is small on screen; a reduced copy keeps drawing cheap.
            const int longSide = std::max(preview_->pixelWidth(), preview_->pixelHeight());
            if (longSide > 1024) {
                cv::Mat small;
                const double f = 1024.0 / longSide;
                cv::resize(preview_->pixels(), small, {}, f, f, cv::INTER_AREA);
                preview_ = Picture(small, preview_->imageOrientation());
            }
        }
    }
    return preview_;
}

void ScriptedFrameSource::queueStill(std::optional<Bytes> jpeg) {
    std::lock_guard lock(mutex_);
    stills_.push_back(std::move(jpeg));
}

void ScriptedFrameSource::setPreset(const std::string& preset) {
    std::lock_guard lock(mutex_);
    preset_ = preset;
}

std::string ScriptedFrameSource::preset() const {
    std::lock_guard lock(mutex_);
    return preset_;
}

void ScriptedFrameSource::setPreview(std::optional<Picture> preview) {
    std::lock_guard lock(mutex_);
    preview_ = std::move(preview);
}

bool ScriptedFrameSource::open() {
    open_ = opens_.load();
    return open_;
}

std::optional<Bytes> ScriptedFrameSource::takeStill(ImageOrientation orientation) {
    ++stillsTaken_;
    lastOrientation_ = orientation;
    std::lock_guard lock(mutex_);
    if (stills_.empty())
        return std::nullopt;
    std::optional<Bytes> still;
    still.swap(stills_.front());
    stills_.pop_front();
    return still;
}

std::optional<Picture> ScriptedFrameSource::previewFrame() {
    std::lock_guard lock(mutex_);
    return preview_;
}

std::shared_ptr<CaptureDevice> makeDesktopCamera(const std::string& folder) {
    CameraCapabilities onTheDesk;
    onTheDesk.fixedToWorld = true;
    if (!folder.empty())
        return std::make_shared<CaptureDevice>("folder " + folder, onTheDesk,
                                               std::make_shared<FolderFrameSource>(folder));
    const int index = int(Settings::shared().getInteger("cameraIndex").value_or(0));
    return std::make_shared<CaptureDevice>("webcam " + std::to_string(index), onTheDesk,
                                           std::make_shared<WebcamFrameSource>(index));
}

}  // namespace nembrix
