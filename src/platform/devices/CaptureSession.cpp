/*
 * Connects a camera to still outputs and to a preview layer. An input opens the camera's source
 * when it is created and closes it when it is destroyed; the session holds at most one input and
 * gives its outputs a connection once that input is there. Still requests go from the output to
 * the session's camera queue, where the source takes the picture. The preview layer asks the
 * session for the newest frame as it draws, and a repeated check on the main run loop requests a
 * redraw when the address of the pixels has changed.
 */
#include "platform/devices/CaptureSession.h"

#include "platform/RunLoop.h"

namespace nembrix {

// The source is opened before the input exists, so after a failure there is no input whose
// destructor would close it.
std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::create(
    std::shared_ptr<CaptureDevice> device, std::string* error) {
    if (!device || !device->source() || !device->source()->open()) {
        if (error)
            *error = device ? "camera " + device->name() + " is missing or busy" : "no camera";
        return nullptr;
    }
    return std::make_shared<CaptureDeviceInput>(std::move(device));
}

CaptureDeviceInput::~CaptureDeviceInput() {
    if (device_ && device_->source())
        device_->source()->close();
}

std::vector<std::shared_ptr<CaptureConnection>> StillImageOutput::connections() const {
    if (!connection_)
        return {};
    return {connection_};
}

// A request that fails the first checks completes at once on the caller's thread, otherwise the
// completion runs on the camera queue; it has to cope with both.
void StillImageOutput::captureStillImageAsynchronously(
    const std::shared_ptr<CaptureConnection>& connection, Completion completion) {
    if (!session_ || !connection || connection != connection_ || session_->inputs().empty()) {
        completion(std::nullopt);
        return;
    }
    const auto& device = session_->inputs().front()->device();
    // A desk camera's frames are upright whichever way the window is turned.
    const ImageOrientation tag =
        device->isFixedToWorld()
            ? ImageOrientationUp
            : imageOrientationForDeviceOrientation(connection->videoOrientation);
    auto source = device->source();
    // Read at the time of the request: a still asked for before stopRunning() is still taken,
    // while one asked of a stopped session completes with nothing.
    const bool running = session_->isRunning();
    session_->cameraQueue().async([source, tag, running, completion = std::move(completion)] {
        completion(running ? source->takeStill(tag) : std::nullopt);
    });
}

CaptureSession::CaptureSession() = default;

CaptureSession::~CaptureSession() {
    stopRunning();
}

bool CaptureSession::canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const {
    return input && inputs_.empty();
}

void CaptureSession::addInput(std::shared_ptr<CaptureDeviceInput> input) {
    if (!canAddInput(input))
        return;
    inputs_.push_back(std::move(input));
    // Outputs added before the input get their connection here; addOutput() covers the other
    // order.
    for (auto& output : outputs_)
        output->connection_ = std::make_shared<CaptureConnection>();
}

bool CaptureSession::canAddOutput(const std::shared_ptr<StillImageOutput>& output) const {
    return output && !output->session_;
}

void CaptureSession::addOutput(std::shared_ptr<StillImageOutput> output) {
    if (!canAddOutput(output))
        return;
    // Also marks the output as taken: canAddOutput() refuses it from now on, in this session and
    // in others.
    output->session_ = this;
    if (!inputs_.empty())
        output->connection_ = std::make_shared<CaptureConnection>();
    outputs_.push_back(std::move(output));
}

void CaptureSession::startRunning() {
    // The source learns the preset before running_ turns true, so stills are not taken with an
    // earlier preset.
    for (const auto& input : inputs_)
        input->device()->source()->setPreset(preset_);
    running_ = true;
}

void CaptureSession::stopRunning() {
    if (!running_)
        return;
    running_ = false;
    // Stills already requested still complete (with what the camera gives) before we go on.
    cameraQueue_.sync([] {});
}

std::optional<Picture> CaptureSession::previewFrame() const {
    if (!running_ || inputs_.empty())
        return std::nullopt;
    return inputs_.front()->device()->source()->previewFrame();
}

CaptureVideoPreviewLayer::CaptureVideoPreviewLayer(std::shared_ptr<CaptureSession> session)
    : session_(std::move(session)) {
    setBackgroundColor(Color::black());
    setClipsToBounds(true);
    setUserInteractionEnabled(false);
}

// The local frame is released on return, so the pointer is for comparing addresses and not for
// reading pixels.
const unsigned char* CaptureVideoPreviewLayer::newestFrameData() const {
    auto frame = session_ ? session_->previewFrame() : std::nullopt;
    return frame && !frame->empty() ? frame->pixels().data : nullptr;
}

void CaptureVideoPreviewLayer::watchForNewFrames() {
    // Thirty looks a second: a webcam's rate, and next to nothing for a still folder camera.
    constexpr double kWatchInterval = 1.0 / 30;
    // At most one check is pending at a time. With a clock that is not real none is scheduled, so
    // redraws then have to be asked for elsewhere.
    if (watching_ || RunLoop::main().clockKind() != RunLoop::ClockKind::Real)
        return;
    watching_ = true;
    std::weak_ptr<View> weak = weak_from_this();
    RunLoop::main().performAfterDelay(kWatchInterval, [weak] {
        auto self = std::static_pointer_cast<CaptureVideoPreviewLayer>(weak.lock());
        if (!self)
            return;
        // Cleared first: with the flag still set, the watchForNewFrames() below would return at
        // once and the watch would end.
        self->watching_ = false;
        if (!self->window())
            return;  // off screen; the next draw watches again
        if (self->newestFrameData() != self->shownData_)
            self->setNeedsDisplay();  // the draw watches again
        else
            self->watchForNewFrames();
    });
}

void CaptureVideoPreviewLayer::draw(cairo_t* cr, const Rect&) {
    auto frame = session_ ? session_->previewFrame() : std::nullopt;
    shownData_ = frame && !frame->empty() ? frame->pixels().data : nullptr;
    // Comes before the early return, so a layer drawn without a frame still notices the first one.
    watchForNewFrames();
    if (!frame || frame->empty())
        return;
    // The image is built again just for new pixels. lastPixels_ shares ownership of the matrix, so
    // its memory can't be reused for a later frame, which would then have the same address and
    // pass for the old one.
    if (frame->pixels().data != lastPixels_.data || !lastImage_) {
        lastPixels_ = frame->pixels();
        lastImage_ = Image::fromPicture(
            previewOrientation_ ? frame->withOrientation(*previewOrientation_) : *frame);
    }
    if (!lastImage_)
        return;
    ContentMode mode = gravity_ == VideoGravity::ResizeAspectFill ? ContentMode::AspectFill
                       : gravity_ == VideoGravity::ResizeAspect   ? ContentMode::AspectFit
                                                                  : ContentMode::ScaleToFill;
    Rect target = contentRect(mode, lastImage_->size(), bounds());
    cairo_save(cr);
    // An aspect fill can be larger than the layer: 640x480 in bounds of 300x300 scales by 0.625 to
    // 400x300. The clip cuts off the excess, and the save and restore keep it from affecting later
    // drawing.
    cairo_rectangle(cr, 0, 0, bounds().width(), bounds().height());
    cairo_clip(cr);
    lastImage_->drawInRect(cr, target);
    cairo_restore(cr);
}

}  // namespace nembrix
