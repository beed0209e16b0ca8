#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>

#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/WorkQueue.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ESImageDatabase.h"
#include "imagesets/ESImageDatabaseItem.h"
#include "imagesets/Thumbnails.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SystemActionSheet.h"
#include "platform/Window.h"
#include "test_support/Pictures.h"
#include "test_support/TempDir.h"
#include "widgets/ESTheme.h"

namespace nembrix {

// A phone-sized window whose root screen stands in for the capture screen, and a store of saved
// sets made of small real pictures in a temporary documents directory.
class GalleryFixture : public testing::Test {
  protected:
    void SetUp() override {
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        Application::reset();
        applyTheme();
        window = View::create<Window>(Screen::main().bounds());
        Application::shared().setWindow(window);
        camera = std::make_shared<ViewController>();
        window->setRootViewController(camera);
    }

    void TearDown() override {
        for (const auto& alert : AlertView::visibleAlerts())
            alert->dismiss();
        if (camera->presentedViewController())
            camera->dismissViewController(false);
        settle();
        queue.sync([] {});
        Application::reset();
    }

    // A stored set with the files of the given kinds (default: the final picture, both
    // thumbnails and the first capture), its pictures tinted by `shade` so pages can be told
    // apart. Returns the set's path base.
    std::string addSet(std::initializer_list<int> kinds = {kFinalPictureFile,
                                                           kPortraitThumbnailFile,
                                                           kLandscapeThumbnailFile,
                                                           kFirstCaptureFile},
                       int shade = 0, cv::Size size = {160, 120}) {
        const std::string base = dir.path(*store.getUniqueImageNameBase());
        cv::Mat card = makeTestCard(size.width, size.height);
        card.forEach<cv::Vec4b>(
            [shade](cv::Vec4b& p, const int*) { p[2] = cv::saturate_cast<uchar>(shade); });
        const Picture picture(card, ImageOrientationUp);
        for (const int kind : kinds) {
            const std::string path = *ESImageDatabaseItem::fileNameFor(kind, base);
            if (kind == kPortraitThumbnailFile || kind == kLandscapeThumbnailFile)
                generateThumbnailFor(picture, path, kind == kLandscapeThumbnailFile);
            else
                EXPECT_TRUE(writeJpegFile(path, picture));
        }
        EXPECT_TRUE(store.insertImage(base));
        return base;
    }

    // Runs the loop until `done`, pumping work handed over from other threads.
    bool pumpUntil(const std::function<bool()>& done) { return RunLoop::main().runUntil(done, 20); }

    // Lets every animation and delayed call end.
    void settle() {
        RunLoop::main().drainDispatched();
        RunLoop::main().advance(1);
    }

    // Waits for the work queue, then for what it handed back.
    void finishLoads() {
        for (int i = 0; i < 3; ++i) {
            queue.sync([] {});
            RunLoop::main().drainDispatched();
        }
    }

    void tapView(const View& v) { window->tap(v.convertRectTo(v.bounds(), nullptr).center()); }

    TempDir dir;
    Settings defaults{dir.path("settings.json")};
    ESImageDatabase store{dir.root(), &defaults};
    WorkQueue queue{"gallery-test"};
    std::shared_ptr<Window> window;
    ViewControllerPtr camera;
};

}  // namespace nembrix
