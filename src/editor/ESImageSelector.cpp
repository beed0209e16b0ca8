/*
 * Shows two proposed pictures in frames fitted to the view and to the picture's shape, and turns a
 * tap on one of them into the set's final mask. loadView builds the views, viewWillAppear fills
 * them, and layoutForOrientation places them on appearance and again on rotation. A tap that was
 * not dragged away reaches choose, which selects and renders on the set's queue. It then comes
 * back to the main thread to hand picture and mask to the editor and pop to it. The views and the
 * counter of running choices are changed on the main thread.
 */
#include "editor/ESImageSelector.h"

#include <cmath>

#include "editor/ESImageEditor.h"
#include "editor/ShownPicture.h"
#include "imagesets/ESCapturedImageSet.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"

namespace nembrix {

namespace {
// Cuts the fraction off, so frames land on whole points and a positive size never outgrows the
// space worked out for it.
double whole(double v) {
    return std::trunc(v);
}
const Color kShadowGrey = Color::white(0.5);
const Color kShadowRed{1, 0, 0, 1};
constexpr double kPressDuration = 0.25;
}  // namespace

// Sizes an option as c by g in a 3:4 or 4:3 shape, then splits the space left over into equal gaps
// of s, with the top 60 points kept for the label. Nothing clamps the results, so the view must be
// larger than the fixed margins. An upright 320x480 view with a landscape picture gives c = 240, g
// = 180, s = 20 and x = 40. The options then start at y = 80 and y = 280, and the second ends at
// 460, 20 points above the bottom.
ImageSelectorLayout imageSelectorLayout(Size viewSize, bool landscape, bool portraitPicture) {
    const double vw = viewSize.width, vh = viewSize.height;
    ImageSelectorLayout l;
    if (!landscape) {
        double c, g;
        if (portraitPicture) {
            // Height decides here: 180 is the label's 60 points plus three gaps of 40. A view 480
            // high gives g = 150, c = 112 (cut from 112.5) and s = 40.
            g = whole((vh - 180) / 2);
            c = whole(0.75 * g);
        } else {
            c = vw - 80;
            g = whole(0.75 * c);
        }
        const double s = whole((vh - 60 - 2 * g) / 3);
        const double x = whole((vw - c) / 2);
        l.option1 = {x, 60 + s, c, g};
        l.option2 = {x, 60 + 2 * s + g, c, g};
        l.label = {10, 10, vw - 20, s + 40};
        l.activityCenter = {whole(vw / 2), whole(60 + s + g + s / 2)};
    } else {
        double c, g;
        if (portraitPicture) {
            // 140 is the label's 60 points plus 40 above and 40 below the options, so t comes out
            // as 100 whatever the height.
            g = vh - 140;
            c = whole(0.75 * g);
        } else {
            // Width decides here: 120 is three gaps of 40, so a view 480 wide gives c = 180, g =
            // 135 and s = 40.
            c = whole((vw - 120) / 2);
            g = whole(0.75 * c);
        }
        const double s = whole((vw - 2 * c) / 3);
        const double t = whole((vh - 60 - g) / 2) + 60;
        l.option1 = {s, t, c, g};
        l.option2 = {2 * s + c, t, c, g};
        l.label = {10, 10, vw - 20, t - 20};
        l.activityCenter = {whole(s + c + s / 2), whole(t + g / 2)};
    }
    return l;
}

// The set is held by reference, so one passed in must outlive this screen and the renders it has
// queued.
ESImageSelector::ESImageSelector(ESCapturedImageSet* imageSet)
    : _imageSet(imageSet ? *imageSet : ESCapturedImageSet::instance()) {}

void ESImageSelector::loadView() {
    auto root = View::create(Screen::main().bounds());
    root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    label_ = View::create<Label>();
    label_->setText("Which photo looks right?\nTap it to continue.");
    label_->setNumberOfLines(0);
    label_->setFont(Font::boldSystemFont(17));
    label_->setTextColor(Color::white());
    label_->setTextAlignment(TextAlignment::Center);
    root->addSubview(label_);
    auto makeOption = [&](int option, ViewPtr& container, std::shared_ptr<ImageView>& image,
                          std::shared_ptr<Button>& button) {
        container = View::create();
        image = View::create<ImageView>();
        image->setContentMode(ContentMode::AspectFill);
        // AspectFill lets a picture of another shape overflow its view, so the image clips itself;
        // the container cannot do it, because its shadow has to show outside its bounds.
        image->setClipsToBounds(true);
        image->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        button = View::create<Button>();
        button->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        button->addTarget(this, ControlEventTouchDown,
                          [this, option](Control&, unsigned) { onImageTouchDown(option); });
        button->addTarget(this, ControlEventTouchDragExit,
                          [this, option](Control&, unsigned) { onImageDragExit(option); });
        button->addTarget(this, ControlEventTouchUpOutside,
                          [this, option](Control&, unsigned) { onImageTouchUpOutside(option); });
        button->addTarget(this, ControlEventTouchUpInside, [this, option](Control&, unsigned) {
            option == 1 ? onImage1Clicked() : onImage2Clicked();
        });
        container->addSubview(image);
        container->addSubview(button);
        root->addSubview(container);
    };
    makeOption(1, view1_, image1_, button1_);
    makeOption(2, view2_, image2_, button2_);
    activity_ = View::create<ActivityIndicatorView>();
    root->addSubview(activity_);
    setView(root);
}

void ESImageSelector::viewDidLoad() {
    _touchCancelled = false;
}

void ESImageSelector::viewWillAppear(bool) {
    // Neither bar belongs here; the editor (reached through Refresh) leaves its tool bar shown,
    // and takes it back when it appears again.
    if (auto* navigation = navigationController()) {
        navigation->setNavigationBarHidden(true);
        navigation->setToolbarHidden(true);
    }
    view()->setBackgroundPattern(Image::named("backgroundSmall"));
    activity_->setHidden(true);
    // One tag serves both options, and layoutForOrientation reads the same one, so the frames
    // match the way the pictures are turned.
    const ImageOrientation orientation = _imageSet.capturedOrientation();
    image1_->setImage(Image::fromPicture(Picture(_imageSet.getOptionImage1(), orientation)));
    image2_->setImage(Image::fromPicture(Picture(_imageSet.getOptionImage2(), orientation)));
    for (const ViewPtr& container : {view1_, view2_}) {
        LayerStyle& layer = container->layer();
        layer.borderColor = Color::white();
        layer.borderWidth = 6;
        layer.shadowColor = kShadowGrey;
        layer.shadowOpacity = 0.9;
        layer.shadowOffset = {0, 0};
        layer.shadowRadius = 8;
        layer.shouldRasterize = true;
        layer.rasterizationScale = Screen::main().scale;
        container->setClipsToBounds(false);
    }
    layoutForOrientation(Application::shared().statusBarOrientation());
}

void ESImageSelector::viewDidAppear(bool) {
    if (auto* navigation = navigationController()) {
        navigation->setNavigationBarHidden(true);
        navigation->setToolbarHidden(true);
    }
}

// Returns false while a choice renders, so the editor is not asked to close in the middle of it,
// and also when the editor is gone.
bool ESImageSelector::escapePressed() {
    // The editor below asks what to do with the photo (delete a new one; save, discard or stay
    // with a stored one), as its own left button does.
    if (isChoosing())
        return false;
    if (auto below = editor.lock()) {
        below->onDone();
        return true;
    }
    return false;
}

void ESImageSelector::viewDidDisappear(bool) {
    editor.reset();
}

void ESImageSelector::willAnimateRotationToInterfaceOrientation(int orientation, double) {
    layoutForOrientation(orientation);
}

// The size comes from the view but the orientation from the argument, so both must describe the
// same state when this is called. Only option 1 is measured, and both options get frames of its
// shape.
void ESImageSelector::layoutForOrientation(int interfaceOrientation) {
    // The options are framed as they are shown: the stored shape, turned by the set's tag (a phone
    // stores its portrait pictures sideways; a picture stored upright may be tagged too).
    const bool swapped = ESCapturedImageSet::areCoordinatesSwapped(_imageSet.capturedOrientation());
    const cv::Mat& option = _imageSet.getOptionImage1();
    const bool storedPortrait = option.rows > option.cols;
    // Unequal flags mean a portrait frame: a picture stored with 640 columns and 480 rows is not
    // portrait as stored, but with a swapping tag it is shown 480 wide and 640 high.
    const ImageSelectorLayout l = imageSelectorLayout(
        view()->bounds().size, isLandscape(interfaceOrientation), storedPortrait != swapped);
    view1_->setFrame(l.option1);
    view2_->setFrame(l.option2);
    // Images and buttons fill their containers, so the containers must have their new frames
    // first.
    for (const auto& image : {image1_, image2_})
        image->setFrame(image->superview()->bounds());
    button1_->setFrame(view1_->bounds());
    button2_->setFrame(view2_->bounds());
    label_->setFrame(l.label);
    activity_->setCenter(l.activityCenter);
}

// The block captures its locals by reference, so it relies on animate running it before returning.
// An option other than 1 is taken as 2.
void ESImageSelector::setPressedLook(int option, bool pressed) {
    const auto& image = option == 1 ? image1_ : image2_;
    const auto& container = option == 1 ? view1_ : view2_;
    AnimationOptions options;
    options.allowUserInteraction = true;
    animate(
        kPressDuration,
        [&] {
            image->setAlpha(pressed ? 0.5 : 1);
            container->setShadowColor(pressed ? kShadowRed : kShadowGrey);
        },
        {}, options);
}

void ESImageSelector::onImageTouchDown(int option) {
    _touchCancelled = false;
    setPressedLook(option, true);
}

// The cancel flag sticks until the next touch down: a finger that leaves the button, comes back
// and lifts inside still reaches choose, which then does nothing.
void ESImageSelector::onImageDragExit(int option) {
    _touchCancelled = true;
    setPressedLook(option, false);
}

void ESImageSelector::onImageTouchUpOutside(int option) {
    setPressedLook(option, false);
}

void ESImageSelector::onImage1Clicked() {
    choose(1);
}

void ESImageSelector::onImage2Clicked() {
    choose(2);
}

void ESImageSelector::choose(int option) {
    if (_touchCancelled)
        return;
    setPressedLook(option, false);
    // While option 1 renders the screen takes no touches; option 2 keeps taking them, so a second
    // tap queues another choice behind the first.
    const bool blockTouches = option == 1;
    if (blockTouches)
        view()->setUserInteractionEnabled(false);
    activity_->setHidden(false);
    activity_->startAnimating();
    // Counted up before the work is queued and down in the main thread's block, so isChoosing
    // holds for the whole time, even with two choices queued.
    ++choicesRunning_;
    // The strong pointer keeps the screen, and with it the set reference and the views, alive
    // until the last block has run.
    auto self = std::static_pointer_cast<ESImageSelector>(shared_from_this());
    const Size screen = screenPixelSize();
    _imageSet.queue().async([self, option, blockTouches, screen] {
        ESCapturedImageSet& set = self->_imageSet;
        // The selection has to come before the render, which reads the final mask that it sets.
        option == 1 ? set.selectOptionMask1() : set.selectOptionMask2();
        set.renderWithMask(set.getFinalMask());
        // The editor's picture is made ready here too: the main thread only shows it.
        auto shown = std::make_shared<ShownPicture>(
            ShownPicture::prepare(set.getFinalImageFiltered(), screen));
        // The clone has pixels of its own, so later work on the set cannot change the mask the
        // editor receives.
        auto mask = std::make_shared<cv::Mat>(set.getFinalMask().clone());
        RunLoop::main().dispatchAsync([self, blockTouches, shown, mask] {
            --self->choicesRunning_;
            if (blockTouches)
                self->view()->setUserInteractionEnabled(true);
            self->activity_->stopAnimating();
            self->activity_->setHidden(true);
            // The editor is held weakly; if it has gone, the hand-over is skipped. Otherwise it
            // gets picture and mask before the pop below brings it back.
            if (auto owner = self->editor.lock()) {
                owner->imageSelectorShown = false;
                owner->imageIsProcessed = true;
                owner->setPreparedPicture(std::move(*shown));
                owner->setPreparedMask(std::move(*mask));
            }
            self->popToFirstObjectOfClass(
                [](const ViewController& c) { return dynamic_cast<const ESImageEditor*>(&c); },
                true);
        });
    });
}

void ESImageSelector::popToFirstObjectOfClass(
    const std::function<bool(const ViewController&)>& isOfClass, bool animated) {
    auto* navigation = navigationController();
    if (!navigation)
        return;
    for (const ViewControllerPtr& screen : navigation->viewControllers()) {
        if (isOfClass(*screen)) {
            // The walk ends right after the pop, since popping changes the stack being walked.
            navigation->popToViewController(screen.get(), animated);
            return;
        }
    }
}

}  // namespace nembrix
