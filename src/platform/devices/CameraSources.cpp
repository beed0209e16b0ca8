/*
 * Supplies still pictures and preview frames from a webcam, from a folder of JPEG files or from
 * answers queued by a caller. The webcam source starts its device on a separate thread; the two
 * meet in a shared Opening record, through which stills wait for the start and close() cancels it.
 * Where both are held, the source's mutex_ is taken before the record's mutex. The folder source
 * uses one index for stills and preview, so the picture shown is the file the next still reads.
 * makeDesktopCamera() picks one of these two sources and wraps it in a CaptureDevice.
 */
#include "platform/devices/CameraSources.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>

#include <opencv2/imgproc.hpp>

#include "common/Log.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "imageio/JpegCodec.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/devices/WebcamModule.h"

namespace nembrix {

namespace {
// How long a still may take before the shutter gives up on it.
constexpr int kStillTimeoutMilliseconds = 10000;
// How long a still waits for a camera that is still starting.
constexpr double kStartTimeoutSeconds = 30;

// The module's frames are lent for the call: kept as a copy of our own.
void copyFrame(void* context, int width, int height, size_t rowBytes, const unsigned char* rgb) {
    *static_cast<cv::Mat*>(context) =
        cv::Mat(height, width, CV_8UC3, const_cast<unsigned char*>(rgb), rowBytes).clone();
}
}  // namespace

// What the starting thread and the source share. `wanted` turns false when the source closes
// before the start is done: the thread then closes what it opened.
struct WebcamFrameSource::Opening {
    // Guards the fields below. The starting thread takes this mutex and never the source's own.
    std::mutex mutex;
    std::condition_variable finished;
    // Set once the start has ended, whether with a camera, without one or cancelled. It never
    // turns back, so another start needs a new record.
    bool done = false;
    bool wanted = true;
    Started camera;
};

WebcamFrameSource::WebcamFrameSource(int index) : index_(index) {}

WebcamFrameSource::WebcamFrameSource(int index, const NembrixWebcamInterface* module)
    : index_(index), givenModule_(module) {}

// close() withdraws the wish for a camera, so a thread still starting gives its device back. The
// join is needed because destroying a joinable std::thread ends the program.
WebcamFrameSource::~WebcamFrameSource() {
    close();
    if (starter_.joinable())
        starter_.join();
}

bool WebcamFrameSource::deviceExists(int index) {
    return index >= 0 && fileExists("/dev/video" + std::to_string(index));
}

// True means that a start is under way, not that a camera runs. close() takes mutex_ itself, so it
// has to come before the lock here.
bool WebcamFrameSource::open() {
    close();
    if (!givenModule_ && !deviceExists(index_)) {
        ESLog("Webcam %d: there is no /dev/video%d", index_, index_);
        return false;
    }
    std::lock_guard lock(mutex_);
    if (opening_) {
        // Closed and opened again while still starting: that start is wanted after all.
        std::lock_guard openingLock(opening_->mutex);
        // The thread reads `wanted` and sets `done` in one locked step, so while `done` is false
        // it is certain to see the change made here.
        if (!opening_->done) {
            opening_->wanted = true;
            return true;
        }
    }
    // A cancelled start closes its device after setting `done`; the join makes sure that this is
    // over before a new start opens the same index.
    if (starter_.joinable())
        starter_.join();  // done: the thread has only to return
    opening_ = std::make_shared<Opening>();
    starter_ = std::thread(&WebcamFrameSource::start, opening_, index_, givenModule_);
    return true;
}

// Body of the starting thread. It works on the record and on copied arguments, and it loads the
// module and opens the device without holding a lock, since both can take long.
void WebcamFrameSource::start(const std::shared_ptr<Opening>& opening, int index,
                              const NembrixWebcamInterface* givenModule) {
    std::string why;
    const NembrixWebcamInterface* module = givenModule ? givenModule : sharedWebcamModule(&why);
    NembrixWebcam* opened = nullptr;
    char error[256] = "";
    if (!module) {
        ESLog("Webcam %d: the webcam module can't be loaded: %s", index, why.c_str());
    } else if (!(opened = module->open(index, error, sizeof error))) {
        ESLog("Webcam %d: %s", index, error);
    } else {
        int width = 0, height = 0;
        module->previewSize(opened, &width, &height);
        ESLog("Webcam %d: preview at %dx%d", index, width, height);
    }
    bool wanted;
    {
        // Reading `wanted`, handing over the camera and setting `done` are one step. A close()
        // that comes earlier leaves the device for this thread to close; one that comes later
        // finds the camera in the record and releases it.
        std::lock_guard lock(opening->mutex);
        wanted = opening->wanted;
        if (opened && wanted)
            opening->camera = {module, std::shared_ptr<NembrixWebcam>(opened, module->close)};
        opening->done = true;
    }
    opening->finished.notify_all();
    if (opened && !wanted)
        module->close(opened);
    // A start that was cancelled before it failed is not announced.
    if (!opened && wanted)
        RunLoop::main().dispatchAsync(
            [] { NotificationCenter::defaultCenter().post(kCameraDidFailToOpenNotification); });
}

// Waits on a copy of the record's pointer without holding mutex_, so close() and previewFrame()
// can go on meanwhile. A start already done returns at once; after a timeout the camera is still
// empty and the answer is false.
bool WebcamFrameSource::waitUntilOpened(double seconds) {
    std::shared_ptr<Opening> opening;
    {
        std::lock_guard lock(mutex_);
        opening = opening_;
    }
    if (!opening)
        return false;
    std::unique_lock lock(opening->mutex);
    opening->finished.wait_for(lock, std::chrono::duration<double>(seconds),
                               [&] { return opening->done; });
    return opening->wanted && opening->camera.webcam != nullptr;
}

// close() clears `wanted`, so a closed camera does not count as failed.
bool WebcamFrameSource::failedToOpen() const {
    std::lock_guard lock(mutex_);
    if (!opening_)
        return false;
    std::lock_guard openingLock(opening_->mutex);
    return opening_->done && opening_->wanted && !opening_->camera.webcam;
}

// The copy shares ownership of the webcam, so the caller can go on using it without a lock even if
// close() runs meanwhile.
WebcamFrameSource::Started WebcamFrameSource::started() const {
    std::lock_guard lock(mutex_);
    if (!opening_)
        return {};
    std::lock_guard openingLock(opening_->mutex);
    return opening_->wanted ? opening_->camera : Started{};
}

// Does not join the starting thread, and leaves the record in place so that open() can take up a
// start still under way.
void WebcamFrameSource::close() {
    std::lock_guard lock(mutex_);
    if (opening_) {
        std::lock_guard openingLock(opening_->mutex);
        opening_->wanted = false;
        opening_->camera = {};
    }
    // Both belong to the camera being dropped; without the reset a reopened source would show the
    // old picture until a new frame came.
    previewNumber_ = 0;
    preview_.reset();
}

std::optional<Bytes> WebcamFrameSource::takeStill(ImageOrientation orientation) {
    // Runs on the camera's queue: a shutter pressed while the camera starts waits for it.
    waitUntilOpened(kStartTimeoutSeconds);
    const Started camera = started();
    if (!camera.webcam)
        return std::nullopt;
    // The preview frame stands in when the large one does not come.
    const std::optional<Picture> preview = previewFrame();
    cv::Mat frame = preview ? preview->pixels() : cv::Mat();
    cv::Mat still;
    if (photoPreset_ &&
        camera.module->takeLargestFrame(camera.webcam.get(), kStillTimeoutMilliseconds, copyFrame,
                                        &still) &&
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
    // started() locks mutex_ itself and the mutex is not recursive, so the call has to come before
    // the lock.
    const Started camera = started();
    std::lock_guard lock(mutex_);
    if (!camera.webcam)
        return std::nullopt;
    cv::Mat rgb;
    const uint64_t newest =
        camera.module->newestFrame(camera.webcam.get(), previewNumber_, copyFrame, &rgb);
    // With an unchanged number or an empty copy the previous picture stays, so callers keep
    // getting the last frame between new ones.
    if (newest != previewNumber_ && !rgb.empty()) {
        // A new matrix for each frame: the preview notices new frames by their pixels' address.
        previewNumber_ = newest;
        preview_ = Picture(rgb, ImageOrientationUp);
    }
    return preview_;
}

// The error_code overloads keep a missing or unreadable folder from throwing: the loop ends with
// the files found up to then, possibly none.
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
    // Directory order is unspecified, so sorting makes the sequence repeatable. Names compare
    // character by character: "10.jpg" comes before "2.jpg".
    std::sort(files.begin(), files.end());
    std::lock_guard lock(mutex_);
    files_ = std::move(files);
    next_ = 0;
    // Matches no file index, so the next previewFrame() loads a picture even though next_ is 0.
    previewIndex_ = size_t(-1);
    return !files_.empty();
}

std::optional<Bytes> FolderFrameSource::takeStill(ImageOrientation) {
    std::string path;
    {
        std::lock_guard lock(mutex_);
        if (files_.empty())
            return std::nullopt;
        // With three files the index runs 0, 1, 2, 0. It moves on before the file is read, so an
        // unreadable file costs one still and is not retried until its next turn. The reading
        // itself happens after the lock is released.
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
        // Recorded before reading, so a file that can't be decoded is not read again on each call
        // while next_ stays the same.
        previewIndex_ = next_;
        preview_ = readJpegFile(files_[next_]);
        if (preview_) {
            // The preview is small on screen; a reduced copy keeps drawing cheap.
            const int longSide = std::max(preview_->pixelWidth(), preview_->pixelHeight());
            if (longSide > 1024) {
                cv::Mat small;
                // A 4032x3024 picture gives f = 1024 / 4032, about 0.254, and becomes 1024x768.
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

// Clears an earlier failure, so failAfterOpening() has to be called after this to have an effect.
bool ScriptedFrameSource::open() {
    open_ = opens_.load();
    failed_ = false;
    return open_;
}

void ScriptedFrameSource::failAfterOpening() {
    failed_ = true;
    RunLoop::main().dispatchAsync(
        [] { NotificationCenter::defaultCenter().post(kCameraDidFailToOpenNotification); });
}

// The call is counted and its orientation noted before the queue is looked at, so both are
// recorded even when no picture comes.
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

// A folder that is named takes precedence over the webcam. Both are marked as fixed to the world,
// so their stills are tagged as upright.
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
