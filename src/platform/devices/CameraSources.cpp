#include "platform/devices/CameraSources.h"

#include <algorithm>
#include <filesystem>

#include <opencv2/imgproc.hpp>

#include "common/Log.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "imageio/JpegCodec.h"
#include "platform/devices/WebcamModule.h"

namespace nembrix {

namespace {
// How long a still may take before the shutter gives up on it.
constexpr int kStillTimeoutMilliseconds = 10000;

// The module's frames are lent for the call: kept as a copy of our own.
void copyFrame(void* context, int width, int height, size_t rowBytes, const unsigned char* rgb) {
    *static_cast<cv::Mat*>(context) =
        cv::Mat(height, width, CV_8UC3, const_cast<unsigned char*>(rgb), rowBytes).clone();
}
}  // namespace

WebcamFrameSource::WebcamFrameSource(int index) : index_(index) {}

WebcamFrameSource::WebcamFrameSource(int index, const NembrixWebcamInterface* module)
    : index_(index), givenModule_(module) {}

WebcamFrameSource::~WebcamFrameSource() {
    close();
}

bool WebcamFrameSource::deviceExists(int index) {
    return index >= 0 && fileExists("/dev/video" + std::to_string(index));
}

bool WebcamFrameSource::open() {
    close();
    if (!givenModule_ && !deviceExists(index_)) {
        ESLog("Webcam %d: there is no /dev/video%d", index_, index_);
        return false;
    }
    std::string why;
    const NembrixWebcamInterface* module = givenModule_ ? givenModule_ : sharedWebcamModule(&why);
    if (!module) {
        ESLog("Webcam %d: the webcam module can't be loaded: %s", index_, why.c_str());
        return false;
    }
    char error[256] = "";
    NembrixWebcam* opened = module->open(index_, error, sizeof error);
    if (!opened) {
        ESLog("Webcam %d: %s", index_, error);
        return false;
    }
    int width = 0, height = 0;
    module->previewSize(opened, &width, &height);
    ESLog("Webcam %d: preview at %dx%d", index_, width, height);
    std::lock_guard lock(mutex_);
    module_ = module;
    webcam_ = std::shared_ptr<NembrixWebcam>(opened, module->close);
    return true;
}

void WebcamFrameSource::close() {
    std::lock_guard lock(mutex_);
    webcam_.reset();
    previewNumber_ = 0;
    preview_.reset();
}

std::optional<Bytes> WebcamFrameSource::takeStill(ImageOrientation orientation) {
    std::shared_ptr<NembrixWebcam> webcam;
    const NembrixWebcamInterface* module;
    {
        std::lock_guard lock(mutex_);
        webcam = webcam_;
        module = module_;
    }
    if (!webcam)
        return std::nullopt;
    // The preview frame stands in when the large one does not come.
    const std::optional<Picture> preview = previewFrame();
    cv::Mat frame = preview ? preview->pixels() : cv::Mat();
    cv::Mat still;
    if (photoPreset_ &&
        module->takeLargestFrame(webcam.get(), kStillTimeoutMilliseconds, copyFrame, &still) &&
        !still.empty()) {
        ESLog("Webcam %d: still at %dx%d", index_, still.cols, still.rows);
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
    if (!webcam_)
        return std::nullopt;
    cv::Mat rgb;
    const uint64_t newest = module_->newestFrame(webcam_.get(), previewNumber_, copyFrame, &rgb);
    if (newest != previewNumber_ && !rgb.empty()) {
        // A new matrix for each frame: the preview notices new frames by their pixels' address.
        previewNumber_ = newest;
        preview_ = Picture(rgb, ImageOrientationUp);
    }
    return preview_;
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
    // The webcam will be opened as the camera screen shows: its module loads meanwhile, off the
    // main thread. A machine without the device never loads it.
    if (WebcamFrameSource::deviceExists(index))
        preloadWebcamModule();
    return std::make_shared<CaptureDevice>("webcam " + std::to_string(index), onTheDesk,
                                           std::make_shared<WebcamFrameSource>(index));
}

}  // namespace nembrix
