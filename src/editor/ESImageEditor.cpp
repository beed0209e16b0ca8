#include "editor/ESImageEditor.h"

#include <cstring>
#include <utility>

#include "common/Log.h"
#include "common/Settings.h"
#include "editor/ESBrushView.h"
#include "editor/ESEditorZoomingScrollView.h"
#include "editor/ESImageProcessingController.h"
#include "editor/ESImageSelector.h"
#include "editor/LayeredRender.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "imagesets/SaveProblem.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SystemActionSheet.h"
#include "widgets/ESActionSheet.h"
#include "widgets/ESBarButton.h"
#include "widgets/ESLabelBubbleView.h"
#include "widgets/ESSegmentedControl.h"
#include "widgets/ESToast.h"

namespace nembrix {

namespace {
// Whether two masks have the same size, type and pixels (reading both costs far less than a copy,
// which writes fresh memory).
bool samePixels(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type())
        return false;
    const size_t rowBytes = size_t(a.cols) * a.elemSize();
    for (int y = 0; y < a.rows; ++y)
        if (std::memcmp(a.ptr(y), b.ptr(y), rowBytes) != 0)
            return false;
    return true;
}
}  // namespace

ESImageEditor::ESImageEditor(ESCapturedImageSet* imageSet, ESImageDatabase* store)
    : _imageSet(imageSet ? *imageSet : ESCapturedImageSet::instance()), store_(store) {}

// Delayed calls hold the editor weakly, so none outlives it; the destructor may run while the
// main loop itself is being torn down and must not touch it.
ESImageEditor::~ESImageEditor() = default;

std::shared_ptr<ESImageEditor> ESImageEditor::self() {
    return std::static_pointer_cast<ESImageEditor>(shared_from_this());
}

NavigationController* ESImageEditor::navigation() const {
    return navigationController();
}

void ESImageEditor::loadView() {
    auto root = View::create(Screen::main().bounds());
    root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    root->setBackgroundPattern(Image::named("backgroundSmall"));
    topBarShadow_ = View::create<ImageView>(Image::named("topBarShadow"));
    topBarShadow_->setAutoresizingMask(FlexibleWidth);
    activity_ = View::create<ActivityIndicatorView>();
    activity_->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin | FlexibleTopMargin |
                                   FlexibleBottomMargin);
    activity_->setCenter(root->bounds().center());
    activity_->setHidden(true);
    root->addSubview(topBarShadow_);
    root->addSubview(activity_);
    setView(root);
}

void ESImageEditor::viewDidLoad() {
    _touchupMode = _effectsMode = false;
    _touchupPerformed = _refreshPerformed = _effectPerformed = false;
    _brushImageShown = -1;
    _firstBubbleTime = 0;
}

void ESImageEditor::makeScreenParts() {
    imageView_ = View::create<ESEditorZoomingScrollView>(this, &_imageSet);
    view()->insertSubviewBelow(imageView_, activity_.get());

    _brushView = ESBrushView::brushViewWithNibName("ESBrushView");
    if (_brushView) {
        _brushView->setHidden(true);
        _brushView->setAlpha(0);
        view()->insertSubviewAbove(_brushView, imageView_.get());
    }
    for (ImagePtr& image : brushImages_)
        image = nullptr;
    brushImagesEffect_ = -1;

    _bubbleView = View::create<ESLabelBubbleView>(Rect{0, 0, 200, 100});
    _bubbleView->setTouchToHide(true);
    _bubbleView->setAutoHideTimeout(7.5);
    _bubbleView->setAutoresizingMask(FlexibleRightMargin | FlexibleTopMargin);
    _bubbleView->setHidden(true);
    view()->insertSubviewAbove(_bubbleView, imageView_.get());

    if (!_effectsView) {
        _effectsView = ESEffectsView::effectsView();
        _effectsView->effectsViewDelegate = this;
    }
    _effectsView->setAlpha(0);
    // Above the tool bar, which the navigation stack keeps over its screens.
    if (auto* nav = navigation())
        nav->view()->insertSubviewAbove(_effectsView, nav->toolbar().get());
    else
        view()->addSubview(_effectsView);
    _effectsView->setFrame({0, view()->bounds().height(), view()->bounds().width(), 100});
}

void ESImageEditor::viewWillAppear(bool) {
    makeScreenParts();
    const int orientation = Application::shared().statusBarOrientation();
    scaleViews(orientation);
    viewWillLayoutSubviews();

    activateTouchupMode(false);
    title.clear();
    view()->insertSubviewAbove(topBarShadow_, imageView_.get());
    if (auto* nav = navigation()) {
        nav->setToolbarHidden(false);
        nav->setNavigationBarHidden(false);
    }
    _refreshPerformed = false;

    if (isStoredSet())
        showStoredFinalPicture();
    if (!isStoredSet() || imageIsProcessed) {
        _refreshPerformed = true;
        showProcessedImage();
    } else {
        processImage();
    }
    updateButtons(orientation);
    if (isStoredSet() && !imageIsProcessed) {
        title = "Preparing...";
        activateButtons(false);
        if (auto* nav = navigation())
            nav->refreshBars();
    }
}

void ESImageEditor::viewWillLayoutSubviews() {
    if (imageView_)
        imageView_->setMaxMinZoomScalesForCurrentBounds();
    placeEffectsView();
}

// Something to look at while the stored set is reprocessed.
void ESImageEditor::showStoredFinalPicture() {
    ESImageDatabase& store = store_ ? *store_ : ESImageDatabase::instance();
    const auto item = store.getImageAt(currentImage);
    if (!item)
        return;
    const auto path = item->fileNameFor(kFinalPictureFile);
    if (!path)
        return;
    if (auto picture = readJpegFile(*path))
        imageView_->setImage(std::move(*picture));
}

void ESImageEditor::runJob(std::function<void()> job, std::function<void()> then) {
    ++jobsRunning_;
    auto editor = self();
    _imageSet.queue().async([editor, job = std::move(job), then = std::move(then)] {
        job();
        RunLoop::main().dispatchAsync([editor, then] {
            --editor->jobsRunning_;
            then();
        });
    });
}

void ESImageEditor::showProcessedImage() {
    imageView_->setAlpha(1);
    activity_->stopAnimating();
    activity_->setHidden(true);
    updateTitle();
    if (auto* nav = navigation()) {
        nav->setToolbarHidden(false);
        nav->setNavigationBarHidden(false);
    }
    activateButtons(true);
    // The jobs that lead here have rendered already; rendering again on the main thread would
    // only stall it.
    if (_imageSet.getFinalImage().empty())
        renderUnderFinalMasks(_imageSet);
    // A set of more than two pictures has layers above the final mask; the canvas paints on
    // copies of them.
    const std::vector<cv::Mat> layers =
        _imageSet.appearanceCount() > 2 ? _imageSet.getFinalMaskLayers() : std::vector<cv::Mat>();
    // From here on the painting view's copy is the only final mask until the next save or
    // recompute; the copy made on the queue saves making one here.
    const cv::Mat mask = std::exchange(_imageSet.getFinalMask(), cv::Mat());
    cv::Mat preparedMask = std::exchange(preparedMask_, cv::Mat());
    if (!preparedMask.empty() && samePixels(preparedMask, mask))
        imageView_->takeMask(std::move(preparedMask), _imageSet.capturedOrientation());
    else
        imageView_->setMask(mask.empty() ? nullptr : &mask, _imageSet.capturedOrientation());
    if (layers.size() > 1)
        imageView_->setUpperLayers(std::vector<cv::Mat>(layers.begin() + 1, layers.end()));
    // A picture made ready on the queue is shown only while it is still the set's picture (a
    // later render, a second option chosen meanwhile, makes it stale).
    std::optional<Picture> current = _imageSet.getFinalImageFiltered();
    std::optional<ShownPicture> prepared = std::exchange(preparedPicture_, std::nullopt);
    if (prepared && prepared->picture && current &&
        prepared->picture->pixels().data == current->pixels().data)
        imageView_->setImage(std::move(*prepared));
    else
        imageView_->setImage(std::move(current));
    showTouchupBubble();
    _touchupPerformed = _effectPerformed = false;
}

void ESImageEditor::processImage() {
    activity_->setHidden(false);
    activity_->startAnimating();
    auto ok = std::make_shared<bool>(false);
    auto shown = std::make_shared<ShownPicture>();
    auto mask = std::make_shared<cv::Mat>();
    ESCapturedImageSet* set = &_imageSet;
    const int32_t index = currentImage;
    const Size screen = screenPixelSize();
    runJob(
        [set, index, ok, shown, mask, screen, this] {
            *ok = set->process(index, this);
            if (*ok) {
                renderUnderFinalMasks(*set);
                *shown = ShownPicture::prepare(set->getFinalImageFiltered(), screen);
                *mask = set->getFinalMask().clone();
            }
        },
        [this, ok, shown, mask] {
            // The editor may have gone meanwhile (the user left); then nothing is shown.
            if (!imageView_)
                return;
            if (*ok) {
                preparedPicture_ = std::move(*shown);
                preparedMask_ = std::move(*mask);
                return showProcessedImage();
            }
            imageView_->setAlpha(0);
            activity_->stopAnimating();
            activity_->setHidden(true);
            activateButtons(true);
            if (auto* nav = navigation()) {
                nav->setToolbarHidden(false);
                nav->setNavigationBarHidden(false);
            }
            const bool stopped = _imageSet.wasStopped();
            const bool unreadable = _imageSet.capturesWereUnreadable();
            leaveCaptureFlow();
            if (!stopped) {
                std::make_shared<AlertView>("Processing error!",
                                            unreadable
                                                ? kPicturesUnreadable
                                                : "Couldn't detect enough features on the image",
                                            "Close")
                    ->show();
            }
        });
}

// Back to the camera: the whole presentation that holds the editor goes.
void ESImageEditor::leaveCaptureFlow() {
    Application::shared().setStatusBarHidden(true, false);
    if (auto* nav = navigation())
        nav->dismissViewController(true);
    else
        dismissViewController(true);
}

void ESImageEditor::onSave() {
    if (saving_)
        return;
    const std::optional<Picture> finalPicture = imageView_->getFinalImage();
    if (!finalPicture) {
        ESLog("onSave: there is no picture to save");
        return;
    }
    const Picture mask = imageView_->getMask();
    // A set of more than two pictures saves its mask layers itself; they are handed over as
    // copies, so a failed save leaves the canvas's own untouched.
    std::vector<cv::Mat> layers;
    if (_imageSet.appearanceCount() > 2)
        for (const cv::Mat& layer : imageView_->maskLayers())
            layers.push_back(layer.clone());
    // The canvas keeps its picture and mask until the save has succeeded: a failed save leaves
    // the editor exactly as it was, touch-up and all. Nothing can be changed meanwhile.
    saving_ = true;
    activateButtons(false);
    if (rightBarButton_ == saveButton_)
        if (auto save = rightBarButton())
            save->setEnabled(false);
    ESCapturedImageSet* set = &_imageSet;
    auto outcome = std::make_shared<SaveOutcome>(SaveOutcome::Failed);
    auto problem = std::make_shared<SaveProblem>();
    runJob(
        [set, finalPicture, mask, layers, outcome, problem] {
            if (!layers.empty())
                set->setFinalMaskLayers(layers);
            *outcome = set->saveSetLocked(*finalPicture, mask, saveLockWait());
            *problem = set->lastSaveProblem();
        },
        [this, outcome, problem] {
            saving_ = false;
            if (!imageView_)
                return;
            if (*outcome == SaveOutcome::Failed)
                return saveFailed(*problem);
            imageView_->setImage(std::nullopt);
            imageView_->setMask(nullptr, _imageSet.capturedOrientation());
            if (const auto& window = Application::shared().window())
                showToast(*window, "Saved");
            if (!isStoredSet())
                return leaveCaptureFlow();
            if (auto* nav = navigation())
                nav->popViewController(false);
        });
}

std::chrono::milliseconds ESImageEditor::saveLockWait() {
    constexpr double kDefaultSeconds = 10;
    double seconds = Settings::shared().getNumber("lockTimeout").value_or(kDefaultSeconds);
    if (!(seconds >= 0) || seconds > 3600)
        seconds = kDefaultSeconds;
    return std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
}

void ESImageEditor::saveFailed(const SaveProblem& problem) {
    activateButtons(true);
    updateButtons(Application::shared().statusBarOrientation());
    const std::string cause = problem ? problem.message : "The photo could not be saved.";
    std::make_shared<AlertView>(
        "Photo not saved", cause + " The photo stays here until it is saved or deleted.", "Close")
        ->show();
}

void ESImageEditor::showSheet(const std::string& sheetTitle, const std::string& destructive,
                              std::function<void()> action, std::function<void()> save) {
    auto sheet = ESActionSheet::create();
    sheet->setTitle(sheetTitle);
    if (save)
        sheet->addEntryWithTitle("Save", nullptr, false, [this, save](ESActionSheet& s) {
            s.close();
            sheet_.reset();
            save();
        });
    sheet->addEntryWithTitle(destructive, nullptr, true, [this, action](ESActionSheet& s) {
        s.close();
        sheet_.reset();
        action();
    });
    sheet->addEntryWithTitle("Cancel", nullptr, false, [this](ESActionSheet& s) {
        s.close();
        sheet_.reset();
    });
    sheet_ = sheet;
    if (auto* nav = navigation())
        sheet->showInView(*nav->view());
    else
        sheet->showInView(*view());
}

void ESImageEditor::onDone() {
    if (isStoredSet()) {
        // Back to the browser, also from the option selector above the editor.
        const auto back = [this] {
            if (auto* nav = navigation()) {
                if (browser)
                    nav->popToViewController(browser.get(), false);
                else
                    nav->popViewController(false);
            }
        };
        // Strokes, a new effect or a recomputed result would be lost: the user says what to do.
        if (canSave())
            return showSheet("Save the changes to this photo?", "Discard", back,
                             [this] { onSave(); });
        return back();
    }
    showSheet("Are you sure you want to delete this photo?", "Delete", [this] {
        _imageSet.stopProcessing();
        leaveCaptureFlow();
    });
}

bool ESImageEditor::escapePressed() {
    if (_touchupMode) {
        onTouchupEnded();
        return true;
    }
    if (_effectsMode) {
        onEffectsCancelled();
        return true;
    }
    // While a stored set is prepared its buttons are off, and so is this way back.
    auto left = leftBarButton();
    if (!left || !left->isEnabled())
        return false;
    onDone();
    return true;
}

void ESImageEditor::onRefresh() {
    hideBubble();
    showSheet("Refresh current photo?\nChanges made by touch up tool will be lost.", "Refresh",
              [this] { redraw(); });
}

void ESImageEditor::redraw() {
    _refreshPerformed = true;
    const auto& back = _imageSet.imageBack();
    if (!imageSelectorShown && !(back && back->isInitialized())) {
        imageSelectorShown = true;
        auto selector = std::make_shared<ESImageSelector>(&_imageSet);
        selector->editor = self();
        if (auto* nav = navigation())
            nav->pushViewController(selector, false);
        return;
    }
    activity_->setHidden(false);
    activity_->startAnimating();
    ESCapturedImageSet* set = &_imageSet;
    runJob(
        [set] {
            set->recalculate();
            renderUnderFinalMasks(*set);
            set->getFinalImageFiltered();
        },
        [this] {
            if (!imageView_)
                return;
            showProcessedImage();
            updateButtons(Application::shared().statusBarOrientation());
        });
}

void ESImageEditor::viewWillDisappear(bool) {
    if (imageSelectorShown)
        return;
    // The application closes with the photo unfinished: its captures stay for the next start.
    if (Application::shared().isTerminating())
        return;
    Application::shared().setStatusBarHidden(false, true);
    // The browser below keeps its own bottom bar and hides the navigation's tool bar as it
    // appears, which happens before this: showing that bar here would lay an empty one over the
    // browser's buttons.
    if (isStoredSet()) {
        if (auto* nav = navigation())
            nav->setNavigationBarHidden(false);
    }
    _imageSet.clear();
}

void ESImageEditor::viewDidDisappear(bool) {
    RunLoop::main().cancelDelayedCalls(this);
    if (imageView_) {
        imageView_->willDisappear();
        imageView_->removeFromSuperview();
        imageView_.reset();
    }
    if (_bubbleView) {
        _bubbleView->removeFromSuperview();
        _bubbleView.reset();
    }
    if (_brushView) {
        _brushView->removeFromSuperview();
        _brushView.reset();
    }
    for (ImagePtr& image : brushImages_)
        image = nullptr;
    _brushImageShown = -1;
    if (_effectsView)
        _effectsView->removeFromSuperview();
    _effectsMode = false;
    browser.reset();
}

uint32_t ESImageEditor::getCurrentTimeInMs() const {
    return static_cast<uint32_t>(static_cast<uint64_t>(RunLoop::main().now() * 1000));
}

}  // namespace nembrix
