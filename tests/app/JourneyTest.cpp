// Whole journeys a person makes through the application, headless on the virtual clock, through
// the real shell and store: after every step the screen check looks at what is on screen and the
// documents folder is compared with what the step may change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <opencv2/imgproc.hpp>

#include "app/ApplicationScreens.h"
#include "app/ESAppDelegate.h"
#include "capture/ESCameraCaptureViewController.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "editor/ESEditorZoomingScrollView.h"
#include "editor/ESEffectsCell.h"
#include "editor/ESEffectsView.h"
#include "editor/ESImageEditor.h"
#include "editor/ESImageSelector.h"
#include "editor/ESPaintableImageView.h"
#include "gallery/ESPhotoBrowser.h"
#include "gallery/ESThumbnailViewCell.h"
#include "imageio/JpegCodec.h"
#include "imagesets/CaptureFolder.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "platform/NavigationController.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SystemActionSheet.h"
#include "platform/devices/Audio.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/CameraSources.h"
#include "platform/devices/DeviceOrientationSource.h"
#include "platform/devices/Motion.h"
#include "sharing/TestSharingEnvironment.h"
#include "test_support/ScreenCheck.h"
#include "test_support/ScriptedCamera.h"
#include "test_support/TempDir.h"
#include "widgets/ESActionSheet.h"
#include "widgets/ESBarButton.h"

namespace nembrix {
namespace {

// A sample picture reduced to 400 pixels across, as JPEG tagged like a phone held upright.
Bytes samplePicture(const std::string& set, const std::string& name) {
    auto picture = readJpegFile(std::string(NEMBRIX_SAMPLES_DIR) + "/" + set + "/" + name);
    EXPECT_TRUE(picture) << set << "/" << name;
    if (!picture)
        return {};
    cv::Mat small;
    const double f = 400.0 / picture->pixelWidth();
    cv::resize(picture->pixels(), small, {}, f, f, cv::INTER_AREA);
    return encodeJpeg(small, ImageOrientationRight, 90);
}

template <class T>
T* findShown(View& root, const std::function<bool(T&)>& wanted = {}) {
    if (root.isHidden() || root.alpha() < 0.01)
        return nullptr;
    for (auto it = root.subviews().rbegin(); it != root.subviews().rend(); ++it)
        if (T* found = findShown<T>(**it, wanted))
            return found;
    auto* view = dynamic_cast<T*>(&root);
    return view && (!wanted || wanted(*view)) ? view : nullptr;
}

struct Way {
    int appearances = 2;
    bool turnEveryStep = false;
};

class Journey : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("NEMBRIX_HARDWARE_MODEL", "test", 1);
        ::setenv("XDG_CONFIG_HOME", home.path("config").c_str(), 1);
        std::filesystem::create_directories(documents());
        setDocumentsDirectoryOverride(documents());
        watch = std::make_unique<StoreWatch>(documents());
        startDevices();
    }

    void TearDown() override {
        for (const auto& alert : AlertView::visibleAlerts())
            alert->dismiss();
        if (window) {
            finishWorkBeforeClosing(&ESCapturedImageSet::instance());
            closeApplicationScreens(*window);
        }
        ESCapturedImageSet::instance().queue().sync([] {});
        CaptureDevice::setDefaultDevice(nullptr);
        MotionManager::setSensor(nullptr);
        AudioOutput::setShared(nullptr);
        setDocumentsDirectoryOverride("");
    }

    std::string documents() const { return home.path("documents"); }

    void startDevices() {
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        Application::reset();
        DeviceOrientationSource::shared().reset();
        AudioSession::shared().reset(0.5f);
        output = std::make_shared<ScriptedAudioOutput>();
        output->setDuration(0.6);
        AudioOutput::setShared(output);
        camera = std::make_shared<ScriptedFrameSource>();
        CaptureDevice::setDefaultDevice(
            std::make_shared<CaptureDevice>("scripted", fullCameraCapabilities(), camera));
        sensor = std::make_shared<ScriptedMotionSensor>();
        MotionManager::setSensor(sensor);
    }

    // The application as its main starts it: delegate, first screen, the documents' checks.
    void launch() {
        window = View::create<Window>(Screen::main().bounds());
        Application::shared().setWindow(window);
        ESAppDelegate::Setup setup;
        setup.defaults = &defaults;
        setup.now = [] { return 1.8e9 + RunLoop::main().now(); };
        setup.sharing = testSharingEnvironment(home);
        registerApplicationScreens();
        setup.makeRootScreen = [] { return makeCaptureScreen(); };
        setup.afterLaunch = [this] { checkDocumentsAtLaunch(*window); };
        delegate = std::make_shared<ESAppDelegate>(setup);
        Application::shared().setDelegate(delegate);
        ASSERT_TRUE(delegate->didFinishLaunching());
        Application::shared().changeState(ApplicationState::Active);
        capture =
            std::dynamic_pointer_cast<ESCameraCaptureViewController>(window->rootViewController());
        ASSERT_TRUE(capture);
        // An empty library is made on the first start.
        settle();
        watch->accept();
    }

    // The window closes as the desktop's close button does it.
    void closeWindow() {
        finishWorkBeforeClosing(&ESCapturedImageSet::instance());
        Application::shared().changeState(ApplicationState::Background);
        closeApplicationScreens(*window);
        window.reset();
        capture.reset();
        delegate.reset();
    }

    // Work of the set's queue and the main loop run to their end, animations too.
    void settle() {
        ESCapturedImageSet& set = ESCapturedImageSet::instance();
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(RunLoop::main().runUntil([&] { return !set.queue().isBusy(); }, 120));
            RunLoop::main().drainDispatched();
            RunLoop::main().advance(0.6);
        }
        if (window)
            window->layoutIfNeeded();
    }

    // One step done: what is on screen is checked, and the documents folder changed only if the
    // step may change it. With a turn at every step the same is checked turned a quarter.
    void step(const std::string& name, bool mayChangeStore = false) {
        settle();
        ++steps;
        const std::string where = name + (turned ? " (turned)" : "");
        for (const auto& problem : check.look(*window, where))
            ADD_FAILURE() << problem;
        if (mayChangeStore)
            watch->accept();
        for (const auto& change : watch->changes())
            ADD_FAILURE() << where << ": " << change << " without a save or a discard";
        watch->accept();
        if (way.turnEveryStep) {
            turned = !turned;
            Application::shared().setDeviceOrientation(turned ? DeviceOrientationLandscapeLeft
                                                              : DeviceOrientationPortrait);
            settle();
            if (std::getenv("JOURNEY_TRACE"))
                std::printf("%s turned: window %.0fx%.0f\n", name.c_str(), window->bounds().width(),
                            window->bounds().height());
            for (const auto& problem : check.look(*window, name + " then turned"))
                ADD_FAILURE() << problem;
        }
    }

    // A tap at the middle of `view`, as a finger would; the tap must reach it.
    void tap(View& view) {
        window->layoutIfNeeded();
        const Point middle = ScreenCheck::inWindow(view).center();
        View* hit = window->hitTest(middle, nullptr);
        const auto* button = dynamic_cast<Button*>(&view);
        ASSERT_TRUE(hit && hit->isDescendantOf(&view))
            << "a tap at the middle of " << typeid(view).name() << " \""
            << (button ? button->currentTitle() : "") << "\" reaches "
            << (hit ? typeid(*hit).name() : "nothing") << " (step " << steps << ")";
        window->tap(middle);
    }

    void tapButton(const ViewPtr& container) {
        ASSERT_TRUE(container);
        auto button = ESBarButton::buttonFromView(*container);
        tap(button ? static_cast<View&>(*button) : *container);
    }

    // The shown button titled `title` on screen, frontmost first.
    Button* buttonTitled(const std::string& title) {
        return findShown<Button>(*window, [&](Button& b) { return b.currentTitle() == title; });
    }

    void tapTitled(const std::string& title) {
        Button* button = buttonTitled(title);
        ASSERT_TRUE(button) << "no button \"" << title << "\" on screen";
        tap(*button);
    }

    bool escape() { return window->pressKey({kKeyEscape}); }

    NavigationController* flow() {
        return capture
                   ? dynamic_cast<NavigationController*>(capture->presentedViewController().get())
                   : nullptr;
    }
    template <class T>
    T* top() {
        auto* navigation = flow();
        return navigation ? dynamic_cast<T*>(navigation->topViewController()) : nullptr;
    }

    void shoot(const std::string& name, bool last = false) {
        camera->queueStill(samplePicture(way.appearances > 2 ? "plant-aloe" : "street", name));
        tap(*capture->button("capture"));
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return !capture->activityIndicator()->isAnimating(); }, 20));
        RunLoop::main().advance(0.5);
        step("shot " + name, true);
        (void)last;
    }

    void chooseAppearances(int count) {
        tap(*capture->button("settings"));
        step("settings panel");
        auto* slider = findShown<ESLabeledSlider>(*window, [](ESLabeledSlider& s) {
            return s.labels().size() == 4 && s.labels().front() == "2";
        });
        ASSERT_TRUE(slider);
        // The slider takes the touches on its stops' labels.
        window->tap(ScreenCheck::inWindow(*slider->labelViews()[size_t(count - 2)]).center());
        step("appearances chosen");
        ASSERT_TRUE(escape());
        step("settings closed");
    }

    // Shots to the editor: the new set's result on screen.
    void shootASet() {
        if (way.appearances != 2)
            chooseAppearances(way.appearances);
        for (int which = 1; which <= way.appearances; ++which)
            shoot(std::to_string(which) + ".jpg");
        shoot("back.jpg", true);
        ASSERT_TRUE(flow()) << "the shots did not lead to processing";
        step("processing to editor", true);
        ASSERT_TRUE(top<ESImageEditor>()) << "the editor is not on top";
    }

    void strokeOnCanvas(ESImageEditor& editor) {
        const Rect canvas = ScreenCheck::inWindow(*editor.imageView());
        window->drag({canvas.minX() + 40, canvas.midY()}, {canvas.maxX() - 40, canvas.midY()}, 6);
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return !editor.imageView()->paintableView()->isApplying(); }, 60));
    }

    void editNewSet() {
        auto* editor = top<ESImageEditor>();
        ASSERT_TRUE(editor);
        tapButton(editor->touchupButton());
        step("touch up");
        strokeOnCanvas(*editor);
        step("stroke");
        tapTitled("Done");
        step("touch up done");
        tapButton(editor->effectsButton());
        step("effects");
        auto* cell = findShown<ESEffectsCell>(*window, [&](ESEffectsCell& c) {
            const Rect r = ScreenCheck::inWindow(c);
            return r.minX() > 100 && r.maxX() < window->bounds().width();
        });
        ASSERT_TRUE(cell) << "no effect to pick on screen";
        tap(*cell);
        step("effect picked");
        // The whole photo stays in sight above the strip (and its slider).
        EXPECT_LE(ScreenCheck::inWindow(*editor->imageView()).maxY(),
                  ScreenCheck::inWindow(*editor->effectsView()).minY() + 0.5)
            << "the effects strip covers the photo";
        tapTitled("Select");
        step("effect selected");
    }

    void save() {
        tapTitled("Save");
        // The save is confirmed on screen once it is done.
        EXPECT_TRUE(RunLoop::main().runUntil(
            [&] { return findShown<Label>(*window, [](Label& l) { return l.text() == "Saved"; }); },
            60))
            << "no \"Saved\" after Save";
        step("saved", true);
    }

    // From the camera to the browser at the newest photo.
    void openNewestPhoto() {
        tap(*capture->button("showImages"));
        step("grid");
        auto* place = findShown<ESTouchableImageView>(
            *window, [](ESTouchableImageView& p) { return p.itemIndex >= 0; });
        ASSERT_TRUE(place) << "no photo in the grid";
        // The grid's cell takes the touches of its pictures.
        window->tap(ScreenCheck::inWindow(*place).center());
        step("photo");
        ASSERT_TRUE(top<ESPhotoBrowser>());
    }

    ViewPtr browserItem(size_t index) {
        auto* browser = top<ESPhotoBrowser>();
        if (!browser)
            return nullptr;
        std::vector<ViewPtr> views;
        for (const auto& item : browser->toolbar()->items())
            if (item.customView)
                views.push_back(item.customView);
        return index < views.size() ? views[index] : nullptr;
    }

    TempDir home;
    Settings defaults{home.path("settings.json")};
    std::unique_ptr<StoreWatch> watch;
    ScreenCheck check;
    Way way;
    bool turned = false;
    int steps = 0;
    std::shared_ptr<ScriptedAudioOutput> output;
    std::shared_ptr<ScriptedFrameSource> camera;
    std::shared_ptr<ScriptedMotionSensor> sensor;
    std::shared_ptr<Window> window;
    std::shared_ptr<ESAppDelegate> delegate;
    std::shared_ptr<ESCameraCaptureViewController> capture;
};

// Shots, processing, the editor with touch-up and an effect, save; then grid, photo, Edit and
// back, Share and back, delete: with 2 and 4 appearances, each also turned at every step.
class MainJourney : public Journey, public ::testing::WithParamInterface<Way> {
  protected:
    void walk() {
        way = GetParam();
        launch();
        step("start");
        ASSERT_TRUE(escape()) << "Esc does not close the info card";
        step("info closed");
        shootASet();
        editNewSet();
        save();
        ASSERT_EQ(ESImageDatabase::instance().getNumImages(), 1);
        openNewestPhoto();
        tapTitled("Edit");
        step("edit photo");
        ASSERT_TRUE(top<ESImageEditor>());
        ASSERT_TRUE(escape()) << "Esc does not leave Edit Photo";
        step("back from edit");
        ASSERT_TRUE(top<ESPhotoBrowser>());
        tapButton(browserItem(1));  // Share
        step("share");
        ASSERT_TRUE(escape()) << "Esc does not close the share screen";
        step("back from share");
        tapButton(browserItem(2));  // Trash
        step("delete asked");
        tapTitled("Delete");
        step("deleted", true);
        EXPECT_EQ(ESImageDatabase::instance().getNumImages(), 0);
        EXPECT_FALSE(flow()) << "the gallery stays open without photos";
        std::printf("journey of %d appearances%s: %d steps\n", way.appearances,
                    way.turnEveryStep ? ", turned at every step" : "", steps);
    }
};

TEST_P(MainJourney, FromShotsToDeleteEveryScreenHolds) {
    walk();
}

INSTANTIATE_TEST_SUITE_P(Ways, MainJourney,
                         ::testing::Values(Way{2, false}, Way{4, false}, Way{2, true},
                                           Way{4, true}),
                         [](const auto& info) {
                             return std::to_string(info.param.appearances) + "Appearances" +
                                    (info.param.turnEveryStep ? "Turned" : "");
                         });

// Edit Photo of a stored set, then Esc: once the browser is back its bottom bar holds its
// buttons (a second visit), and they answer a tap. The same after Save.
TEST_F(Journey, BrowserKeepsItsBarsAfterEditing) {
    launch();
    ASSERT_TRUE(escape());
    shootASet();
    save();
    openNewestPhoto();
    for (const bool saveFirst : {false, true}) {
        SCOPED_TRACE(saveFirst ? "after Save" : "after Esc");
        tapTitled("Edit");
        step("edit photo");
        auto* editor = top<ESImageEditor>();
        ASSERT_TRUE(editor);
        if (saveFirst) {
            tapButton(editor->touchupButton());
            strokeOnCanvas(*editor);
            tapTitled("Done");
            save();
        } else {
            ASSERT_TRUE(escape());
        }
        step("browser again");
        ASSERT_TRUE(top<ESPhotoBrowser>());
        auto* navigation = flow();
        ASSERT_TRUE(navigation);
        EXPECT_TRUE(navigation->toolbar()->isHidden() || navigation->toolbar()->alpha() < 0.01)
            << "the navigation's empty tool bar lies over the browser";
    }
    tapButton(browserItem(1));
    step("share");
    auto* browser = top<ESPhotoBrowser>();
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->isSharing()) << "a tap on Share did not open the share screen";
}

// Strokes on a stored set and then Esc: the user is asked, and Cancel keeps the strokes, Discard
// leaves without saving; nothing of the stored set changes until Save.
TEST_F(Journey, LeavingEditPhotoWithStrokesAsks) {
    launch();
    ASSERT_TRUE(escape());
    shootASet();
    save();
    openNewestPhoto();
    tapTitled("Edit");
    step("edit photo");
    auto* editor = top<ESImageEditor>();
    ASSERT_TRUE(editor);
    tapButton(editor->touchupButton());
    strokeOnCanvas(*editor);
    step("stroke");
    ASSERT_TRUE(escape()) << "Esc does nothing in Touch Up";
    step("touch up left by Esc");
    EXPECT_FALSE(editor->isTouchupMode());
    ASSERT_TRUE(escape());
    step("leaving asked");
    ASSERT_TRUE(editor->sheet()) << "strokes would be thrown away without a question";
    ASSERT_TRUE(escape()) << "Esc does not cancel the question";
    step("question cancelled");
    EXPECT_EQ(top<ESImageEditor>(), editor) << "Cancel left the editor";
    ASSERT_TRUE(escape());
    step("leaving asked again");
    tapTitled("Discard");
    step("discarded");
    EXPECT_TRUE(top<ESPhotoBrowser>());
}

// The window closed at every moment of processing keeps the captures, and the next start offers
// to finish the photo.
TEST_F(Journey, ClosingDuringProcessingKeepsTheCapturesForTheNextStart) {
    launch();
    ASSERT_TRUE(escape());
    for (const char* name : {"1.jpg", "2.jpg"})
        shoot(name);
    camera->queueStill(samplePicture("street", "back.jpg"));
    tap(*capture->button("capture"));
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return !capture->activityIndicator()->isAnimating(); }, 20));
    ASSERT_TRUE(flow()) << "the last shot did not start processing";
    // Processing waits for this thread to take its progress: it is under way as the window goes.
    ASSERT_TRUE(ESCapturedImageSet::instance().queue().isBusy());
    closeWindow();
    // The captures stay in their folder; once this process is gone nobody holds it, and the next
    // start offers to finish the photo from it (DocumentsAtStartTest).
    int captures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(documents()))
        if (entry.path().filename().string().rfind(CaptureFolder::kPrefix, 0) == 0)
            for (const char* name : {"temp_1.jpg", "temp_2.jpg", "temp_back.jpg"})
                captures += std::filesystem::exists(entry.path() / name);
    EXPECT_EQ(captures, 3) << "closing during processing deleted the captures";
}

// Esc goes back one step from anywhere in the editing flow, and never loses a photo: the new set
// is only discarded after the question is answered.
TEST_F(Journey, EscOnEveryScreenGoesBackOrAsks) {
    launch();
    ASSERT_TRUE(escape());
    shootASet();
    auto* editor = top<ESImageEditor>();
    ASSERT_TRUE(editor);
    tapButton(editor->touchupButton());
    step("touch up");
    ASSERT_TRUE(escape()) << "Esc does nothing in Touch Up";
    step("touch up left");
    EXPECT_FALSE(editor->isTouchupMode());
    tapButton(editor->effectsButton());
    step("effects");
    ASSERT_TRUE(escape());
    step("effects left");
    EXPECT_FALSE(editor->isEffectsMode());
    ASSERT_TRUE(escape()) << "Esc does not ask about the new photo";
    step("delete asked");
    ASSERT_TRUE(editor->sheet());
    ASSERT_TRUE(escape()) << "Esc does nothing on the action sheet";
    step("sheet cancelled");
    EXPECT_EQ(top<ESImageEditor>(), editor);
    EXPECT_EQ(CaptureFolder::abandoned(documents()).size(), 0u);
    EXPECT_FALSE(std::filesystem::is_empty(documents()));
}

// The main journey's steps, each reached from the one before.
struct Stop {
    const char* name;
    bool saved;  // the new set is stored once this step is done
    int shots;   // pictures of the new set taken so far (0 once it is stored)
};
constexpr Stop kStops[] = {
    {"info card", false, 0}, {"first shot", false, 1}, {"second shot", false, 2},
    {"editor", false, 3},    {"touch up", false, 3},   {"effects", false, 3},
    {"saved", true, 0},      {"photo", true, 0},       {"edit photo", true, 0},
    {"share", true, 0},
};
constexpr int kStopCount = static_cast<int>(std::size(kStops));

enum class Leaving { ByEsc, ByClose };

// Leaving at every step of the main journey, by Esc (until nothing answers it) and then the
// window's close, or by the close alone: nothing stored or taken is lost, and a next start on
// the same documents folder keeps what was stored and offers to finish what was not.
class LeavingJourney : public Journey,
                       public ::testing::WithParamInterface<std::tuple<int, Leaving>> {
  protected:
    void reach(int index) {
        auto* editor = top<ESImageEditor>();
        switch (index) {
            case 0:
                step("start");
                break;
            case 1:
                ASSERT_TRUE(escape());
                shoot("1.jpg");
                break;
            case 2:
                shoot("2.jpg");
                break;
            case 3:
                shoot("back.jpg", true);
                step("processing to editor", true);
                ASSERT_TRUE(top<ESImageEditor>());
                break;
            case 4:
                ASSERT_TRUE(editor);
                tapButton(editor->touchupButton());
                strokeOnCanvas(*editor);
                step("stroke");
                break;
            case 5:
                ASSERT_TRUE(editor);
                tapTitled("Done");
                tapButton(editor->effectsButton());
                step("effects");
                break;
            case 6:
                ASSERT_TRUE(escape());
                step("effects left");
                save();
                break;
            case 7:
                openNewestPhoto();
                break;
            case 8:
                tapTitled("Edit");
                step("edit photo");
                break;
            case 9:
                ASSERT_TRUE(escape());
                step("back from edit");
                tapButton(browserItem(1));
                step("share");
                break;
        }
    }

    // The temporary captures kept in the documents folder.
    int keptCaptures() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(documents()))
            if (entry.path().filename().string().rfind(CaptureFolder::kPrefix, 0) == 0)
                for (const auto& file : std::filesystem::directory_iterator(entry.path()))
                    count += file.path().filename().string().rfind("temp_", 0) == 0;
        return count;
    }
};

TEST_P(LeavingJourney, NothingIsLostAndTheNextStartOffersIt) {
    const auto [last, how] = GetParam();
    const Stop& stop = kStops[last];
    SCOPED_TRACE(std::string("left at ") + stop.name +
                 (how == Leaving::ByEsc ? " by Esc" : " by the close"));
    launch();
    for (int index = 0; index <= last; ++index) {
        reach(index);
        if (HasFatalFailure())
            return;
    }
    if (how == Leaving::ByEsc) {
        // Esc goes back or asks; it never throws anything away.
        for (int presses = 0; presses < 6 && escape(); ++presses)
            step("Esc");
    }
    closeWindow();
    for (const auto& change : watch->changes())
        if (change.find(" was added") == std::string::npos)
            ADD_FAILURE() << "closing: " << change;
    EXPECT_EQ(keptCaptures(), stop.shots) << "captures lost on the way out";
    EXPECT_EQ(ESImageDatabase(documents()).getNumImages(), stop.saved ? 1 : 0);

    // The next start on the same folder.
    watch->accept();
    launch();
    step("next start");
    EXPECT_EQ(ESImageDatabase::instance().getNumImages(), stop.saved ? 1 : 0);
    EXPECT_EQ(keptCaptures(), stop.shots) << "captures lost at the next start";
    const bool offered = findShown<Label>(
        *window, [](Label& l) { return l.text().find("was not finished") != std::string::npos; });
    EXPECT_EQ(offered, stop.shots > 0) << "the unfinished photo is not offered";
}

INSTANTIATE_TEST_SUITE_P(EveryStep, LeavingJourney,
                         ::testing::Combine(::testing::Range(0, kStopCount),
                                            ::testing::Values(Leaving::ByEsc, Leaving::ByClose)),
                         [](const auto& info) {
                             std::string name = kStops[std::get<0>(info.param)].name;
                             std::erase(name, ' ');
                             return name + (std::get<1>(info.param) == Leaving::ByEsc ? "ByEsc"
                                                                                      : "ByClose");
                         });

// A picture the camera delivers damaged is said on screen, and the next one is taken.
TEST_F(Journey, UnreadablePictureIsSaidAndTheNextOneIsTaken) {
    launch();
    ASSERT_TRUE(escape());
    step("camera");
    camera->queueStill(Bytes{0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F'});
    tap(*capture->button("capture"));
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return !capture->activityIndicator()->isAnimating(); }, 20));
    step("damaged picture");
    auto alerts = AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u) << "the shutter silently did nothing";
    EXPECT_NE(alerts.front()->message().find("can't be read"), std::string::npos);
    ASSERT_TRUE(escape());
    step("alert closed");
    shoot("1.jpg");
    EXPECT_EQ(capture->capturedCount(), 1);
}

// Without a camera the screen says so, uncovered, and the shutter explains why nothing happens.
TEST_F(Journey, NoCameraIsSaidUncovered) {
    camera->setOpens(false);
    launch();
    ASSERT_TRUE(escape());
    step("no camera");
    EXPECT_TRUE(findShown<Label>(
        *window, [](Label& l) { return l.text().find("No camera found") != std::string::npos; }));
    tap(*capture->button("capture"));
    step("shutter without camera");
    EXPECT_EQ(AlertView::visibleAlerts().size(), 1u);
}

// The info card counts the pictures of the chosen set: no "twice" and three steps for four.
TEST_F(Journey, InfoCardCountsTheChosenAppearances) {
    way.appearances = 4;
    launch();
    ASSERT_TRUE(escape());
    chooseAppearances(4);
    tap(*capture->button("info"));
    step("info card for four");
    auto* steps = findShown<Label>(*window, [](Label& l) {
        return l.text().find("1  Take a picture of the person.") != std::string::npos;
    });
    ASSERT_TRUE(steps);
    EXPECT_EQ(steps->text().find("second"), std::string::npos) << steps->text();
    EXPECT_NE(steps->text().find("5  Take the empty background"), std::string::npos)
        << steps->text();
    EXPECT_FALSE(findShown<Label>(
        *window, [](Label& l) { return l.text().find("twice") != std::string::npos; }));
}

// A tap on a bar button as the bars begin to fade presses the button.
TEST_F(Journey, BrowserButtonPressedWhileTheBarsFade) {
    launch();
    ASSERT_TRUE(escape());
    shootASet();
    save();
    openNewestPhoto();
    auto* browser = top<ESPhotoBrowser>();
    ASSERT_TRUE(browser);
    ViewPtr share = browserItem(1);
    ASSERT_TRUE(share);
    const Point middle = ScreenCheck::inWindow(*share).center();
    // The bars hide 5 s after the last touch, fading over a third of a second: shown again as a
    // touch on the page shows them, then tapped as they begin to fade.
    browser->setControlsHidden(false, false, false);
    RunLoop::main().advance(5.1);
    ASSERT_GT(browser->toolbar()->presentationAlpha(), 0.2) << "the bars are gone already";
    window->tap(middle);
    RunLoop::main().advance(1);
    EXPECT_TRUE(browser->isSharing()) << "the tap re-showed the bars instead of pressing Share";
}

}  // namespace
}  // namespace nembrix
