// Touching up a set of four pictures: a brush per picture, strokes that make their picture show
// in the render, undo over all mask layers, and saving the layers.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "editor/ESEditorZoomingScrollView.h"
#include "editor/ScreenFlowFixture.h"
#include "widgets/ESBarButton.h"
#include "widgets/ESSegmentedControl.h"

using namespace nembrix;

namespace {

class TouchUpOfManyPicturesTest : public ScreenFlowFixture {
  protected:
    void openSetOfFour() {
        captureSampleOf(4);
        startProcessing();
        settle();
        ASSERT_EQ(navigation->topViewController(), editor.get());
        editor->onTouchup();
        settle();
    }

    ESPaintableImageView& canvas() { return *editor->imageView()->paintableView(); }

    // A stroke with picture `which`'s brush (1..4) across the shown picture from `from` to `to`,
    // both as fractions of its displayed width and height; waits for its render.
    void stroke(int which, Point from, Point to) {
        editor->segmentedControl()->setSelectedSegmentIndex(which - 1);
        editor->onBrushSelected();
        const Rect shown = canvas().convertRectTo(canvas().bounds(), window.get());
        auto at = [&](double fx, double fy) {
            return Point{shown.minX() + fx * shown.width(), shown.minY() + fy * shown.height()};
        };
        window->touchDown(1, at(from.x, from.y));
        for (int step = 1; step <= 6; ++step)
            window->touchMove(
                1, at(from.x + (to.x - from.x) * step / 6, from.y + (to.y - from.y) * step / 6));
        window->touchUp(1, at(to.x, to.y));
        ASSERT_TRUE(pumpUntil([&] { return !canvas().isApplying(); }));
        settle();
    }

    static std::vector<cv::Mat> copies(const std::vector<cv::Mat>& layers) {
        std::vector<cv::Mat> out;
        for (const cv::Mat& layer : layers)
            out.push_back(layer.clone());
        return out;
    }

    // Where a stroke changed any layer, away from its soft edge and the blend's seam.
    static cv::Mat strokeInterior(const std::vector<cv::Mat>& before,
                                  const std::vector<cv::Mat>& after) {
        cv::Mat changed = cv::Mat::zeros(before[0].size(), CV_8UC1);
        for (size_t i = 0; i < before.size(); ++i) {
            cv::Mat differs;
            cv::compare(before[i], after[i], differs, cv::CMP_NE);
            changed |= differs;
        }
        cv::erode(changed, changed, cv::getStructuringElement(cv::MORPH_ELLIPSE, {9, 9}));
        return changed;
    }

    // Mean colour difference between the set's render and `picture` (both stored, aligned) where
    // `where` is set.
    double renderDifferenceTo(const cv::Mat& picture, const cv::Mat& where) {
        const cv::Mat render = set.getFinalImage();
        EXPECT_EQ(render.size(), picture.size());
        EXPECT_EQ(render.size(), where.size());
        cv::Mat difference;
        cv::absdiff(render, picture, difference);
        const cv::Scalar mean = cv::mean(difference, where);
        return (mean[0] + mean[1] + mean[2]) / 3;
    }
};

// Across the top of the displayed picture's right part, where only picture 3 has its plant.
const Point kOverPlantThreeFrom{0.72, 0.2}, kOverPlantThreeTo{0.92, 0.2};

}  // namespace

TEST_F(TouchUpOfManyPicturesTest, TheBrushHasASegmentAndAColourPerPicture) {
    openSetOfFour();
    auto segments = editor->segmentedControl();
    ASSERT_EQ(segments->numberOfSegments(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(segments->titleForSegment(i), std::to_string(i + 1));
    EXPECT_EQ(segments->frame().size, (Size{311, 36})) << "as wide as the two-picture brush";
    std::vector<Color> colours;
    for (int which = 1; which <= 4; ++which) {
        segments->setSelectedSegmentIndex(which - 1);
        editor->onBrushSelected();
        EXPECT_EQ(canvas().paintedPicture(), which);
        EXPECT_EQ(editor->brushImageShown(), which - 1) << "the callout shows the picture";
        EXPECT_EQ(std::count(colours.begin(), colours.end(), canvas().color()), 0)
            << "each picture's brush has its own colour";
        colours.push_back(canvas().color());
    }
    ASSERT_EQ(canvas().maskLayers().size(), 3u) << "layers 2, 3 and 4";
}

TEST_F(TouchUpOfManyPicturesTest, StrokesShowTheirPictureInTheRenderAndUndoCoversEveryLayer) {
    openSetOfFour();
    const cv::Mat picture1 = set.getProcessedImage(1), picture3 = set.getProcessedImage(3),
                  picture4 = set.getProcessedImage(4);
    ASSERT_FALSE(picture3.empty());

    // Picture 1 over plant 3: the plant goes, the room of picture 1 shows.
    const std::vector<cv::Mat> untouched = copies(canvas().maskLayers());
    stroke(1, kOverPlantThreeFrom, kOverPlantThreeTo);
    const std::vector<cv::Mat> afterFirst = copies(canvas().maskLayers());
    const cv::Mat painted = strokeInterior(untouched, afterFirst);
    ASSERT_GT(cv::countNonZero(painted), 200) << "the stroke crossed plant 3";
    for (const cv::Mat& layer : afterFirst) {
        double highest = 0;
        cv::minMaxLoc(layer, nullptr, &highest, nullptr, nullptr, painted);
        EXPECT_EQ(highest, 0) << "picture 1 has every layer cleared";
    }
    EXPECT_LT(renderDifferenceTo(picture1, painted), 8);
    EXPECT_GT(renderDifferenceTo(picture3, painted), 25) << "plant 3 is gone";

    // Picture 3 along the same way brings plant 3 back.
    stroke(3, kOverPlantThreeFrom, kOverPlantThreeTo);
    const std::vector<cv::Mat> afterThird = copies(canvas().maskLayers());
    EXPECT_EQ(cv::countNonZero(afterThird[0] & painted), 0) << "layer 2 stays clear";
    EXPECT_EQ(cv::countNonZero((afterThird[1] != 255) & painted), 0) << "layer 3 shows";
    EXPECT_EQ(cv::countNonZero(afterThird[2] & painted), 0) << "layer 4 stays clear";
    EXPECT_LT(renderDifferenceTo(picture3, painted), 8);
    EXPECT_GT(renderDifferenceTo(picture1, painted), 25);

    // Picture 4 there: its room (no plant at that place) again.
    stroke(4, kOverPlantThreeFrom, kOverPlantThreeTo);
    const std::vector<cv::Mat> afterFourth = copies(canvas().maskLayers());
    EXPECT_EQ(cv::countNonZero((afterFourth[2] != 255) & painted), 0) << "layer 4 shows";
    EXPECT_LT(renderDifferenceTo(picture4, painted), 8);
    EXPECT_GT(renderDifferenceTo(picture3, painted), 25);

    // Undo takes back the last stroke in every layer, and the render with it.
    ASSERT_TRUE(editor->leftBarButton()->isEnabled());
    editor->onUndo();
    ASSERT_TRUE(pumpUntil([&] { return !canvas().isApplying(); }));
    settle();
    const std::vector<cv::Mat> undone = canvas().maskLayers();
    for (size_t i = 0; i < undone.size(); ++i)
        EXPECT_EQ(cv::countNonZero(undone[i] != afterThird[i]), 0) << "layer " << i + 2;
    EXPECT_LT(renderDifferenceTo(picture3, painted), 8);
}

TEST_F(TouchUpOfManyPicturesTest, SavingKeepsThePaintedLayers) {
    openSetOfFour();
    stroke(1, kOverPlantThreeFrom, kOverPlantThreeTo);
    const std::vector<cv::Mat> painted = copies(canvas().maskLayers());
    editor->onTouchupEnded();
    settle();
    editor->onSave();
    settle();
    ASSERT_EQ(store.getNumImages(), 1);
    // Opened again from the store: the same layers come back.
    set.clear();
    bool ok = false;
    set.queue().sync([&] { ok = set.process(0, nullptr); });
    ASSERT_TRUE(ok);
    ASSERT_EQ(set.appearanceCount(), 4);
    const std::vector<cv::Mat> stored = set.getFinalMaskLayers();
    ASSERT_EQ(stored.size(), painted.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        ASSERT_EQ(stored[i].size(), painted[i].size());
        // JPEG-stored masks: close, not equal.
        cv::Mat difference;
        cv::absdiff(stored[i], painted[i], difference);
        EXPECT_LT(cv::mean(difference)[0], 2) << "layer " << i + 2;
    }
}
