#pragma once

#include <filesystem>

#include "editor/ESEffectsView.h"
#include "editor/ESImageEditor.h"
#include "editor/ESImageProcessingController.h"
#include "editor/ESImageSelector.h"
#include "editor/EditorFixture.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/Screen.h"
#include "platform/SystemActionSheet.h"
#include "platform/Window.h"

namespace nembrix {

// The screens of the capture flow on a phone-sized window: a camera screen at the root presents
// a navigation stack with the editor, and on top of it the processing screen, as the capture
// screen does after its last picture.
class ScreenFlowFixture : public EditorFixture {
  protected:
    void SetUp() override {
        Application::reset();
        Screen::main() = Screen{};
        window = View::create<Window>(Screen::main().bounds());
        Application::shared().setWindow(window);
        camera = std::make_shared<ViewController>();
        window->setRootViewController(camera);
        dismissAlerts();
    }

    void TearDown() override {
        dismissAlerts();
        // Screens go now, not at the end of the process, and with them their previews.
        window->setRootViewController(nullptr);
        Application::reset();
        camera.reset();
        navigation.reset();
        editor.reset();
        processing.reset();
        browser.reset();
        ESEffectsView::finishPreviews();
    }

    static void dismissAlerts() {
        for (const auto& alert : AlertView::visibleAlerts())
            alert->dismiss();
    }

    // Presents editor + processing screen; the processing job starts as the screen appears.
    void startProcessing() {
        editor = std::make_shared<ESImageEditor>(&set);
        processing = std::make_shared<ESImageProcessingController>(&set);
        processing->editor = editor;
        navigation = std::make_shared<NavigationController>(editor);
        navigation->pushViewController(processing, false);
        camera->presentViewController(navigation, false);
    }

    // Runs the main loop until the set's queue is idle and nothing is handed over, then lets the
    // screens' animations end.
    void settle() {
        ASSERT_TRUE(pumpUntil([&] { return !set.queue().isBusy(); }));
        RunLoop::main().drainDispatched();
        RunLoop::main().advance(1.0);
        // As before a frame: touches then land where the screen shows things.
        window->layoutIfNeeded();
    }

    // Processes the captured set to the editor (through the option selector's option 1 without a
    // background).
    void openNewSetInEditor(bool withBackground = true) {
        captureSample("plant-aloe", withBackground);
        startProcessing();
        settle();
        if (!withBackground) {
            auto selector =
                std::dynamic_pointer_cast<ESImageSelector>(navigation->viewControllers().back());
            ASSERT_TRUE(selector);
            selector->onImage1Clicked();
            settle();
        }
        ASSERT_EQ(navigation->topViewController(), editor.get());
    }

    // Processes, renders and saves a captured set as the editor would, then empties the set.
    void storeSampleSet(bool withBackground = true) {
        captureSample("plant-aloe", withBackground);
        processCapturedSet();
        ASSERT_TRUE(
            set.save(*set.getFinalImageFiltered(),
                     Picture::imageWithCVMat(set.getFinalMask(), set.capturedOrientation())));
        set.clear();
    }

    // Opens the stored set at `index` as the photo browser does: pushed over the browser inside
    // the gallery's presentation.
    void openStoredSet(int index) {
        browser = std::make_shared<ViewController>();
        navigation = std::make_shared<NavigationController>(browser);
        camera->presentViewController(navigation, false);
        editor = std::make_shared<ESImageEditor>(&set, &store);
        editor->currentImage = index;
        editor->browser = browser;
        navigation->pushViewController(editor, false);
    }

    bool temporaryFilesExist() const {
        for (const char* name : {"temp_1.jpg", "temp_2.jpg", "temp_back.jpg"})
            if (std::filesystem::exists(set.temporaryFilePath(name)))
                return true;
        return false;
    }

    std::shared_ptr<Window> window;
    ViewControllerPtr camera;
    std::shared_ptr<NavigationController> navigation;
    std::shared_ptr<ESImageEditor> editor;
    std::shared_ptr<ESImageProcessingController> processing;
    ViewControllerPtr browser;
};

}  // namespace nembrix
