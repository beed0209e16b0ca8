// The capture screen's views: camera area, bottom button bar, top buttons, countdown figure,
// ghost picture and the settings panel, with the launch theme's pictures.
#include "capture/CaptureIcons.h"
#include "capture/CaptureScreenParts.h"
#include "capture/ESCameraCaptureViewController.h"

namespace nembrix {

namespace {
constexpr double kBarHeight = ESCameraCaptureUIView::kButtonBarHeight;
// Two rows of timer controls, then the appearances under their own title.
constexpr double kPanelHeight = 206;
// How the parts follow the screen when it turns (a desk camera's screen does): the camera area
// fills it, the bars keep to the bottom, the buttons to their side or the middle.
constexpr unsigned kFill = FlexibleWidth | FlexibleHeight;
// A flexible margin is the one that gives way, so a flexible top margin keeps the distance to the
// bottom edge, and a flexible left margin the distance to the right edge.
constexpr unsigned kAcrossBottom = FlexibleWidth | FlexibleTopMargin;
constexpr unsigned kMiddle = FlexibleLeftMargin | FlexibleRightMargin;
constexpr unsigned kRightSide = FlexibleLeftMargin;
constexpr unsigned kCentre = kMiddle | FlexibleTopMargin | FlexibleBottomMargin;

// The look serves twice: as the name of the background picture, with "Touch" added for the pressed
// one, and as the choice of ink, black on yellow and white otherwise. If a picture cannot be
// found, the button is still made, just without that background.
std::shared_ptr<Button> barButton(const std::string& title, const Rect& frame,
                                  const std::string& look) {
    auto button = View::create<Button>(frame);
    button->setTitle(title);
    const bool black = look == "bottomBarBtnYellow";
    button->setTitleColor(black ? Color::black() : Color::white());
    button->setTitleColor(black ? Color::black() : Color::white(0.6), ControlStateDisabled);
    button->titleLabel()->setFont(Font::boldSystemFont(14));
    // The 20 points at the left and right ends are kept from stretching, so one picture serves
    // buttons from 62 to 104 points wide.
    const EdgeInsets caps{0, 20, 0, 20};
    if (auto normal = Image::named(look))
        button->setBackgroundImage(normal->resizableImage(caps));
    if (auto touched = Image::named(look + "Touch"))
        button->setBackgroundImage(touched->resizableImage(caps), ControlStateHighlighted);
    return button;
}

// Half the height as corner radius gives a circle only for a square frame: 36 x 36 gets a radius
// of 18. A wider frame would come out as a pill.
std::shared_ptr<Button> roundButton(const std::string& title, const Rect& frame) {
    auto button = View::create<Button>(frame);
    button->setTitle(title);
    button->setTitleColor(Color::white());
    button->titleLabel()->setFont(Font::boldSystemFont(12));
    button->setBackgroundColor(Color::black().withAlpha(0.45));
    button->layer().cornerRadius = frame.height() / 2;
    button->layer().borderWidth = 1;
    button->layer().borderColor = Color::white(1, 0.6);
    return button;
}
}  // namespace

// Computes the frames from the root's bounds as they are now, so the root needs its size before
// this call; later changes of size are left to the autoresizing masks. The camera area goes in
// first and the bar after it, so the bar lies over the camera area's lower strip, and views meant
// for the visible part are placed within H - kBarHeight.
void CaptureScreenParts::build(View& root, ESCameraCaptureViewController& screen) {
    const double W = root.bounds().width(), H = root.bounds().height();
    camera = View::create<ESCameraCaptureUIView>(Rect{0, 0, W, H});
    camera->setBackgroundPattern(Image::named("backgroundSmall"));
    camera->setAutoresizingMask(kFill);
    root.addSubview(camera);

    // The ghost lies over the preview, under the frame's shadows and the mask.
    ghost = View::create<ImageView>(Rect{0, 0, W, H - kBarHeight});
    // AspectFill lets a picture of other proportions run over the frame, so the clipping below is
    // what keeps the ghost inside its area.
    ghost->setContentMode(ContentMode::AspectFill);
    ghost->setClipsToBounds(true);
    ghost->setUserInteractionEnabled(false);
    ghost->setHidden(true);
    ghost->setAutoresizingMask(kFill);
    camera->insertSubviewBelow(ghost, camera->overlayHighlight(0).get());

    countdown = View::create<Label>(Rect{W / 2 - 80, (H - kBarHeight) / 2 - 60, 160, 120});
    countdown->setFont(Font::boldSystemFont(96));
    countdown->setTextColor(Color::white());
    countdown->setShadowColor(Color::black().withAlpha(0.6));
    countdown->setShadowOffset({0, 2});
    countdown->setTextAlignment(TextAlignment::Center);
    countdown->setUserInteractionEnabled(false);
    // Kept invisible by alpha rather than by hiding, because the timer switch fades the figure in
    // and out by animating its alpha.
    countdown->setAlpha(0);
    countdown->setAutoresizingMask(kCentre);
    camera->addSubview(countdown);

    noCamera = View::create<Label>(Rect{24, (H - kBarHeight) / 2 - 90, W - 48, 180});
    noCamera->setText(std::string(kNoCameraTitle) + "\n\n" + kNoCameraMessage);
    noCamera->setFont(Font::boldSystemFont(15));
    noCamera->setTextColor(Color::white());
    noCamera->setTextAlignment(TextAlignment::Center);
    // Zero means no limit on lines; the text needs it for its blank line and the wrapped message.
    noCamera->setNumberOfLines(0);
    noCamera->setWordWrap(true);
    noCamera->setUserInteractionEnabled(false);
    noCamera->setHidden(true);
    noCamera->setAutoresizingMask(kCentre | FlexibleWidth);
    camera->addSubview(noCamera);

    // Made without a frame, so it is placed by its centre, in the middle of the area above the
    // bar.
    spinner = View::create<ActivityIndicatorView>();
    spinner->setCenter({W / 2, (H - kBarHeight) / 2});
    spinner->setHidden(true);
    spinner->setAutoresizingMask(kCentre);
    camera->addSubview(spinner);

    yawContainer = View::create<View>(Rect{W / 2 - 40, 8, 80, 30});
    yawContainer->setUserInteractionEnabled(false);
    yawContainer->setAutoresizingMask(kMiddle);
    // A subview's frame is in its parent's coordinates, so this takes the container's bounds. Its
    // frame would push the indicator another W / 2 - 40 points to the right.
    motionIndicator = View::create<View>(yawContainer->bounds());
    motionIndicator->setHidden(true);
    yawContainer->addSubview(motionIndicator);
    camera->addSubview(yawContainer);

    flash = roundButton("", {8, 8, 36, 36});
    flash->setImage(captureIcon(CaptureIcon::FlashOff, Color::white()));
    // W - 44 leaves 8 points beside a 36-point button, and W - 88 puts the next one 8 points
    // further left.
    info = roundButton("i", {W - 44, 8, 36, 36});
    info->titleLabel()->setFont(Font::boldSystemFont(17));
    appGratis = roundButton("Free", {W - 88, 8, 36, 36});
    appGratis->titleLabel()->setFont(Font::boldSystemFont(10));
    for (auto& b : {flash, info, appGratis})
        camera->addSubview(b);
    // These two follow the right edge. The flash button needs no mask, as it stays 8 points from
    // the left at any width.
    info->setAutoresizingMask(kRightSide);
    appGratis->setAutoresizingMask(kRightSide);

    bar = View::create<View>(Rect{0, H - kBarHeight, W, kBarHeight});
    bar->setBackgroundColor(Color{0.07, 0.08, 0.09, 0.92});
    bar->setAutoresizingMask(kAcrossBottom);
    root.addSubview(bar);
    const double y = 6, h = kBarHeight - 12;
    // Left to right: stop or gallery, timer settings, shutter (in the middle), finish or skip.
    cancel = barButton("", {6, y, 62, h}, "bottomBarBtnRed");
    // Esc stops the shots taken so far, after the question the button asks.
    cancel->setKeyEquivalent({kKeyEscape});
    // Takes the same place as the stop button and lies over it, being added later. Only one of the
    // two should show at a time: starting the timer fades stop in and the gallery out.
    gallery = barButton("", {6, y, 62, h}, "bottomBarBtn");
    settings = barButton("", {74, y, 62, h}, "bottomBarBtn");
    // On a screen 320 points wide this spans 148 to 252: 12 points clear of the settings button,
    // which ends at 136, and right up to the finish button, which starts at 252. A wider shutter
    // would run under its neighbour there.
    capture = barButton("", {W / 2 - 12, y, 104, h}, "bottomBarBtn");
    finish = barButton("", {W - 68, y, 62, h}, "bottomBarBtn");
    // Shares the finish button's place in the same way; onFinishCapture fades finish out and this
    // one in.
    confirm = barButton("", {W - 68, y, 62, h}, "bottomBarBtnYellow");
    const std::pair<std::shared_ptr<Button>, CaptureIcon> icons[] = {
        {cancel, CaptureIcon::Stop},    {gallery, CaptureIcon::Gallery},
        {settings, CaptureIcon::Timer}, {capture, CaptureIcon::Shutter},
        {finish, CaptureIcon::Finish},  {confirm, CaptureIcon::Skip}};
    // The order of the array is the order of stacking in the bar, which matters for the two pairs
    // that share a place.
    for (const auto& [b, icon] : icons) {
        // Has to agree with barButton, which gives the yellow look black ink too. The disabled
        // picture is the same symbol at 35 percent of the opacity.
        const Color ink = b == confirm ? Color::black() : Color::white();
        b->setImage(captureIcon(icon, ink));
        b->setImage(captureIcon(icon, ink.withAlpha(0.35)), ControlStateDisabled);
        bar->addSubview(b);
    }
    capture->setAutoresizingMask(kMiddle);
    finish->setAutoresizingMask(kRightSide);
    confirm->setAutoresizingMask(kRightSide);
    (void)screen;
}

// Builds the panel hidden. Its position here is provisional, since showSettings sets the frame
// anew at each opening, but the height set here is the distance the whole screen slides.
void CaptureScreenParts::buildSettingsPanel(View& root) {
    const double W = root.bounds().width(), H = root.bounds().height();
    panel = View::create<View>(Rect{0, H - kBarHeight, W, kPanelHeight});
    panel->setBackgroundPattern(Image::named("settingsBackBigger"));
    panel->setBackgroundColor(Color{0.15, 0.16, 0.18, 1});
    panel->setHidden(true);
    panel->setAutoresizingMask(kAcrossBottom);

    auto title = View::create<Label>(Rect{14, 10, 120, 20});
    title->setText("Timer");
    title->setFont(Font::boldSystemFont(14));
    title->setTextColor(Color::white());
    panel->addSubview(title);

    timerSwitch = View::create<ESButtonSlider>(Rect{14, 34, 110, 40});
    timerSwitch->setBackgroundImage(Image::named("switchBack"));
    timerSwitch->setLeftImage(Image::named("switchOff"));
    timerSwitch->setMiddleImage(Image::named("switchNeutral"));
    timerSwitch->setRightImage(Image::named("switchOn"));
    // Texts and pictures are crossed: ON is the left text while switchOn is the right picture.
    // Check both sides when changing either.
    timerSwitch->setLeftText("ON");
    timerSwitch->setRightText("OFF");
    timerSwitch->setLabelColor(Color::white());
    timerSwitch->setImageOffset({3, 4});
    panel->addSubview(timerSwitch);

    red = View::create<ESTwoStateView>(Rect{138, 42, 24, 24});
    green = View::create<ESTwoStateView>(Rect{168, 42, 24, 24});
    // Both lamps have the unlit picture first and the lit one second, so onAutoCaptureChanged can
    // light one and darken the other with opposite states.
    red->setFirstImage(Image::named("ledOffUpdated"));
    red->setSecondImage(Image::named("ledRed"));
    green->setFirstImage(Image::named("ledOffUpdated"));
    green->setSecondImage(Image::named("ledGreen"));
    panel->addSubview(red);
    panel->addSubview(green);

    close = barButton("Done", {W - 84, 36, 72, 36}, "bottomBarBtn");
    // The stop button has the same key, but showSettings disables it while the panel is open.
    close->setKeyEquivalent({kKeyEscape});
    close->setAutoresizingMask(kRightSide);
    panel->addSubview(close);

    delay = View::create<ESLabeledSlider>(Rect{14, 82, W - 28, 40});
    delay->setBackgroundImage(Image::named("selectTimeBack"));
    delay->setSliderImage(Image::named("selectTimeInverted"));
    // The handler gets the index of a stop, not its text, so these must stay in step with the
    // delays in onAutoCaptureTimeoutChanged: index 2 is "15" here and 15 seconds there.
    delay->setLabels({"5", "10", "15", "20"});
    delay->setAutoresizingMask(FlexibleWidth);
    panel->addSubview(delay);

    auto appearancesTitle = View::create<Label>(Rect{14, 132, 160, 20});
    appearancesTitle->setText("Appearances");
    appearancesTitle->setFont(Font::boldSystemFont(14));
    appearancesTitle->setTextColor(Color::white());
    panel->addSubview(appearancesTitle);

    // Its track keeps its picture's width, centred like the delay slider's above it.
    appearances = View::create<ESLabeledSlider>(Rect{14, 156, W - 28, 40});
    appearances->setBackgroundImage(Image::named("selectTimeBack"));
    appearances->setSliderImage(Image::named("selectTimeInverted"));
    // onAppearancesChanged works out the count as index + 2, so the labels must run upwards from
    // "2" without gaps.
    appearances->setLabels({"2", "3", "4", "5"});
    appearances->setAutoresizingMask(FlexibleWidth);
    panel->addSubview(appearances);
    // A child of the root and not of the camera area or the bar: showSettings moves each of these
    // by the panel's height, and a nested panel would move twice.
    root.addSubview(panel);
}

}  // namespace nembrix
