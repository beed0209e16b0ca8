#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <opencv2/imgproc.hpp>

#include "ImageProcessing/EngineHooks.h"
#include "common/Settings.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "platform/RunLoop.h"
#include "test_support/TempDir.h"

namespace nembrix {

// A bundled sample picture reduced by `divisor` in each direction, with its orientation tag.
inline Picture smallSamplePicture(const std::string& set, const std::string& name, int divisor) {
    const auto full = readJpegFile(std::string(NEMBRIX_SAMPLES_DIR) + "/" + set + "/" + name);
    EXPECT_TRUE(full.has_value()) << set << "/" << name;
    if (!full)
        return {};
    cv::Mat small;
    cv::resize(full->pixels(), small, {full->pixelWidth() / divisor, full->pixelHeight() / divisor},
               0, 0, cv::INTER_AREA);
    return Picture(small, full->imageOrientation());
}

// A documents directory, store and image set of their own for each test, on the virtual clock.
// Captures come from the bundled samples, reduced so the real engine runs in well under a second.
class EditorFixture : public ::testing::Test {
  protected:
    EditorFixture() : store(dir.root(), &userDefaults), set(&store, dir.root()) {
        ::setenv("NEMBRIX_HARDWARE_MODEL", "test", 1);
        RunLoop::reset(RunLoop::ClockKind::Virtual);
    }

    // Puts the three (or two) reduced sample pictures into the set and writes the temporary
    // capture files, as the capture screen does after its last picture.
    void captureSample(const std::string& name = "plant-aloe", bool withBackground = true,
                       int divisor = 4) {
        const Picture one = smallSamplePicture(name, "1.jpg", divisor);
        set.setImage1(ESCapturedImage::initWithUIImage(one));
        set.setImage2(ESCapturedImage::initWithUIImage(smallSamplePicture(name, "2.jpg", divisor)));
        if (withBackground) {
            set.setImageBack(
                ESCapturedImage::initWithUIImage(smallSamplePicture(name, "back.jpg", divisor)));
        }
        set.storeCapturedOrientation(one.imageOrientation());
        ASSERT_TRUE(set.writeTemporaryFiles());
    }

    // Puts pictures 1..`pictures` of the plant sample (3 to 5) and its background into the set as
    // a set of that many appearances, and writes the temporary capture files.
    void captureSampleOf(int pictures, int divisor = 4) {
        set.setAppearanceCount(pictures);
        for (int which = 1; which <= pictures; ++which)
            set.setImage(which, ESCapturedImage::initWithUIImage(smallSamplePicture(
                                    "plant-aloe", std::to_string(which) + ".jpg", divisor)));
        set.setImageBack(ESCapturedImage::initWithUIImage(
            smallSamplePicture("plant-aloe", "back.jpg", divisor)));
        set.storeCapturedOrientation(set.image1()->imageOrientation());
        ASSERT_TRUE(set.writeTemporaryFiles());
    }

    // Processes the captured set on its queue and renders it with its final mask (option 1
    // without a background), as the processing screen does.
    void processCapturedSet() {
        bool ok = false;
        set.queue().sync([&] {
            ok = set.process(-1, nullptr);
            if (ok && !set.imageBack())
                set.selectOptionMask1();
            if (ok)
                set.renderWithMask(set.getFinalMask());
        });
        ASSERT_TRUE(ok);
    }

    // Pumps the main loop until `done` holds (work handed over from the set's queue).
    static bool pumpUntil(const std::function<bool()>& done) {
        return RunLoop::main().runUntil(done, 120);
    }

    TempDir dir;
    Settings userDefaults{dir.path("settings.json")};
    ESImageDatabase store;
    ESCapturedImageSet set;
};

}  // namespace nembrix
