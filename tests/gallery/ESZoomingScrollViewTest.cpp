/*
 * Checks one zoomable photo page on its own: how it scales and places a picture, when its spinner
 * runs, and what taps and drags do. Owner takes the browser's place: it hands out whatever
 * `picture` holds and logs the calls it gets, so a test reads the page's behaviour from that log
 * as well as from its zoom, frame and offset. The screen scale and the picture are set first, then
 * the page gets its photo and is laid out. Delays run on a virtual clock, so a delayed effect
 * shows once the test advances it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gallery/ESZoomingScrollView.h"
#include "platform/BitmapContext.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/Window.h"
#include "test_support/ScopedScreenScale.h"

using namespace nembrix;

namespace {

// The browser's side, written down: it hands out `picture` (null: still loading).
class Owner : public ESZoomingScrollViewOwner {
  public:
    ImagePtr picture;
    std::vector<std::string> calls;
    // The photo is ignored, so whichever one a page holds gets the same picture. The two log
    // entries tell a synchronous request from one that may be answered later.
    ImagePtr imageForPhoto(ESPhoto&, bool synchronously) override {
        calls.push_back(synchronously ? "image now" : "image");
        return picture;
    }
    void cancelControlHiding() override { calls.push_back("cancel hiding"); }
    void hideControlsAfterDelay() override { calls.push_back("hide later"); }
    void didEndZooming() override { calls.push_back("zoom ended"); }
    void toggleControls() override { calls.push_back("toggle"); }
};

// Drawn at scale 1, so w and h are pixels as well as points.
ImagePtr pictureOfSize(double w, double h) {
    BitmapContext c({w, h}, 1);
    c.setFillColor({0.2, 0.6, 0.4, 1});
    c.fillRect({0, 0, w, h});
    return c.makeImage();
}

using Strings = std::vector<std::string>;

}  // namespace

class ESZoomingScrollViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        window = View::create<Window>(Rect{0, 0, 320, 480});
    }
    std::shared_ptr<ESZoomingScrollView> makePage() {
        auto page = View::create<ESZoomingScrollView>(&owner);
        page->setFrame({0, 0, 320, 480});
        window->addSubview(page);
        return page;
    }
    // Pages are given a plain pointer to this. Members are destroyed in reverse order, so
    // declaring it before `window` keeps it alive until the window has gone.
    Owner owner;
    std::shared_ptr<Window> window;
    ScopedScreenScale screenScale{2};
};

TEST_F(ESZoomingScrollViewTest, FitsLargePicturesCentresSmallOnesAndLimitsZoomByTheScreen) {
    struct Case {
        const char* what;
        Size picture;
        double screenScale;
        double minimum, maximum;
        Rect shown;  // the picture view's frame after layout
    };
    // The minimum zoom is the smaller of page width / picture width and page height / picture
    // height, capped at 1: 320 x 960 gives min(1, 0.5) = 0.5, shown as 160 x 480 with (320 - 160)
    // / 2 = 80 free on either side. The expected maximum is 2 divided by the screen scale, with a
    // scale of 0 counting as 1.
    const Case cases[] = {
        {"a camera picture", {1536, 1152}, 2, 320.0 / 1536, 1, {0, 120, 320, 240}},
        {"the same on a single-density screen",
         {1536, 1152},
         1,
         320.0 / 1536,
         2,
         {0, 120, 320, 240}},
        {"smaller than the page: never enlarged", {200, 100}, 2, 1, 1, {60, 190, 200, 100}},
        {"as wide as the page, taller", {320, 960}, 2, 0.5, 1, {80, 0, 160, 480}},
        {"a screen without a scale", {640, 960}, 0, 0.5, 2, {0, 0, 320, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        screenScale.set(c.screenScale);
        owner.picture = pictureOfSize(c.picture.width, c.picture.height);
        auto page = makePage();
        page->synchronous = true;
        page->setPhoto(ESPhoto::photoWithFilePath("unused.jpg"));
        page->layoutIfNeeded();
        EXPECT_EQ(owner.calls.back(), "image now");
        EXPECT_DOUBLE_EQ(page->minimumZoomScale(), c.minimum);
        EXPECT_DOUBLE_EQ(page->maximumZoomScale(), c.maximum);
        EXPECT_DOUBLE_EQ(page->zoomScale(), c.minimum);
        Rect f = page->photoImageView().frame();
        EXPECT_NEAR(f.x(), c.shown.x(), 1e-9);
        EXPECT_NEAR(f.y(), c.shown.y(), 1e-9);
        EXPECT_NEAR(f.width(), c.shown.width(), 1e-9);
        EXPECT_NEAR(f.height(), c.shown.height(), 1e-9);
        EXPECT_FALSE(page->spinner().isAnimating());
        // The window outlives the loop, so the page is taken out before the next case adds its
        // own.
        page->removeFromSuperview();
    }
}

TEST_F(ESZoomingScrollViewTest, SpinsWhileThePictureLoadsAndStopsWhenItFails) {
    auto page = makePage();
    page->setPhoto(ESPhoto::photoWithFilePath("loading.jpg"));
    page->layoutIfNeeded();
    // One request, although both setPhoto() and the layout have run. `synchronous` was left alone,
    // so the picture may come later.
    EXPECT_EQ(owner.calls, (Strings{"image"}));
    EXPECT_TRUE(page->photoImageView().isHidden());
    EXPECT_TRUE(page->spinner().isAnimating());
    // The spinner is 37 points wide and high: 141.5 and 221.5, rounded down.
    EXPECT_EQ(page->spinner().frame().origin, (Point{141, 221}));  // (320 - 37) / 2 down
    page->displayImageFailure();
    EXPECT_FALSE(page->spinner().isAnimating());
    // The picture arrives: asked again, it shows.
    owner.picture = pictureOfSize(100, 100);
    page->displayImage();
    EXPECT_FALSE(page->photoImageView().isHidden());
    EXPECT_EQ(page->contentSize(), (Size{100, 100}));
    // Reused or dropped, the page shows nothing and asks for nothing.
    page->prepareForReuse();
    EXPECT_FALSE(page->photoImageView().image());
    page->displayImage();
    // The two are the request for the new photo and the displayImage() after the picture arrived;
    // the call after prepareForReuse() added none.
    EXPECT_EQ(owner.calls.size(), 2u);
}

TEST_F(ESZoomingScrollViewTest, SingleTapTogglesLaterDoubleTapZoomsInAndOutInstead) {
    screenScale.set(1);
    owner.picture = pictureOfSize(640, 960);  // fits at 0.5, zooms to 2
    auto page = makePage();
    page->setPhoto(ESPhoto::photoWithFilePath("a.jpg"));
    page->layoutIfNeeded();
    owner.calls.clear();

    window->tap({100, 100});
    // Just short of the 0.3 s that a single tap waits for a possible second one; the next 0.01 s
    // completes it.
    RunLoop::main().advance(0.29);
    EXPECT_EQ(owner.calls, Strings{});
    RunLoop::main().advance(0.01);
    EXPECT_EQ(owner.calls, (Strings{"toggle"}));
    owner.calls.clear();

    // The second touch of a double tap: the first one's toggle never comes.
    window->tap({100, 100}, 1);
    window->tap({100, 100}, 2);
    EXPECT_EQ(owner.calls, (Strings{"cancel hiding", "hide later"}));
    RunLoop::main().advance(0.3);
    EXPECT_EQ(owner.calls, (Strings{"cancel hiding", "hide later", "zoom ended"}));
    // At zoom 0.5 the tap at (100, 100) falls on picture point 100 / 0.5 = 200 both ways. At zoom
    // 2 the offset that centres it comes to (241, 161).
    EXPECT_DOUBLE_EQ(page->zoomScale(), 2);
    // The tapped point of the picture (200, 200) is in the middle of the page.
    EXPECT_EQ(page->contentOffset(), (Point{200.5 * 2 - 160, 200.5 * 2 - 240}));
    // Long enough for the first tap's toggle to fire if it were still pending.
    RunLoop::main().advance(1);
    EXPECT_EQ(owner.calls.size(), 3u);

    // At the maximum a double tap goes back to the fitting zoom; three taps do nothing more.
    window->tap({300, 400}, 2);
    RunLoop::main().advance(0.3);
    EXPECT_DOUBLE_EQ(page->zoomScale(), 0.5);
    // 640 x 960 at 0.5 is exactly 320 x 480, so nothing is left to scroll.
    EXPECT_EQ(page->contentOffset(), (Point{0, 0}));
    owner.calls.clear();
    window->tap({300, 400}, 3);
    RunLoop::main().advance(1);
    EXPECT_EQ(owner.calls, Strings{});
}

TEST_F(ESZoomingScrollViewTest, DraggingAZoomedPageHoldsTheBarsThenLetsThemHide) {
    screenScale.set(1);
    owner.picture = pictureOfSize(640, 960);
    auto page = makePage();
    page->setPhoto(ESPhoto::photoWithFilePath("a.jpg"));
    // At zoom 2 the picture is 1280 x 1920, larger than the page both ways, so the drag has
    // something to scroll.
    page->setZoomScale(2);
    owner.calls.clear();
    window->drag({200, 300}, {100, 200}, 5);
    EXPECT_EQ(owner.calls, (Strings{"cancel hiding", "hide later"}));
    // Covers any movement that follows the finger's release; it must not report again.
    RunLoop::main().advance(2);
    EXPECT_EQ(owner.calls.size(), 2u);
}
