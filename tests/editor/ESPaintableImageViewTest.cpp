#include <gtest/gtest.h>

#include "common/Log.h"
#include "editor/ESPaintableImageView.h"
#include "editor/EditorFixture.h"
#include "editor/StrokeGeometry.h"
#include "platform/ActivityIndicatorView.h"
#include "platform/Window.h"

using namespace nembrix;

namespace {

// Records what the painting view tells its editor.
class RecordingEditor : public ESPaintingEditor {
  public:
    ActivityIndicatorView* activity() override { return &spinner; }
    void undoAvailable(bool available) override { undoReports.push_back(available); }
    void hideBrushView() override { ++brushHides; }

    ActivityIndicatorView spinner;
    std::vector<bool> undoReports;
    int brushHides = 0;
};

// A processed plant set (tagged "Right": stored 408x306, shown 306x408) under a painting view
// that fills a window.
class PaintableImageViewTest : public EditorFixture {
  protected:
    void SetUp() override {
        captureSample();
        processCapturedSet();
        const cv::Mat& mask = set.getFinalMask();
        stored = Size{static_cast<double>(mask.cols), static_cast<double>(mask.rows)};
        displayed = Size{stored.height, stored.width};
        // Room around the picture for strokes that leave it.
        window = View::create<Window>(
            Rect{0, 0, displayed.width + 2 * kMargin, displayed.height + 2 * kMargin});
        view = View::create<ESPaintableImageView>(Rect{{kMargin, kMargin}, displayed}, &set);
        window->addSubview(view);
        view->setEditor(&editor);
        view->setMask(&mask);
        view->initContextWithSize(stored, set.capturedOrientation(), false);
        view->setPicture(set.getFinalImageFiltered());
        view->setPaintingEnabled(true);
        original = mask.clone();
    }

    void useBrush(bool second) {
        view->setInvertedPainting(second);
        view->setColor(second ? Color{1, 0, 0, 1} : Color{0, 0, 1, 1});
    }

    static Point inWindow(Point p) { return {p.x + kMargin, p.y + kMargin}; }

    // Down at the first point, a move to each later one (points in the view's coordinates);
    // `lift` ends the stroke and waits for the set's render.
    void stroke(std::initializer_list<Point> points, bool lift = true) {
        auto p = points.begin();
        window->touchDown(1, inWindow(*p));
        for (++p; p != points.end(); ++p)
            window->touchMove(1, inWindow(*p));
        if (lift) {
            window->touchUp(1, inWindow(*(points.end() - 1)));
            ASSERT_TRUE(pumpUntil([&] { return !view->isApplying(); }));
        }
    }

    // The stored pixel under a displayed point.
    cv::Point storedPixel(Point shown) const {
        const Point b = strokeBitmapPoint(shown, stored, set.capturedOrientation());
        return {static_cast<int>(b.x), static_cast<int>(stored.height - b.y)};
    }

    // Alpha of the paint layer's bitmap under a displayed point; 0 when the layer is empty.
    int paintAlpha(Point shown) const {
        const ImagePtr& image = view->paintView()->image();
        if (!image)
            return 0;
        const cv::Mat rgba = surfaceToRgba(image->surface());
        return rgba.at<cv::Vec4b>(storedPixel(shown))[3];
    }

    int maskAt(Point shown) const { return view->maskImage().at<uint8_t>(storedPixel(shown)); }

    static constexpr double kMargin = 200;
    Size stored, displayed;
    std::shared_ptr<Window> window;
    std::shared_ptr<ESPaintableImageView> view;
    RecordingEditor editor;
    cv::Mat original;
};

}  // namespace

// The stroke is drawn one segment behind the finger: down at A, moves to B and C draw A to B only.
TEST_F(PaintableImageViewTest, AStrokeIsDrawnOneSegmentBehindTheFinger) {
    useBrush(true);
    stroke({{100, 60}, {100, 160}}, false);
    EXPECT_EQ(paintAlpha({100, 110}), 0) << "the first move draws nothing";
    window->touchMove(1, inWindow({100, 260}));
    EXPECT_GT(paintAlpha({100, 110}), 250);
    EXPECT_GT(paintAlpha({109, 110}), 0) << "20 pixels wide at zoom 1";
    EXPECT_EQ(paintAlpha({100, 230}), 0);
    EXPECT_EQ(paintAlpha({130, 110}), 0);
    EXPECT_GE(editor.brushHides, 1);
    EXPECT_TRUE(cv::countNonZero(view->maskImage() != original) == 0) << "not before the lift";
    window->touchUp(1, inWindow({100, 260}));
    ASSERT_TRUE(pumpUntil([&] { return !view->isApplying(); }));
}

// A red stroke shows the second capture along its path; undo brings the exact mask back once.
TEST_F(PaintableImageViewTest, SecondImageStrokeRaisesTheMaskAndUndoRestoresIt) {
    useBrush(true);
    const ImagePtr before = view->image();
    const cv::Mat renderedBefore = set.getFinalImage().clone();
    stroke({{40, 200}, {120, 200}, {200, 200}, {280, 200}});
    EXPECT_EQ(maskAt({120, 200}), 255);
    EXPECT_EQ(maskAt({150, 200}), 255);
    EXPECT_EQ(maskAt({150, 240}), original.at<uint8_t>(storedPixel({150, 240}))) << "off the path";
    EXPECT_NE(view->image(), before);
    ASSERT_TRUE(view->picture());
    EXPECT_EQ(
        cv::norm(view->picture()->pixels(), set.getFinalImageFiltered()->pixels(), cv::NORM_INF),
        0);
    EXPECT_GT(cv::norm(set.getFinalImage(), renderedBefore, cv::NORM_INF), 0);
    EXPECT_FALSE(view->paintView()->image()) << "the paint layer is cleared after applying";
    EXPECT_TRUE(view->isUserInteractionEnabled());
    EXPECT_FALSE(editor.spinner.isAnimating());
    ASSERT_EQ(editor.undoReports, std::vector<bool>{true});
    ASSERT_TRUE(view->canUndo());

    view->undo();
    ASSERT_TRUE(pumpUntil([&] { return !view->isApplying(); }));
    EXPECT_EQ(cv::countNonZero(view->maskImage() != original), 0);
    EXPECT_FALSE(view->canUndo());
    EXPECT_EQ(editor.undoReports, (std::vector<bool>{true, false, false}));
    view->undo();
    EXPECT_FALSE(view->isApplying()) << "nothing to undo, nothing rendered";
    EXPECT_EQ(editor.undoReports.size(), 3u);
}

TEST_F(PaintableImageViewTest, FirstImageStrokeLowersTheMask) {
    cv::Mat full(original.size(), CV_8UC1, cv::Scalar(255));
    view->setMask(&full);
    useBrush(false);
    stroke({{150, 40}, {150, 140}, {150, 240}, {150, 340}});
    EXPECT_EQ(maskAt({150, 140}), 0);
    EXPECT_EQ(maskAt({150, 190}), 0);
    EXPECT_EQ(maskAt({60, 190}), 255);
}

TEST_F(PaintableImageViewTest, MismatchedMaskChangesNothing) {
    ScopedLogCapture log;
    cv::Mat small(10, 10, CV_8UC1, cv::Scalar(128));
    view->setMask(&small);
    useBrush(true);
    stroke({{40, 200}, {120, 200}, {200, 200}, {280, 200}});
    EXPECT_TRUE(log.contains("blendMask: mask sizes don't match!"));
    EXPECT_EQ(cv::countNonZero(view->maskImage() != small), 0);
    EXPECT_FALSE(view->isApplying());
    EXPECT_TRUE(editor.undoReports.empty());
}

// Scrolling or zooming in the middle of a stroke discards its paint; the lift changes nothing.
TEST_F(PaintableImageViewTest, DiscardedStrokeLeavesTheMask) {
    useBrush(true);
    stroke({{40, 200}, {120, 200}, {200, 200}}, false);
    ASSERT_TRUE(view->paintView()->image());
    view->clearPaintMask();
    EXPECT_EQ(paintAlpha({80, 200}), 0);
    window->touchUp(1, inWindow({200, 200}));
    EXPECT_FALSE(view->isApplying());
    EXPECT_EQ(cv::countNonZero(view->maskImage() != original), 0);
}

// A stroke thrown away by a zoom or scroll is not an undo point: undo still goes back to the mask
// before the last stroke that was applied, and the count of applied strokes follows undo.
TEST_F(PaintableImageViewTest, UndoAfterADiscardedStrokeRestoresTheMaskBeforeTheAppliedOne) {
    useBrush(true);
    stroke({{40, 200}, {120, 200}, {200, 200}, {280, 200}});
    EXPECT_EQ(view->appliedStrokes(), 1);
    const cv::Mat afterStroke = view->maskImage().clone();
    ASSERT_GT(cv::countNonZero(afterStroke != original), 0);

    stroke({{150, 40}, {150, 140}, {150, 240}}, false);
    view->clearPaintMask();
    window->touchUp(1, inWindow({150, 240}));
    EXPECT_FALSE(view->isApplying());
    EXPECT_EQ(cv::countNonZero(view->maskImage() != afterStroke), 0);
    EXPECT_EQ(view->appliedStrokes(), 1);

    ASSERT_TRUE(view->canUndo());
    view->undo();
    ASSERT_TRUE(pumpUntil([&] { return !view->isApplying(); }));
    EXPECT_EQ(cv::countNonZero(view->maskImage() != original), 0)
        << "the mask before the applied stroke, not the one the discarded stroke began on";
    EXPECT_EQ(view->appliedStrokes(), 0);
}

// Two strokes and one undo leave one stroke applied; a new mask starts the count again.
TEST_F(PaintableImageViewTest, AppliedStrokesCountThroughUndoAndANewMask) {
    useBrush(true);
    stroke({{40, 200}, {120, 200}, {200, 200}, {280, 200}});
    stroke({{150, 40}, {150, 140}, {150, 240}, {150, 340}});
    EXPECT_EQ(view->appliedStrokes(), 2);
    view->undo();
    ASSERT_TRUE(pumpUntil([&] { return !view->isApplying(); }));
    EXPECT_EQ(view->appliedStrokes(), 1);
    EXPECT_GT(cv::countNonZero(view->maskImage() != original), 0) << "the first stroke stays";
    view->setMask(&original);
    EXPECT_EQ(view->appliedStrokes(), 0);
    EXPECT_FALSE(view->canUndo());
}

// Strokes beyond the picture are clipped to it: wholly outside nothing is painted, partly outside
// only the inside part counts.
TEST_F(PaintableImageViewTest, StrokesOutsideThePictureAreClipped) {
    useBrush(true);
    // The view takes the touch only inside it; the canvas forwards touches from around it.
    const Event none;
    auto outside = [&](Point p) {
        auto touch = std::make_shared<Touch>();
        touch->locationInWindow = inWindow(p);
        return TouchSet{touch};
    };
    view->touchesBegan(outside({-150, -50}), none);
    for (Point p : {Point{-100, -50}, Point{-50, -60}, Point{-20, -80}})
        view->touchesMoved(outside(p), none);
    view->touchesEnded(outside({-20, -80}), none);
    EXPECT_FALSE(view->isApplying());
    EXPECT_EQ(cv::countNonZero(view->maskImage() != original), 0);

    stroke({{20, 100}, {150, 100}, {700, 100}, {1500, 100}});
    EXPECT_EQ(maskAt({100, 100}), 255);
    EXPECT_EQ(maskAt({displayed.width - 1, 100}), 255);
    EXPECT_EQ(view->maskImage().size(), original.size());
}

TEST_F(PaintableImageViewTest, NothingIsPaintedOutsideTouchUpMode) {
    view->setPaintingEnabled(false);
    useBrush(true);
    stroke({{40, 200}, {120, 200}, {200, 200}, {280, 200}});
    EXPECT_FALSE(view->paintView()->image());
    EXPECT_EQ(cv::countNonZero(view->maskImage() != original), 0);
    EXPECT_FALSE(view->canUndo());
}

// Taps go to the tap delegate (the canvas zooms on a double tap); they paint nothing.
TEST_F(PaintableImageViewTest, TapsAreReportedToTheTapDelegate) {
    struct Taps : ESTapDetectingViewDelegate {
        int single = 0, twice = 0;
        void singleTapDetected(View&, const Touch&) override { ++single; }
        void doubleTapDetected(View&, const Touch&) override { ++twice; }
    } taps;
    view->tapDelegate = &taps;
    view->setPaintingEnabled(false);
    window->tap(inWindow({100, 100}), 2);
    view->setPaintingEnabled(true);
    window->tap(inWindow({100, 100}), 1);
    EXPECT_EQ(taps.twice, 1);
    EXPECT_EQ(taps.single, 1);
    EXPECT_FALSE(view->isApplying());
    EXPECT_EQ(cv::countNonZero(view->maskImage() != original), 0);
}

// A mask handed over by its only holder is worked on in place; one that someone else still holds
// is copied, and strokes leave the holder's pixels as they were.
TEST_F(PaintableImageViewTest, AHandedOverMaskIsCopiedOnlyWhenStillHeldElsewhere) {
    cv::Mat given = original.clone();
    const uchar* pixels = given.data;
    view->takeMask(std::move(given));
    EXPECT_EQ(view->maskImage().data, pixels) << "copied though nobody else held it";

    const cv::Mat kept = original.clone();
    view->takeMask(kept);
    EXPECT_NE(view->maskImage().data, kept.data) << "shares pixels the caller still holds";
    useBrush(true);
    stroke({{40, 200}, {120, 200}, {200, 200}, {280, 200}});
    EXPECT_GT(cv::countNonZero(view->maskImage() != original), 0) << "the stroke was applied";
    EXPECT_EQ(cv::countNonZero(kept != original), 0) << "the caller's mask was painted on";
}
