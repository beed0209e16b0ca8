#include <gtest/gtest.h>

#include <cstdlib>

#include "editor/ESImageEditor.h"
#include "editor/ESImageProcessingController.h"
#include "editor/EditorFixture.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/Screen.h"
#include "platform/Window.h"

using namespace nembrix;

namespace {

// A capture flow from the processing screen to the editor on a fresh main loop and application,
// then left the way the program leaves it at its end: the window emptied, the application started
// over, the set and store gone, and the processing screen's pop still animating, so the loop's
// pending animation holds both screens. Returns false when the run did not reach the editor.
bool processToEditorAndLeave() {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    Application::reset();
    Screen::main() = Screen{};
    TempDir dir;
    Settings settings{dir.path("settings.json")};
    ESImageDatabase store(dir.root(), &settings);
    ESCapturedImageSet set(&store, dir.root());
    set.setImage1(ESCapturedImage::initWithUIImage(smallSamplePicture("plant-aloe", "1.jpg", 4)));
    set.setImage2(ESCapturedImage::initWithUIImage(smallSamplePicture("plant-aloe", "2.jpg", 4)));
    set.setImageBack(
        ESCapturedImage::initWithUIImage(smallSamplePicture("plant-aloe", "back.jpg", 4)));
    if (!set.writeTemporaryFiles())
        return false;

    auto window = View::create<Window>(Screen::main().bounds());
    Application::shared().setWindow(window);
    auto camera = std::make_shared<ViewController>();
    window->setRootViewController(camera);
    auto editor = std::make_shared<ESImageEditor>(&set, &store);
    auto processing = std::make_shared<ESImageProcessingController>(&set);
    processing->editor = editor;
    auto navigation = std::make_shared<NavigationController>(editor);
    navigation->pushViewController(processing, false);
    camera->presentViewController(navigation, false);
    const bool reached = RunLoop::main().runUntil(
        [&] { return navigation->topViewController() == editor.get() && !set.queue().isBusy(); },
        120);
    const bool stillAnimating = RunLoop::main().pendingTimerCount() > 0;
    window->setRootViewController(nullptr);
    Application::reset();
    return reached && stillAnimating;
}

}  // namespace

// Whatever the main loop still holds when the process ends is released with it, after other
// process-wide objects may have gone; releasing it must not touch them (the memory checker of the
// sanitized build turns such a touch into a failed exit).
TEST(ScreensAtExit, TwoRunsToTheEditorLeftMidAnimationEndTheProcessCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool first = processToEditorAndLeave();
            const bool second = processToEditorAndLeave();
            std::exit(first && second ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}
