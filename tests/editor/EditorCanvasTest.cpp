/*
 * Checks the zooming canvas and the brush callout on the virtual clock, through touches and
 * computed geometry. The canvas tests give a blank mask of chosen pixel size to a canvas inside a
 * real window, then compare zoom limits, frames and mask pixels with values worked out by hand.
 * Conversions pass through window coordinates, so a finger position has to be converted before a
 * zoom changes the mapping. The callout tests need no image set and therefore reset the run loop
 * themselves; they render the outline to pixels and compare the preview's frames, offsets and
 * limits with those of the canvas it mirrors.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "editor/ESBrushView.h"
#include "editor/ESEditorZoomingScrollView.h"
#include "editor/EditorFixture.h"
#include "platform/BitmapContext.h"
#include "platform/Renderer.h"
#include "platform/Screen.h"
#include "platform/Window.h"
#include "test_support/ScopedScreenScale.h"

using namespace nembrix;

namespace {

// Drawn at scale 1, so the size in points is also the size in pixels and the tables below can
// state picture sizes directly.
ImagePtr plainPicture(Size size, Color colour) {
    BitmapContext c(size, 1);
    c.setFillColor(colour);
    c.fillRect({{0, 0}, size});
    return c.makeImage();
}

}  // namespace

// A canvas of the editor's portrait size in a window, over an image set of the test's own.
class EditorCanvasTest : public EditorFixture {
  protected:
    // The canvas starts 64 points below the window's top, so touches, which are given in window
    // coordinates, must add 64 to a position inside the canvas.
    void SetUp() override {
        window = View::create<Window>(Rect{0, 0, 320, 568});
        canvas = View::create<ESEditorZoomingScrollView>(nullptr, &set);
        canvas->setFrame({0, 64, 320, 416});
        window->addSubview(canvas);
    }
    // A mask of `size` stored pixels, all showing the first capture.
    void giveMask(Size size, ImageOrientation orientation) {
        set.storeCapturedOrientation(orientation);
        // cv::Mat takes rows before columns, hence height first. The matrix is a member because
        // the canvas is handed its address, which has to stay valid after this helper returns.
        mask = cv::Mat(int(size.height), int(size.width), CV_8UC1, cv::Scalar(0));
        canvas->setMask(&mask, orientation);
        canvas->layoutIfNeeded();
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<ESEditorZoomingScrollView> canvas;
    cv::Mat mask;
    // Set while the test object is constructed, so the scale is already 2 when SetUp builds the
    // canvas.
    ScopedScreenScale screenScale{2};
};

// The fit is the smaller of the width and height ratios, capped at 1. Tagged Right, 1632 x 1224 is
// shown as 1224 x 1632: 320/1224 is 0.261 and 416/1632 is 0.255, so height decides and the picture
// is about 312 wide with 4 points free on each side. Untagged, width decides: 320/1632 is 0.196,
// the height is 240 and the top margin 88.
TEST_F(EditorCanvasTest, FitsTheTurnedPictureAndCentresOneSmallerThanTheCanvas) {
    struct Case {
        const char* what;
        Size stored;
        ImageOrientation orientation;
        double screenScale;
        double fit, maximum;
        Rect shown;  // the painting view's frame
    };
    const double tall = 416.0 / 1632;
    // The expected maximum is 5 divided by the screen scale, so 2.5 at scale 2; a scale of 0
    // counts as 1 and gives 5. The 200 x 100 picture is not enlarged, which leaves (320 - 200) / 2
    // = 60 and (416 - 100) / 2 = 158 around it.
    const Case cases[] = {
        {"a camera picture tagged Right",
         {1632, 1224},
         ImageOrientationRight,
         2,
         tall,
         2.5,
         {std::floor((320 - 1224 * tall) / 2), 0, 1224 * tall, 416}},
        {"the same untagged",
         {1632, 1224},
         ImageOrientationUp,
         2,
         320.0 / 1632,
         2.5,
         {0, std::floor((416 - 1224 * 320.0 / 1632) / 2), 320, 1224 * 320.0 / 1632}},
        {"smaller than the canvas", {200, 100}, ImageOrientationUp, 2, 1, 2.5, {60, 158, 200, 100}},
        {"a screen without a scale", {200, 100}, ImageOrientationUp, 0, 1, 5, {60, 158, 200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        screenScale.set(c.screenScale);
        // The framework has already run SetUp once. Running it again builds a new canvas under
        // this case's screen scale, with no zoom or picture carried over from the case before.
        SetUp();
        giveMask(c.stored, c.orientation);
        EXPECT_DOUBLE_EQ(canvas->minimumZoomScale(), c.fit);
        EXPECT_DOUBLE_EQ(canvas->zoomScale(), c.fit);
        EXPECT_DOUBLE_EQ(canvas->maximumZoomScale(), c.maximum);
        EXPECT_FLOAT_EQ(canvas->paintableView()->scale(), float(c.fit));
        Rect f = canvas->paintableView()->frame();
        EXPECT_NEAR(f.x(), c.shown.x(), 1e-9);
        EXPECT_NEAR(f.y(), c.shown.y(), 1e-9);
        EXPECT_NEAR(f.width(), c.shown.width(), 1e-9);
        EXPECT_NEAR(f.height(), c.shown.height(), 1e-9);
    }
}

TEST_F(EditorCanvasTest, ZoomStartsOverOnlyForAnotherPixelSizeOrAnotherCanvasSize) {
    giveMask({408, 306}, ImageOrientationUp);
    double fit = canvas->zoomScale();
    // 2 is inside the range, whose top is 2.5, and differs from every fit in this test, so an
    // unwanted reset would show.
    canvas->setZoomScale(2);
    // The picture after the mask, of the same size: the zoom stays.
    Picture picture(cv::Mat(306, 408, CV_8UC3, cv::Scalar(10, 20, 30)), ImageOrientationUp);
    canvas->setImage(picture);
    EXPECT_DOUBLE_EQ(canvas->zoomScale(), 2);
    // Laid out again at the same size (the editor does it on every layout pass): the zoom stays.
    canvas->setMaxMinZoomScalesForCurrentBounds();
    EXPECT_DOUBLE_EQ(canvas->zoomScale(), 2);
    // Turned: the canvas takes the landscape shape and fits again.
    canvas->setFrame({0, 52, 568, 236});
    // The landscape frame makes height the limit: 236/306 is 0.771 against 568/408, which is
    // 1.392.
    canvas->setMaxMinZoomScalesForCurrentBounds();
    EXPECT_DOUBLE_EQ(canvas->zoomScale(), std::min(568.0 / 408, 236.0 / 306));
    // A picture of another size starts over, in the same canvas.
    canvas->setZoomScale(2);
    giveMask({204, 153}, ImageOrientationUp);
    // Both ratios exceed 1 here (2.78 and 1.54), so the cap decides and the fit is exactly 1.
    EXPECT_DOUBLE_EQ(canvas->zoomScale(), std::min(1.0, std::min(568.0 / 204, 236.0 / 153)));
    EXPECT_EQ(canvas->imageSize(), (Size{204, 153}));
    EXPECT_NE(fit, 0);
}

TEST_F(EditorCanvasTest, DoubleTapZoomsToTheMaximumAtTheFingerAndBackOnlyOutsideTouchUp) {
    giveMask({1632, 1224}, ImageOrientationUp);  // fits at 0.196, zooms to 2.5
    double fit = canvas->zoomScale();
    Point finger{100, 64 + 200};
    // Converted before the taps, because the same window point falls on another picture point once
    // the zoom has changed.
    Point onPicture = canvas->paintableView()->convertPointFrom(finger, nullptr);
    window->tap(finger, 1);
    window->tap(finger, 2);
    RunLoop::main().advance(0.3);
    EXPECT_DOUBLE_EQ(canvas->zoomScale(), 2.5);
    EXPECT_FLOAT_EQ(canvas->paintableView()->scale(), 2.5f);
    // The tapped point of the picture is in the middle of the canvas.
    Point middle = canvas->paintableView()->convertPointTo({onPicture.x + 0.5, onPicture.y + 0.5},
                                                           canvas.get());
    // The converted point is in content coordinates, so the content offset is subtracted to get
    // its place in the visible area. The centre of a 320 x 416 canvas is (160, 208).
    EXPECT_NEAR(middle.x - canvas->contentOffset().x, 160, 1e-6);
    EXPECT_NEAR(middle.y - canvas->contentOffset().y, 208, 1e-6);

    // At the maximum the same gesture goes the other way, back to the fitted scale.
    window->tap(finger, 2);
    RunLoop::main().advance(0.3);
    EXPECT_DOUBLE_EQ(canvas->zoomScale(), fit);

    // The canvas is at its fit here, so a double tap that still worked would take it to 2.5 and
    // fail the last check.
    canvas->handleTouches = false;  // touch-up mode
    window->tap(finger, 2);
    RunLoop::main().advance(0.3);
    EXPECT_DOUBLE_EQ(canvas->zoomScale(), fit);
}

// The first finger paints 48 points to the right, then a second one lands and spreads from about
// 51 to 108 points away from it. The stroke must vanish as soon as the pinch takes over, before
// either finger lifts, and the zoom must work although scrolling is off.
TEST_F(EditorCanvasTest, APinchInTheMiddleOfAStrokeThrowsThePaintAwayAndKeepsTheMask) {
    giveMask({408, 306}, ImageOrientationUp);
    canvas->setScrollEnabled(false);  // touch-up mode
    canvas->setPaintingEnabled(true);
    canvas->setPaintColor({1, 0, 0, 1});
    canvas->setInvertedPainting(true);
    auto paint = canvas->paintableView();
    // Copying a cv::Mat shares its pixels, so only a clone can reveal a later change to the mask.
    const cv::Mat before = paint->maskImage().clone();
    Rect picture = paint->convertRectTo(paint->bounds(), nullptr);
    Point a{picture.midX() - 40, picture.midY()};
    window->touchDown(1, a);
    for (int i = 1; i <= 4; ++i)
        window->touchMove(1, {a.x + 12 * i, a.y});
    ASSERT_TRUE(paint->paintView()->image()) << "the stroke shows while painted";
    window->touchDown(2, {a.x + 80, a.y + 40});
    window->touchMove(2, {a.x + 120, a.y + 80});
    EXPECT_FALSE(paint->paintView()->image());
    EXPECT_GT(canvas->zoomScale(), canvas->minimumZoomScale());
    window->touchUp(1, {a.x + 48, a.y});
    window->touchUp(2, {a.x + 120, a.y + 80});
    // Lifting the fingers must not start applying the abandoned stroke; otherwise the mask could
    // still change after the comparison below.
    EXPECT_FALSE(paint->isApplying());
    EXPECT_EQ(cv::countNonZero(paint->maskImage() != before), 0);
    EXPECT_FLOAT_EQ(paint->scale(), float(canvas->zoomScale()));
}

// The frame spans y 10 to 70, and its lowest 10 points belong to the pointer, whose tip is at x =
// 10 + 25 = 35. Pixel (35, 65) is therefore inside the pointer and (90, 66) beside it, below the
// box.
TEST(BrushViewTest, OutlineIsABoxOverAPointerDrawnInTheFrameColour) {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    auto callout = ESBrushView::brushViewWithNibName("ESBrushView");
    ASSERT_TRUE(callout);
    EXPECT_EQ(callout->layer().cornerRadius, 10);
    EXPECT_EQ(callout->layer().shadowOffset, (Size{2, 4}));
    callout->setFrame({10, 10, 100, 60});
    callout->calloutSize = {20, 10};
    callout->calloutPos = 25;
    // The preview would otherwise cover the box, whose own fill is sampled below.
    callout->scollView->setHidden(true);
    auto root = View::create<View>(Rect{0, 0, 120, 90});
    root->addSubview(callout);
    BitmapRenderer renderer({120, 90}, 1);
    renderer.render(*root);
    cv::Mat px = renderer.context().rgbaPixels();
    // Callers pass x then y, while cv::Mat::at wants the row first.
    auto at = [&](int x, int y) { return px.at<cv::Vec4b>(y, x); };
    EXPECT_EQ(at(60, 30), (cv::Vec4b{255, 255, 255, 255}));  // inside the box
    EXPECT_EQ(at(35, 65), (cv::Vec4b{255, 255, 255, 255}));  // the pointer, above its tip
    EXPECT_LT(at(90, 66)[0], 128);  // beside the pointer: only shadow, if anything
    EXPECT_LT(at(60, 5)[3], 40);    // above the box: nothing drawn
}

TEST(BrushViewTest, PreviewShowsTheCanvasRegionAboveTheToolBar) {
    struct Case {
        const char* what;
        Size content;    // the canvas's content size
        Point offset;    // and offset
        Size frame;      // and frame size
        Size picture;    // the capture in points
        Point position;  // the tool bar's top at the brush's left
        double brush;    // brush width
        Rect callout;    // expected frame
        Rect preview;    // the inner scroll view's frame
        Point previewOffset;
        double scale;  // preview content per picture point
    };
    const double hiA = 192 * 208.0 / 160, wiC = 68 * 160.0 / 208;
    // First case: half the picture is visible each way, 160 x 208 points, and 200 less two margins
    // of 4 leaves 192, so the scale is 192/160 = 1.2. The 18 added to the height is both margins
    // and the 10-point pointer. In the strip, the visible height is 1/6 of the picture and grows
    // to 1/2 to match the width's share; the lower edge stays at 1/2 + 1/6 = 2/3, so the top moves
    // to 1/6.
    const Case cases[] = {
        {"a quarter of a zoomed picture",
         {640, 832},
         {160, 208},
         {320, 416},
         {320, 416},
         {60, 524},
         200,
         {64, 524 - 5 - hiA - 18, 200, hiA + 18},
         {4, 4, 192, hiA},
         {0.25 * 1.2 * 320, 0.25 * 1.2 * 416},
         1.2},
        // Half as wide a strip as high: made as tall as wide, growing upwards.
        {"a wide strip",
         {800, 600},
         {200, 300},
         {400, 100},
         {400, 300},
         {10, 300},
         100,
         {14, 300 - 5 - 69 - 18, 100, 69 + 18},
         {4, 4, 92, 69},
         {0.25 * 0.46 * 400, (1.0 / 6) * 0.46 * 300},
         0.46},
        {"little room above the tool bar",
         {640, 832},
         {160, 208},
         {320, 416},
         {320, 416},
         {60, 150},
         200,
         {60 + 73, 150 - 5 - 68 - 18, wiC + 8, 68 + 18},
         {4, 4, wiC, 68},
         {0.25 * (68 / 208.0) * 320, 0.25 * (68 / 208.0) * 416},
         68 / 208.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        auto canvas = View::create<ScrollView>(Rect{{0, 0}, c.frame});
        canvas->setContentSize(c.content);
        canvas->setContentOffset(c.offset);
        canvas->setMinimumZoomScale(0.5);
        canvas->setMaximumZoomScale(2.5);
        auto callout = ESBrushView::brushViewWithNibName("ESBrushView");
        // Starts hidden and transparent, so the checks below prove that showing it both unhides it
        // and fades it in.
        callout->setAlpha(0);
        callout->setHidden(true);
        ImagePtr picture = plainPicture(c.picture, {0, 0, 1, 1});
        callout->showBrushImageAtPosition(c.position, c.brush, c.brush * 0.25, picture, *canvas);
        EXPECT_FALSE(callout->isHidden());
        EXPECT_EQ(callout->imageView->image(), picture);
        // Compares with a tolerance because the expected sizes are quotients such as 68 * 160 /
        // 208, which may round differently when computed in another order.
        auto near = [](Rect a, Rect b) {
            return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9 &&
                   std::abs(a.width() - b.width()) < 1e-9 &&
                   std::abs(a.height() - b.height()) < 1e-9;
        };
        EXPECT_TRUE(near(callout->frame(), c.callout));
        EXPECT_TRUE(near(callout->scollView->frame(), c.preview));
        // The pointer's tip is 5 points above the tool bar, over the brush's first quarter.
        EXPECT_NEAR(callout->frame().maxY(), c.position.y - 5, 1e-9);
        EXPECT_NEAR(callout->frame().x() + callout->calloutPos, c.position.x + c.brush * 0.25,
                    1e-9);
        EXPECT_EQ(callout->calloutSize, (Size{20, 10}));
        EXPECT_NEAR(callout->scollView->contentOffset().x, c.previewOffset.x, 1e-9);
        EXPECT_NEAR(callout->scollView->contentOffset().y, c.previewOffset.y, 1e-9);
        EXPECT_NEAR(callout->scollView->contentSize().width, c.scale * c.picture.width, 1e-9);
        // The preview's limits are the canvas's own multiplied by the preview scale: at 1.2 the
        // range 0.5 to 2.5 becomes 0.6 to 3.
        EXPECT_NEAR(callout->scollView->minimumZoomScale(), 0.5 * c.scale, 1e-9);
        EXPECT_NEAR(callout->scollView->maximumZoomScale(), 2.5 * c.scale, 1e-9);
        // The virtual clock has not moved since the call, so the fade must still be at its start;
        // 0.3 seconds later it must be complete.
        EXPECT_EQ(callout->presentationAlpha(), 0);
        RunLoop::main().advance(0.3);
        EXPECT_EQ(callout->presentationAlpha(), 1);
    }
}
