/*
 * Runs the effects picker inside a 320x568 parent view, with the fixture itself as its delegate.
 * open() feeds the picker a picture, an effect and a frame. Previews then arrive asynchronously,
 * so tests pump the run loop until none is pending before they look at the cache. Choices made
 * through selectItem or the slider come back through the delegate call and pile up in a list that
 * tests clear just before the action they measure. Cells exist for visible positions, so a test
 * that needs another position has to scroll and lay out first.
 */
#include <gtest/gtest.h>

#include "editor/ESEffectsView.h"
#include "editor/EditorFixture.h"
#include "effects/ESEffectsQueue.h"

using namespace nembrix;

namespace {

// One delegate report. The order of these in the list is the order of the callbacks, which the
// slider test relies on.
struct Pick {
    EffectType code;
    float value;
};

class EffectsViewTest : public EditorFixture, public ESEffectsViewDelegate {
  protected:
    void SetUp() override {
        parent = View::create(Rect{0, 0, 320, 568});
        picker = ESEffectsView::effectsView();
        picker->effectsViewDelegate = this;
        parent->addSubview(picker);
    }

    void TearDown() override {
        // Let queued previews come back before the picker goes.
        pumpUntil([&] { return picker->pendingPreviews() == 0; });
    }

    // What the editor does when it enters effects mode.
    void open(EffectType code = 0, float value = 0) {
        picker->setProcessedImage(smallSamplePicture("street", "1.jpg", 8));
        picker->setHorizontal(true);
        picker->flushCache();
        picker->setFilterType(code, value);
        picker->reloadData();
        // 468 + 100 = 568, so the strip ends exactly at the parent's bottom edge. The slider test
        // later checks that this edge stays put when the picker grows.
        picker->setFrame({0, 468, 320, 100});
        picker->updateLayout();
    }

    // Gives null for a position that has no cell at the moment, since casting an empty pointer
    // keeps it empty. Assert on the result before using it unless the position is known to be
    // visible.
    std::shared_ptr<ESEffectsCell> cell(int position) {
        return std::static_pointer_cast<ESEffectsCell>(picker->collectionView()->cellAt(position));
    }

    // Looks at visible cells, so an empty result does not speak for positions out of sight.
    std::vector<int> markedPositions() {
        std::vector<int> marked;
        for (const auto& [position, c] : picker->collectionView()->visibleCells())
            if (std::static_pointer_cast<ESEffectsCell>(c)->filterSelected())
                marked.push_back(position);
        return marked;
    }

    void onEffectSelected(EffectType code, float value) override { picks.push_back({code, value}); }

    std::shared_ptr<View> parent;
    std::shared_ptr<ESEffectsView> picker;
    std::vector<Pick> picks;
};

// Turns an effect code into its place in the strip. A code that is not offered gives the size of
// the list, one past the last position, so pass offered codes here.
int positionOf(EffectType code) {
    const auto offered = offeredEffects();
    return static_cast<int>(std::find(offered.begin(), offered.end(), code) - offered.begin());
}

}  // namespace

TEST_F(EffectsViewTest, PlaceholdersTurnIntoPreviewsOfTheDefaultValue) {
    open();
    const auto& visible = picker->collectionView()->visibleCells();
    ASSERT_GE(visible.size(), 3u);
    EXPECT_EQ(picker->collectionView()->frameForItem(0), (Rect{4, 4, 86, 86}));
    for (const auto& [position, c] : visible) {
        auto effectsCell = std::static_pointer_cast<ESEffectsCell>(c);
        // Nothing has pumped the loop since open(), so this is the placeholder state: the scaled
        // source, dimmed, with no preview in the cache yet.
        EXPECT_DOUBLE_EQ(effectsCell->imageView()->alpha(), 0.2) << position;
        EXPECT_TRUE(effectsCell->imageView()->image()) << "the scaled source at once";
        EXPECT_EQ(effectsCell->label()->text(),
                  ESEffectsQueue::getFilterName(offeredEffects()[position]));
    }
    EXPECT_EQ(picker->cachedPreviewCount(), 0u);
    ASSERT_TRUE(pumpUntil([&] { return picker->pendingPreviews() == 0; }));
    // The pump ends as soon as the last preview is back; the extra half second is for the cells to
    // reach full alpha.
    RunLoop::main().advance(0.5);
    // As many previews as visible cells: positions further along the strip have not been rendered.
    EXPECT_EQ(picker->cachedPreviewCount(), visible.size());
    for (const auto& [position, c] : visible)
        EXPECT_DOUBLE_EQ(std::static_pointer_cast<ESEffectsCell>(c)->imageView()->alpha(), 1);

    // The scaled source just covers a cell in pixels (86 points at scale 2).
    const Picture& scaled = *picker->processedImageScaled();
    EXPECT_EQ(std::min(scaled.pixelWidth(), scaled.pixelHeight()), 172);
    // "No effect" shows the source; a look changes it.
    const cv::Mat source = surfaceToRgba(Image::fromPicture(scaled)->surface());
    auto pixels = [&](EffectType code) {
        return surfaceToRgba(picker->cachedPreview(code)->surface());
    };
    EXPECT_EQ(cv::norm(pixels(0), source, cv::NORM_INF), 0);
    EXPECT_GT(cv::norm(pixels(offeredEffects()[1]), source, cv::NORM_INF), 10);
}

TEST_F(EffectsViewTest, PreviewsForCellsScrolledAwayAreDropped) {
    open();
    // The scroll comes before any pumping, while the first cells' previews are still outstanding.
    // Pumping first would let them finish and the test would prove nothing.
    picker->collectionView()->setContentOffset(picker->collectionView()->maximumContentOffset());
    picker->collectionView()->layoutIfNeeded();
    ASSERT_FALSE(picker->collectionView()->cellAt(0));
    ASSERT_TRUE(pumpUntil([&] { return picker->pendingPreviews() == 0; }));
    // The argument is an effect code, not a position. Its cell has left the strip, so the late
    // result must not reach the cache.
    EXPECT_FALSE(picker->cachedPreview(0));
    EXPECT_TRUE(picker->cachedPreview(offeredEffects().back()));
}

TEST_F(EffectsViewTest, PickingShowsTheSliderAtTheEffectsDefault) {
    open();
    const struct {
        EffectType code;
        bool slider;
        float min, max, value;
    } cases[] = {
        {48, true, 1, 20, 10},          // Posterize
        {19, true, -0.2f, 0.2f, 0.2f},  // Haze: the default is the right end
        {20, true, 0, 1, 1},            // Sepia Tone
        {42, false, 0, 1, 1},           // Sketch keeps the last value
    };
    // The rows share one picker and depend on their order: the effect without a slider reports the
    // 1 that the row before it left behind. Moving that row below the first one would make the
    // expected value 10.
    for (const auto& c : cases) {
        picks.clear();
        picker->selectItem(positionOf(c.code));
        // The slider's alpha is read as presented on screen, so the loop has to run on until the
        // change has played out.
        RunLoop::main().advance(0.3);
        EXPECT_EQ(picker->sliderVisible(), c.slider) << c.code;
        EXPECT_DOUBLE_EQ(picker->effectSlider()->presentationAlpha(), c.slider ? 1 : 0);
        if (c.slider) {
            EXPECT_FLOAT_EQ(picker->effectSlider()->minimumValue(), c.min) << c.code;
            EXPECT_FLOAT_EQ(picker->effectSlider()->maximumValue(), c.max) << c.code;
        }
        ASSERT_EQ(picks.size(), 1u);
        EXPECT_EQ(picks[0].code, c.code);
        EXPECT_FLOAT_EQ(picks[0].value, c.value) << c.code;
        EXPECT_EQ(picker->getFilterType(), c.code);
    }
    // The picker grows upwards for the slider and stays docked to the bottom.
    picker->selectItem(positionOf(48));
    RunLoop::main().advance(0.3);
    // 86 + 18 + 30 = 134, so the top moves from 468 up to 434 and the bottom stays at 568. The
    // strip inside keeps its height of 100.
    EXPECT_EQ(picker->frame(), (Rect{0, 568 - (86 + 18 + 30), 320, 86 + 18 + 30}));
    EXPECT_DOUBLE_EQ(picker->collectionView()->frame().height(), 100);
}

TEST_F(EffectsViewTest, MovingTheSliderReportsEachValue) {
    open();
    picker->selectItem(positionOf(48));
    // Selecting the effect already reported its default, so the list is emptied to count slider
    // reports alone.
    picks.clear();
    for (float v : {12.f, 3.f, 20.f}) {
        picker->effectSlider()->setValue(v);
        // The event is sent by hand after the value is set. Three rounds leave three reports, so
        // setValue by itself reports nothing.
        picker->effectSlider()->sendActionsForControlEvents(ControlEventValueChanged);
    }
    ASSERT_EQ(picks.size(), 3u);
    EXPECT_FLOAT_EQ(picks[0].value, 12);
    EXPECT_FLOAT_EQ(picks[1].value, 3);
    EXPECT_FLOAT_EQ(picks[2].value, 20);
    EXPECT_EQ(picks[2].code, 48);
    EXPECT_FLOAT_EQ(picker->getFilterValue(), 20);
}

TEST_F(EffectsViewTest, TappingACellMarksItAndTappingAgainResetsTheValue) {
    open();
    RunLoop::main().advance(0.3);
    picker->selectItem(2);
    EXPECT_EQ(markedPositions(), std::vector<int>{2});
    picker->selectItem(1);
    EXPECT_EQ(markedPositions(), std::vector<int>{1});
    EXPECT_EQ(cell(1)->layer().borderWidth, 2);
    EXPECT_EQ(cell(2)->layer().borderWidth, 0);

    // Tapping the current effect again brings its value back to the default, and says so.
    const int posterize = positionOf(48);
    picker->selectItem(posterize);
    // 17 lies away from the default of 10, so the second tap has something to reset.
    picker->effectSlider()->setValue(17);
    picker->effectSlider()->sendActionsForControlEvents(ControlEventValueChanged);
    ASSERT_FLOAT_EQ(picker->getFilterValue(), 17);
    picks.clear();
    picker->selectItem(posterize);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].code, 48);
    EXPECT_FLOAT_EQ(picks[0].value, 10);
    EXPECT_FLOAT_EQ(picker->getFilterValue(), 10);
    EXPECT_FLOAT_EQ(picker->effectSlider()->value(), 10);
    EXPECT_EQ(picker->getFilterType(), 48);
}

// Every offered effect's name is shown whole in its cell: the longer ones get a smaller font.
TEST_F(EffectsViewTest, EveryEffectNameFitsItsCell) {
    open();
    const auto offered = offeredEffects();
    for (int position = 0; position < int(offered.size()); ++position) {
        // A cell exists once its position is in view, so every position is scrolled to and laid
        // out in turn. The cell is then laid out too, as the label's width and fitted font are
        // read from it.
        picker->collectionView()->scrollToItem(position, ScrollPosition::CenteredHorizontally,
                                               false);
        picker->collectionView()->layoutIfNeeded();
        auto c = cell(position);
        ASSERT_TRUE(c) << position;
        c->layoutIfNeeded();
        const auto& label = c->label();
        SCOPED_TRACE(label->text());
        EXPECT_EQ(label->text(), ESEffectsQueue::getFilterName(offered[size_t(position)]));
        // The huge box keeps the text from wrapping, so the measured width is that of the whole
        // name on one line in the font the label settled on.
        const Size needed = measureText(label->text(), label->fittedTextStyle(), {1e6, 1e6});
        EXPECT_LE(needed.width, label->bounds().width());
    }
}

// Entering effects mode for a set with "Vignette" at 0.6 marks it, shows 0.6 and scrolls to it;
// an effect that is not offered marks nothing and leaves the strip where it is.
TEST_F(EffectsViewTest, TheSetsEffectIsMarkedAndCentred) {
    open(53, 0.6f);
    const int position = positionOf(53);
    EXPECT_EQ(markedPositions(), std::vector<int>{position});
    EXPECT_TRUE(picker->sliderVisible());
    EXPECT_FLOAT_EQ(picker->effectSlider()->value(), 0.6f);
    const auto strip = picker->collectionView();
    const Rect item = strip->frameForItem(position);
    // Centred as far as the content allows ("Vignette" is the last but one).
    EXPECT_DOUBLE_EQ(strip->contentOffset().x, std::min(strip->maximumContentOffset().x,
                                                        item.midX() - strip->bounds().width() / 2));
    EXPECT_GT(strip->contentOffset().x, 0);

    // An offset set by hand, unlike the one open() computed above. Reopening with an effect that
    // has no position must leave it at 90.
    strip->setContentOffset({90, 0});
    open(73, 1.0f);
    EXPECT_TRUE(markedPositions().empty());
    EXPECT_DOUBLE_EQ(strip->contentOffset().x, 90);
}
