/*
 * Builds one screen of sample widgets and draws it to a PNG in either orientation.
 * makeWidgetsScreen lays out the bar, bubble and panel, then shows the action sheet on the same
 * root and advances the main run loop. writeWidgetsSnapshot turns a name into an orientation,
 * draws the root, then closes the sheet and advances the loop again. The catalogue entries lead
 * back to writeWidgetsSnapshot, so a direct call and a catalogue call draw the same screen.
 */
#include "widgets/WidgetsSnapshot.h"

#include "common/Log.h"
#include "platform/Bars.h"
#include "platform/Renderer.h"
#include "platform/RunLoop.h"
#include "widgets/ESActionSheet.h"
#include "widgets/ESBarButton.h"
#include "widgets/ESButtonSlider.h"
#include "widgets/ESLabelBubbleView.h"
#include "widgets/ESLabeledSlider.h"
#include "widgets/ESTheme.h"
#include "widgets/ESTwoStateView.h"
#include "widgets/SnapshotCatalogue.h"

namespace nembrix {

namespace {

std::shared_ptr<Toolbar> barButtonRow(double width, bool landscape) {
    BarMetrics metrics = landscape ? BarMetrics::LandscapePhone : BarMetrics::Default;
    auto bar = View::create<Toolbar>(Rect{0, 0, width, landscape ? 32.0 : 44.0});
    bar->setBarMetrics(metrics);
    const char* titles[] = {"Edit", "Delete", "Share", "Done"};
    std::vector<BarButtonItem> items;
    // The turned sheet covers the left side of the landscape screen.
    if (landscape)
        items.push_back(BarButtonItem::fixedSpace(170));
    // The index picks the title and is also passed on as the button's class, so "Edit" is class 0
    // and "Done" class 3. Flexible spaces go between buttons and not before the first.
    for (int cls = 0; cls < 4; ++cls) {
        if (cls > 0)
            items.push_back(BarButtonItem::flexibleSpace());
        auto view = ESBarButton::buttonWithText(titles[cls], 66, nullptr, nullptr, cls, metrics);
        if (view)
            items.push_back(BarButtonItem::withCustomView(view));
    }
    bar->setItems(std::move(items));
    return bar;
}

std::shared_ptr<ESLabelBubbleView> bubble(double maxWidth) {
    auto b = View::create<ESLabelBubbleView>(Rect{0, 0, 200, 100});
    b->label()->setText("Take the first picture of the subject");
    b->setCalloutOrientation(4);
    b->setCalloutPosition(0.5f);
    // Measured after the text is set, because the result replaces the 200 by 100 frame given at
    // creation. The generous height leaves maxWidth as the limit that matters.
    Size s = b->sizeThatFits({maxWidth, 1000});
    b->setFrame({0, 0, s.width, s.height});
    return b;
}

// Children are placed in the panel's own 280 by 130 coordinates: switch and lamps in the upper
// part, the delay slider from y = 70 to 110. The caller moves the whole panel by its centre, so
// these numbers hold in both orientations.
ViewPtr settingsPanel() {
    auto panel = View::create<View>(Rect{0, 0, 280, 130});
    panel->setBackgroundPattern(Image::named("settingsBackBigger"));
    panel->layer().cornerRadius = 10;
    panel->layer().borderWidth = 1;
    panel->layer().borderColor = Color::white().withAlpha(0.25);
    // Without clipping, the children could draw past the rounded corners.
    panel->setClipsToBounds(true);

    auto timer = View::create<ESButtonSlider>(Rect{10, 12, 110, 40});
    timer->setBackgroundImage(Image::named("switchBack"));
    timer->setMiddleImage(Image::named("switchNeutral"));
    timer->setLeftImage(Image::named("switchOff"));
    timer->setRightImage(Image::named("switchOn"));
    timer->setLeftText("ON");
    timer->setRightText("OFF");
    timer->setLabelColor(Color::white());
    timer->setImageOffset({3, 4});
    timer->activateItem(1, false);
    panel->addSubview(timer);

    // The two lamps share their first image and differ in the second.
    auto red = View::create<ESTwoStateView>(Rect{200, 20, 24, 24});
    red->setFirstImage(Image::named("ledOffUpdated"));
    red->setSecondImage(Image::named("ledRed"));
    red->activateState(1, false);
    auto green = View::create<ESTwoStateView>(Rect{240, 20, 24, 24});
    green->setFirstImage(Image::named("ledOffUpdated"));
    green->setSecondImage(Image::named("ledGreen"));
    green->activateState(1, false);
    panel->addSubview(red);
    panel->addSubview(green);

    auto delay = View::create<ESLabeledSlider>(Rect{10, 70, 260, 40});
    delay->setBackgroundImage(Image::named("selectTimeBack"));
    delay->setSliderImage(Image::named("selectTimeInverted"));
    delay->setLabels({"5", "10", "15", "20"});
    delay->activateItem(1, false);
    panel->addSubview(delay);
    return panel;
}

}  // namespace

WidgetsScreen makeWidgetsScreen(bool landscape) {
    applyTheme();
    Size size = landscape ? Size{568, 320} : Size{320, 568};
    auto root = View::create<View>(Rect{0, 0, size.width, size.height});
    root->setBackgroundPattern(Image::named("backgroundSmall"));
    root->setBackgroundColor(Color{0.13, 0.14, 0.16, 1});

    auto bar = barButtonRow(size.width, landscape);
    root->addSubview(bar);

    auto b = bubble(landscape ? 240 : 260);
    auto panel = settingsPanel();
    if (landscape) {
        // The turned sheet covers the left side; everything else stays to its right.
        b->setCenter({365, 88});
        // The 280 wide panel then spans x = 280 to 560 on the 568 wide screen and y = 140 to 270
        // of 320.
        panel->setCenter({420, 205});
    } else {
        b->setCenter({size.width / 2, 110});
        // Here the panel spans x = 20 to 300 and y = 185 to 315.
        panel->setCenter({size.width / 2, 250});
    }
    root->addSubview(b);
    root->addSubview(panel);

    auto sheet = ESActionSheet::create();
    sheet->setTitle("Stop current operation?");
    // The handlers get the sheet as an argument, so they need not capture the shared pointer; a
    // sheet holding a handler that owns it would keep itself alive.
    sheet->addEntryWithTitle("Stop", nullptr, true, [](ESActionSheet& s) { s.close(); });
    sheet->addEntryWithTitle("Continue", nullptr, false, [](ESActionSheet& s) { s.close(); });
    if (landscape)
        sheet->showInView(*root, 1);
    else
        sheet->showInView(*root);
    // Advances virtual time rather than waiting; without it the sheet would be drawn before its
    // slide-in has ended.
    RunLoop::main().advance(0.6);
    return {root, sheet};
}

bool writeWidgetsSnapshot(const std::string& name, const std::string& path) {
    bool landscape;
    if (name == "widgets")
        landscape = false;
    else if (name == "widgets-landscape")
        landscape = true;
    else {
        ESLog("Unknown snapshot: %s", name.c_str());
        return false;
    }
    auto screen = makeWidgetsScreen(landscape);
    bool written = writeSnapshotPng(*screen.root, 2, path);
    // The sheet must still be open while the PNG is drawn, so it is closed afterwards. Left open,
    // it would keep itself alive beyond this call; the loop is then advanced so that the closing
    // can play out.
    screen.sheet->close();
    RunLoop::main().advance(0.3);
    return written;
}

void addWidgetsSnapshots(SnapshotCatalogue& catalogue) {
    // The lambda copies a pointer to a string literal, which lives as long as the program, so the
    // writer stays valid after this loop and its list are gone.
    for (const char* name : {"widgets", "widgets-landscape"})
        catalogue.add(name,
                      [name](const std::string& path) { return writeWidgetsSnapshot(name, path); });
}

}  // namespace nembrix
