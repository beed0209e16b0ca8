/*
 * Builds the waiting screen and drives one processing run from start to result. Once the screen
 * has appeared, a job on the set's queue processes the captures and, if there is a background,
 * renders the picture and mask for the editor. It then posts to the main loop, where the run ends
 * in success or failure; views and navigation are touched only there. The user's cancel is a flag
 * set on the main thread and read by the job before and after the engine runs. The cancel sheet
 * may still be open when the result arrives, so both endings close it first.
 */
#include "editor/ESImageProcessingController.h"

#include <algorithm>

#include "common/AllocatorTuning.h"
#include "common/Log.h"
#include "editor/ESImageEditor.h"
#include "editor/ESImageSelector.h"
#include "editor/LayeredRender.h"
#include "editor/ShownPicture.h"
#include "imagesets/ESCapturedImageSet.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SystemActionSheet.h"
#include "widgets/ESActionSheet.h"

namespace nembrix {

namespace {
constexpr double kSpinnerSize = 64;
constexpr double kLabelHeight = 24;
constexpr Size kCancelButtonSize{160, 40};
// Shown above the middle of the screen; the label and the button sit below it.
constexpr double kSpinnerAboveMiddle = 20;
}  // namespace

// The set is kept by reference, so it must outlive this controller and the job that works on it.
ESImageProcessingController::ESImageProcessingController(ESCapturedImageSet* imageSet)
    : _imageSet(imageSet ? *imageSet : ESCapturedImageSet::instance()) {}

void ESImageProcessingController::loadView() {
    const Rect bounds = Screen::main().bounds();
    auto root = View::create(bounds);
    root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);

    imageView_ = View::create<ImageView>(bounds);
    imageView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    root->addSubview(imageView_);

    // The progress band starts with no width and is widened by doUpdateProgress. Added second, it
    // lies over the background and under the spinner, label and button.
    progressIndicator_ = View::create(Rect{0, 0, 0, bounds.height()});
    progressIndicator_->setBackgroundColor(Color{0.45, 0.7, 1.0, 0.16});
    root->addSubview(progressIndicator_);

    progressView_ = View::create<ImageView>(Rect{0, 0, kSpinnerSize, kSpinnerSize});
    progressView_->setImage(Image::named("processingActivity"));
    root->addSubview(progressView_);

    processingLabel_ = View::create<Label>(Rect{0, 0, bounds.width(), kLabelHeight});
    processingLabel_->setFont(Font::boldSystemFont(18));
    processingLabel_->setTextColor(Color::white());
    processingLabel_->setTextAlignment(TextAlignment::Center);
    processingLabel_->setAutoresizingMask(FlexibleWidth);
    root->addSubview(processingLabel_);

    cancelButton_ = View::create<Button>(Rect{{0, 0}, kCancelButtonSize});
    cancelButton_->setTitle("Cancel");
    cancelButton_->setKeyEquivalent({kKeyEscape});
    cancelButton_->setTitleColor(Color::white());
    cancelButton_->titleLabel()->setFont(Font::boldSystemFont(16));
    cancelButton_->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin);
    cancelButton_->addTarget(this, ControlEventTouchUpInside,
                             [this](Control&, unsigned) { onCancel(); });
    root->addSubview(cancelButton_);
    setView(root);
}

void ESImageProcessingController::viewDidLoad() {
    const EdgeInsets caps{0, 20, 0, 20};
    // A picture that isn't found leaves the button without that background.
    if (auto normal = Image::named("barBtnRed"))
        cancelButton_->setBackgroundImage(normal->resizableImage(caps), ControlStateNormal);
    if (auto pressed = Image::named("barBtnRedTouch"))
        cancelButton_->setBackgroundImage(pressed->resizableImage(caps), ControlStateHighlighted);
}

void ESImageProcessingController::viewWillAppear(bool) {
    processingLabel_->setText("Processing");
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(true);
    updateUiForOrientation(Application::shared().statusBarOrientation());
    enableActivityAnimation(true);
    imageView_->setBackgroundPattern(Image::named("backgroundSmall"));
    doUpdateProgress(0);
}

// The run starts only now because its end pops or pushes screens, which should not happen while
// this one is still sliding in.
void ESImageProcessingController::viewDidAppear(bool) {
    Application::shared().setStatusBarStyle(StatusBarStyle::BlackTranslucent, true);
    Application::shared().setStatusBarHidden(false, true);
    startProcessing();
}

void ESImageProcessingController::willAnimateRotationToInterfaceOrientation(int orientation,
                                                                            double) {
    updateUiForOrientation(orientation);
}

// Places the views from the screen's sides rather than its current bounds, so it doesn't matter
// whether those have turned yet. For 320 x 480 with a status bar of 20, portrait gives a middle of
// 230, the label at 290 and the button at 320; landscape gives 150, 210 and 240.
void ESImageProcessingController::updateUiForOrientation(int interfaceOrientation) {
    const Size screen = Screen::main().size;
    const double h = isLandscape(interfaceOrientation) ? std::min(screen.width, screen.height)
                                                       : std::max(screen.width, screen.height);
    const Rect statusBar = Application::shared().statusBarFrame();
    // The shorter side is the bar's thickness whichever way its frame is turned.
    const double s = Application::shared().isStatusBarHidden()
                         ? 0
                         : std::min(statusBar.width(), statusBar.height());
    const double middle = (h - s) / 2;
    const double width = view()->bounds().width();

    Rect label = processingLabel_->frame();
    processingLabel_->setFrame({label.x(), middle + 60, label.width(), label.height()});
    Rect button = cancelButton_->frame();
    cancelButton_->setFrame(
        {(width - button.width()) / 2, middle + 90, button.width(), button.height()});
    progressView_->setCenter({width / 2, middle - kSpinnerAboveMiddle});
}

void ESImageProcessingController::enableActivityAnimation(bool enable) {
    if (!enable) {
        progressView_->removeAllAnimations();
        return;
    }
    // One full turn per second, for 1000 seconds: longer than any run.
    progressView_->removeAllAnimations();
    progressView_->addRepeatingRotation(1.0);
}

// The engine's thread stands still until the main loop has run the update. The main thread must
// therefore never wait for the job, or both would hang.
void ESImageProcessingController::updateProgressFromEngine(float fraction) {
    RunLoop::main().dispatchSync([this, fraction] { doUpdateProgress(fraction); });
}

// Main thread only. A fraction of 0.45 fills half the width, 0.9 all of it, and anything above is
// held at full.
void ESImageProcessingController::doUpdateProgress(float fraction) {
    // The band is full at 90 %: the rest of the run is too short to watch.
    const double f = std::min(1.0, fraction * 1.1111111111111112);
    const Rect bounds = view()->bounds();
    AnimationOptions options;
    // Keeps Cancel responsive while the band is being animated.
    options.allowUserInteraction = true;
    animate(
        0.1,
        [&] {
            progressIndicator_->setFrame(
                {bounds.x(), bounds.y(), bounds.width() * f, bounds.height()});
        },
        {}, options);
}

// The job and its result hold `self`, so the controller lives until the result is handled, even if
// its screen has gone. The screen size is read here, on the main thread, and handed to the job.
void ESImageProcessingController::startProcessing() {
    auto self = std::static_pointer_cast<ESImageProcessingController>(shared_from_this());
    const Size screen = screenPixelSize();
    _imageSet.queue().async([self, screen] {
        ESCapturedImageSet& set = self->_imageSet;
        bool ok = !self->cancelRequested_ && set.process(self->currentImage, self.get());
        // A cancel that came too late to stop the engine still turns a finished run into a failed
        // one.
        if (self->cancelRequested_)
            ok = false;
        const bool withBackground = ok && set.imageBack() && set.imageBack()->isInitialized();
        // The editor's picture is made ready here too: the main thread only shows it.
        auto shown = std::make_shared<ShownPicture>();
        auto mask = std::make_shared<cv::Mat>();
        if (withBackground) {
            // Has to come before the filtered picture and the mask are read from the set.
            renderUnderFinalMasks(set);
            *shown = ShownPicture::prepare(set.getFinalImageFiltered(), screen);
            *mask = set.getFinalMask().clone();
        }
        // The analysis' buffers are freed by now; the editor that follows needs none of them.
        returnFreeMemoryToSystem();
        RunLoop::main().dispatchAsync([self, ok, withBackground, shown, mask] {
            if (!ok)
                return self->processingFailed();
            // The editor is held weakly: if it has gone, the prepared picture and mask are simply
            // dropped.
            if (auto editor = self->editor.lock(); editor && withBackground) {
                editor->setPreparedPicture(std::move(*shown));
                editor->setPreparedMask(std::move(*mask));
            }
            self->processingSucceeded(withBackground);
        });
    });
}

// With a background the editor below is uncovered, already holding its picture; without one the
// selector goes on top.
void ESImageProcessingController::processingSucceeded(bool withBackground) {
    if (cancelSheet_) {
        cancelSheet_->close();
        cancelSheet_.reset();
    }
    enableActivityAnimation(false);
    if (withBackground) {
        if (auto* navigation = navigationController())
            navigation->popViewController(true);
    } else {
        showImageSelectionDialog();
    }
}

// Ends a run that failed, was cancelled or was cut short by the application closing. Only the last
// keeps the captures.
void ESImageProcessingController::processingFailed() {
    if (cancelSheet_) {
        cancelSheet_->close();
        cancelSheet_.reset();
    }
    enableActivityAnimation(false);
    // Stopped because the application closes: the captures stay where they are, and the next
    // start offers to finish the photo from them.
    if (Application::shared().isTerminating() && !cancelRequested_) {
        // Returns before clear(). A cancel by the user takes the normal way below even while the
        // application closes, so the captures are discarded as the sheet announced.
        ESLog("Processing stopped as the application closes; the captures are kept");
        return;
    }
    // Both answers are taken before clear() empties the set they are asked of.
    const bool stopped = _imageSet.wasStopped() || cancelRequested_;
    const bool unreadable = _imageSet.capturesWereUnreadable();
    _imageSet.clear();
    // A negative index, the default, closes the whole capture flow and removes its temporary
    // files; from 0 on, only this screen is popped.
    if (currentImage < 0) {
        _imageSet.removeTemporaryFiles();
        Application::shared().setStatusBarHidden(true, false);
        if (auto* navigation = navigationController())
            navigation->dismissViewController(true);
    } else if (auto* navigation = navigationController()) {
        navigation->popViewController(true);
    }
    if (!stopped) {
        // The cause that occurred, not the usual one.
        std::make_shared<AlertView>(
            "Processing error!",
            unreadable ? kPicturesUnreadable : "Couldn't detect enough features on the image",
            "Close")
            ->show();
    }
}

// The selector works on the same set and gets the same weak link to the editor.
void ESImageProcessingController::showImageSelectionDialog() {
    auto selector = std::make_shared<ESImageSelector>(&_imageSet);
    selector->editor = editor;
    if (auto* navigation = navigationController())
        navigation->pushViewController(selector, false);
}

// Only asks; the run goes on behind the sheet and may end before the user answers.
void ESImageProcessingController::onCancel() {
    auto sheet = ESActionSheet::create();
    sheet->setTitle("Cancel image processing?\nCaptured images will be discarded.");
    sheet->addEntryWithTitle("Cancel Processing", nullptr, true, [this](ESActionSheet& s) {
        s.close();
        cancelSheet_.reset();
        // The flag is set before the engine is told to stop, so the job finds it however quickly
        // process() returns. The screen isn't closed here: that happens in processingFailed, once
        // the job has ended.
        cancelRequested_ = true;
        _imageSet.stopProcessing();
    });
    sheet->addEntryWithTitle("Continue Processing", nullptr, false, [this](ESActionSheet& s) {
        s.close();
        cancelSheet_.reset();
    });
    // Kept so that the end of the run can close a sheet still waiting for an answer.
    cancelSheet_ = sheet;
    sheet->showInView(*view());
}

}  // namespace nembrix
