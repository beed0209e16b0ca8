/*
 * Exercises how a photo loads its picture from a file, in the background or at once, and how it
 * reports the end of each load through the notification centre. The fixture observes that
 * notification and records the sender and whether it arrived on the main thread. Background
 * results arrive only while the main run loop is being run, so tests start a load, wait for a
 * number of reports and then look at the photo.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/WorkQueue.h"
#include "gallery/ESPhoto.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"

using namespace nembrix;
namespace fs = std::filesystem;

class ESPhotoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The run loop is replaced before anything is observed or loaded, so no test inherits work
        // queued by an earlier one.
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        NotificationCenter::defaultCenter().addObserver(
            this, kESPhotoLoadingDidEndNotification, [this](const Notification& n) {
                reports.push_back(static_cast<const ESPhoto*>(n.object));
                onMainThread.push_back(RunLoop::main().isMainThread());
            });
        // The process id keeps test processes running side by side out of each other's files.
        dir = fs::temp_directory_path() / ("esphoto-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The observer's lambda captures this fixture, so it has to go before the fixture is
        // destroyed.
        NotificationCenter::defaultCenter().removeObserver(this);
        fs::remove_all(dir);
    }
    std::string file(const std::string& name, const std::string& bytes) {
        std::string path = (dir / name).string();
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the path is handed to a photo.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string firstHalfOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return bytes.substr(0, bytes.size() / 2);
    }
    void waitForReports(size_t n) {
        // Stops at n or more reports, counted since the last clear, so tests that need an exact
        // number compare it afterwards.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return reports.size() >= n; }, 20));
    }
    // Addresses used only for comparison; they are not dereferenced, as a photo may be gone while
    // its entry remains.
    std::vector<const ESPhoto*> reports;
    std::vector<bool> onMainThread;
    fs::path dir;
    const std::string sample = NEMBRIX_SAMPLES_DIR "/street/1.jpg";
};

TEST_F(ESPhotoTest, BackgroundLoadReportsOnTheMainThreadWithThePicture) {
    auto photo = ESPhoto::photoWithFilePath(sample);
    photo->loadUnderlyingImageAndNotify();
    EXPECT_TRUE(photo->isLoadingInProgress());
    waitForReports(1);
    EXPECT_EQ(reports, (std::vector<const ESPhoto*>{photo.get()}));
    EXPECT_EQ(onMainThread, (std::vector<bool>{true}));
    EXPECT_FALSE(photo->isLoadingInProgress());
    ASSERT_TRUE(photo->underlyingImage());
    EXPECT_EQ(photo->underlyingImage()->pixelWidth(), 1536);
    EXPECT_EQ(photo->underlyingImage()->pixelHeight(), 1152);
    // Loaded already: reported at once, nothing read again.
    ImagePtr first = photo->underlyingImage();
    photo->loadUnderlyingImageAndNotify();
    // The run loop is not run between the call and this check, so the second report must have been
    // delivered inside the call itself.
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(photo->underlyingImage(), first);
}

TEST_F(ESPhotoTest, EveryLoadEndsWithAReportEvenWithoutAPicture) {
    struct Case {
        const char* what;
        std::optional<std::string> path;
        bool picture;
    };
    const Case cases[] = {
        {"a JPEG", sample, true},
        {"no path", std::nullopt, false},
        {"a missing file", (dir / "gone.jpg").string(), false},
        {"not a picture", file("text.jpg", "hello"), false},
        {"a cut-off JPEG", file("cut.jpg", firstHalfOf(sample)), false},
    };
    for (bool background : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (background ? " in the background" : " at once"));
            // The fixture is set up once per test, not per case; a report left from the previous
            // case would satisfy the wait at once.
            reports.clear();
            auto photo = ESPhoto::photoWithFilePath(c.path);
            if (background) {
                photo->loadUnderlyingImageAndNotify();
                waitForReports(1);
            } else {
                // No wait follows, since this variant must have reported by the time it returns.
                photo->loadUnderlyingImageAndNotifySynchronously();
            }
            EXPECT_EQ(reports, (std::vector<const ESPhoto*>{photo.get()}));
            EXPECT_EQ(photo->underlyingImage() != nullptr, c.picture);
            EXPECT_FALSE(photo->isLoadingInProgress());
        }
    }
}

TEST_F(ESPhotoTest, UnloadingDropsThePictureAndALoadStillRunningKeepsItsResult) {
    auto photo = ESPhoto::photoWithFilePath(sample);
    photo->loadUnderlyingImageAndNotifySynchronously();
    ASSERT_TRUE(photo->underlyingImage());
    photo->unloadUnderlyingImage();
    EXPECT_FALSE(photo->underlyingImage());

    // Unloaded while the background read runs: the late result is neither kept nor reported,
    // while a load asked for afterwards is.
    reports.clear();
    photo->loadUnderlyingImageAndNotify();
    photo->unloadUnderlyingImage();
    photo->loadUnderlyingImageAndNotify();
    waitForReports(1);
    // Both reads are done (the queue runs them in order) and their hand-overs delivered.
    WorkQueue::background(WorkQueue::Priority::Low).sync([] {});
    RunLoop::main().drainDispatched();
    // Counted only after both reads and their hand-overs are finished, so a late report from the
    // first, unloaded read would make it 2.
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(photo->underlyingImage());
}
