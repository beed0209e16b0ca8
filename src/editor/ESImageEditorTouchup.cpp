// The editor's touch-up mode: brush choice, brush callout timing, undo and the hint bubble.
#include <algorithm>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "editor/ESBrushView.h"
#include "editor/ESEditorZoomingScrollView.h"
#include "editor/ESImageEditor.h"
#include "effects/ESEffectsQueue.h"
#include "imagesets/ESCapturedImageSet.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/RunLoop.h"
#include "widgets/ESBarButton.h"
#include "widgets/ESLabelBubbleView.h"
#include "widgets/ESSegmentedControl.h"

namespace nembrix {

namespace {
// The hint keeps coming back while the occasions follow each other within this time.
constexpr uint32_t kBubbleRepeatMs = 7500;
// The brush callout stays at least this long once shown.
constexpr uint32_t kBrushShownMs = 1000;
// The bubble keeps at least this distance from the left and right edges of the view.
constexpr double kBubbleMargin = 5;

// The brush of each picture of a set of more than two, in order: opaque primaries, so that a
// stroke's pixels tell how strongly they were painted (a set of two keeps its blue and red).
const Color kPictureBrushes[ImageStitcher::maxAppearances] = {
    {0, 0, 1, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}};

// Gives one title per segment: two worded ones for a set of up to two pictures, otherwise plain
// numbers, so four pictures give "1" to "4". activateTouchupMode compares the segment count with
// brushPictures(), so the two numbers must agree.
std::vector<std::string> brushTitles(int pictures) {
    if (pictures <= 2)
        return {"First Image", "Second Image"};
    std::vector<std::string> titles;
    for (int which = 1; which <= pictures; ++which)
        titles.push_back(std::to_string(which));
    return titles;
}
}  // namespace

// The lower limit keeps two segments even for a count of 0 or 1; the upper one keeps every segment
// a valid index into kPictureBrushes.
int ESImageEditor::brushPictures() const {
    return std::clamp(_imageSet.appearanceCount(), 2, int(ImageStitcher::maxAppearances));
}

// The order matters: activateTouchupMode creates the segmented control read on the next line, and
// showBrushImage cancels pending delayed calls, so the hide timer has to be set last.
void ESImageEditor::onTouchup() {
    activateTouchupMode(true);
    showBrushImage(segmentedControl_->selectedSegmentIndex());
    hideBrushViewAfter(1.0);
}

// Enters or leaves the mode. The control is made on the first call and kept; later calls only
// bring its segments in line with the set.
void ESImageEditor::activateTouchupMode(bool active) {
    if (!segmentedControl_) {
        segmentedControl_ =
            View::create<ESSegmentedControl>(Rect{0, 0, 311, 36}, brushTitles(brushPictures()));
        segmentedControl_->setSelectedSegmentIndex(0);
        segmentedControl_->addTarget(this, ControlEventTouchUpInside,
                                     [this](Control&, unsigned) { onTouchupInside(); });
        segmentedControl_->addTarget(this, ControlEventTouchUpOutside,
                                     [this](Control&, unsigned) { onTouchupOutside(); });
        segmentedControl_->addTarget(this, ControlEventValueChanged,
                                     [this](Control&, unsigned) { onBrushSelected(); });
    }
    // One segment per picture of the set shown now.
    if (segmentedControl_->numberOfSegments() != size_t(brushPictures())) {
        segmentedControl_->setTitles(brushTitles(brushPictures()));
        // The old selection may lie past the new end: segment 3 of a set of four doesn't exist in
        // a set of two.
        segmentedControl_->setSelectedSegmentIndex(0);
    }
    // Set before the calls below, because undoAvailable touches the left bar button only while
    // this flag is on.
    _touchupMode = active;
    updateButtons(Application::shared().statusBarOrientation());
    if (imageView_) {
        // A drag either paints or moves the picture, never both, so the three switches change
        // together.
        imageView_->handleTouches = !active;
        imageView_->setScrollEnabled(!active);
        imageView_->setPaintingEnabled(active);
    }
    if (active) {
        // Gives the canvas the colour of the selected segment again and brings up its callout.
        onBrushSelected();
        hideBubble();
        // Strokes applied on an earlier visit stay applied, undoable and to be saved.
        undoAvailable(imageView_ && imageView_->canUndo());
    } else {
        hideBrushView();
    }
    updateTitle();
}

// The pending call holds the editor weakly, so it doesn't keep a closed editor alive. It is filed
// under `this`, the key with which showBrushImage and onTouchupInside cancel it.
void ESImageEditor::hideBrushViewAfter(double seconds) {
    std::weak_ptr<ViewController> weakEditor = weak_from_this();
    RunLoop::main().performAfterDelay(
        seconds,
        [weakEditor] {
            if (auto editor = std::static_pointer_cast<ESImageEditor>(weakEditor.lock()))
                editor->hideBrushView();
        },
        this);
}

// Turns the segment into brush settings. With two pictures the first paints blue and the second
// red and inverted. With more, segment 2 for example paints green, inverted, for picture 3, since
// painted pictures count from 1 and segments from 0.
void ESImageEditor::onBrushSelected() {
    const int segment = segmentedControl_->selectedSegmentIndex();
    if (imageView_ && brushPictures() == 2) {
        const bool second = segment == 1;
        imageView_->setPaintColor(second ? Color{1, 0, 0, 1} : Color{0, 0, 1, 1});
        imageView_->setInvertedPainting(second);
    } else if (imageView_ && segment >= 0 && segment < brushPictures()) {
        imageView_->setPaintColor(kPictureBrushes[segment]);
        imageView_->setInvertedPainting(segment > 0);
        imageView_->setPaintedPicture(segment + 1);
    }
    showBrushImage(segment);
}

void ESImageEditor::onTouchupEnded() {
    if (_touchupMode)
        activateTouchupMode(false);
}

void ESImageEditor::onUndo() {
    if (imageView_)
        imageView_->undo();
}

// The button is touched only in touch-up mode, while the record of applied strokes is updated in
// either mode.
void ESImageEditor::undoAvailable(bool available) {
    if (auto undo = leftBarButton(); undo && _touchupMode)
        undo->setEnabled(available);
    // The undo copy is one level deep: after two strokes and one undo a stroke is still applied.
    _touchupPerformed = imageView_ ? imageView_->hasAppliedStrokes() : available;
    // A render that ends after "Done" finds the normal mode's Save button.
    refreshSaveButton();
}

// No hide timer is started here, so the callout stays up until another path hides it.
void ESImageEditor::onTouchupInside() {
    RunLoop::main().cancelDelayedCalls(this);
    showBrushImage(segmentedControl_->selectedSegmentIndex());
}

// Lets the callout finish its minimum time, counted from the last showBrushImage: released after
// 400 ms, it goes 0.6 s later; after 1001 ms it goes at once.
void ESImageEditor::onTouchupOutside() {
    const uint32_t elapsed = elapsedMs(getCurrentTimeInMs(), _brushImageStartTime);
    if (elapsed <= kBrushShownMs) {
        hideBrushViewAfter(1.0 - elapsed / 1000.0);
    } else {
        hideBrushView();
    }
}

// Returns the cached callout picture, or null when it has yet to be made. The cache belongs to one
// effect instance (0 without a holder); when that changes, the pictures of all segments are
// dropped together.
ImagePtr ESImageEditor::readyBrushImage(int which) {
    const auto& holder = _imageSet.effectsQueue();
    const int32_t effect = holder ? holder->instance() : 0;
    if (effect != brushImagesEffect_) {
        for (ImagePtr& image : brushImages_)
            image = nullptr;
        brushImagesEffect_ = effect;
    }
    return brushImages_[which];
}

// Runs at most one job per picture. Callers ask readyBrushImage first, which brings
// brushImagesEffect_ up to date before it is remembered here for the check at the end of the job.
void ESImageEditor::makeBrushImage(int which) {
    if (brushImagesMaking_[which])
        return;
    brushImagesMaking_[which] = true;
    const int32_t effect = brushImagesEffect_;
    auto made = std::make_shared<ImagePtr>();
    // The job shares ownership of the effect holder, so replacing the holder in the set meanwhile
    // doesn't destroy the one in use.
    runJob(
        [set = &_imageSet, holder = _imageSet.effectsQueue(), which, made] {
            // The general getter counts from 1: `which` 2 asks for picture 3.
            const cv::Mat capture = which == 0   ? set->getProcessedImage1()
                                    : which == 1 ? set->getProcessedImage2()
                                                 : set->getProcessedImage(which + 1);
            if (capture.empty())
                return;
            const Picture picture(capture, set->capturedOrientation());
            *made = Image::fromPicture(holder ? holder->processImage(picture) : picture);
        },
        [this, which, effect, made] {
            // Cleared first, or the repeated makeBrushImage below would return at once.
            brushImagesMaking_[which] = false;
            // Made for an effect since replaced: the callout asks again.
            if (readyBrushImage(which) || effect != brushImagesEffect_) {
                if (_brushImageShown == which && !readyBrushImage(which))
                    makeBrushImage(which);
                return;
            }
            // An empty capture leaves null here, so the next request tries again.
            brushImages_[which] = *made;
            if (_brushImageShown == which && *made)
                presentBrushImage(which);
        });
}

// The timer is cancelled and the start time renewed even for the segment already shown, so tapping
// it again gives the callout its full time.
void ESImageEditor::showBrushImage(int which) {
    RunLoop::main().cancelDelayedCalls(this);
    _brushImageStartTime = getCurrentTimeInMs();
    if (!_brushView || which < 0 || which >= brushPictures())
        return;
    if (which == _brushImageShown) {
        _brushView->removeAllAnimations();
        _brushView->setAlpha(1);
        return;
    }
    // Set before the picture exists: when the job ends, it presents the picture only if this still
    // names its segment.
    _brushImageShown = which;
    if (readyBrushImage(which))
        presentBrushImage(which);
    else
        makeBrushImage(which);
}

void ESImageEditor::presentBrushImage(int which) {
    auto* nav = navigation();
    if (!nav || !imageView_ || !segmentedControl_->superview())
        return;
    // The toolbar has to be laid out before the control's place in it is measured.
    nav->toolbar()->layoutIfNeeded();
    const Rect control =
        segmentedControl_->convertRectTo(segmentedControl_->bounds(), view().get());
    // The box takes two thirds of the control and is centred over it: a control 311 wide gives a
    // box about 207 wide, inset by about 52.
    const double width = control.width() * 2 / 3;
    const double x = control.x() + (control.width() - width) / 2;
    const double toolbarTop = nav->toolbar()->frame().y();
    // The pointer stands over the chosen segment's share of the box (a quarter and three quarters
    // for two).
    const double pointer = width * (which + 0.5) / brushPictures();
    _brushView->showBrushImageAtPosition({x, toolbarTop}, width, pointer, brushImages_[which],
                                         *imageView_);
}

void ESImageEditor::hideBrushView() {
    if (_brushImageShown < 0)
        return;
    // Marked as hidden before the fade, so a second call does nothing and a job ending now no
    // longer presents its picture.
    _brushImageShown = -1;
    if (!_brushView)
        return;
    std::weak_ptr<ESBrushView> weakCallout = _brushView;
    std::weak_ptr<ViewController> weakEditor = weak_from_this();
    animate(
        0.3, [&] { _brushView->setAlpha(0); },
        [weakCallout, weakEditor](bool) {
            auto callout = weakCallout.lock();
            auto editor = std::static_pointer_cast<ESImageEditor>(weakEditor.lock());
            // Shown again meanwhile: it keeps its picture.
            if (callout && editor && editor->brushImageShown() < 0)
                callout->imageView->setImage(nullptr);
        });
}

void ESImageEditor::hideBubble() {
    if (_bubbleView)
        _bubbleView->hideBubbleAnimated(true);
}

// The time moves on with each showing, so the limit counts from the last one. After a longer gap
// it stays put, and later occasions are refused too. Zero means not shown yet.
void ESImageEditor::showTouchupBubble() {
    const uint32_t now = getCurrentTimeInMs();
    if (_firstBubbleTime != 0 && elapsedMs(now, _firstBubbleTime) > kBubbleRepeatMs)
        return;
    _firstBubbleTime = now;
    if (!_bubbleView)
        return;
    _bubbleView->setCalloutOrientation(4);
    _bubbleView->setCalloutPosition(0.9f);
    _bubbleView->label()->setText("Tap here to activate\ntouch up mode");
    const Size size = _bubbleView->sizeThatFits({view()->bounds().width(), 1000});
    const double width = view()->bounds().width();
    double toolbarTop = view()->bounds().height() - 44;
    if (auto* nav = navigation()) {
        toolbarTop = nav->toolbar()->frame().y();
        nav->toolbar()->layoutIfNeeded();
    }
    // The arrow points at the "Touch Up" button (in landscape it is far from the middle).
    double x = (width - size.width) / 2;
    if (touchupButton_ && touchupButton_->superview()) {
        const Point button =
            touchupButton_->convertPointTo(touchupButton_->bounds().center(), view().get());
        // The arrow sits at 0.9 of the bubble's width. With a view 320 wide, a bubble 200 wide and
        // the button at 250, x is 70; a button at 160 would give -20 and is held at 5. The inner
        // max keeps the upper limit from falling below the lower one, which std::clamp requires.
        x = std::clamp(button.x - 0.9 * size.width, kBubbleMargin,
                       std::max(kBubbleMargin, width - size.width - kBubbleMargin));
    }
    _bubbleView->setFrame({x, toolbarTop - 10 - size.height, size.width, size.height});
    _bubbleView->showBubbleAnimated(true);
}

void ESImageEditor::willRotateToInterfaceOrientation(int, double) {
    // Both were placed for the layout that is about to change.
    hideBrushView();
    hideBubble();
}

void ESImageEditor::willAnimateRotationToInterfaceOrientation(int orientation, double) {
    updateButtons(orientation);
    scaleViews(orientation);
}

void ESImageEditor::didRotateFromInterfaceOrientation(int) {
    if (!_touchupMode && !_effectsMode)
        showTouchupBubble();
}

}  // namespace nembrix
