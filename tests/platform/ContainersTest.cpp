/*
 * Drives scroll views, tables, grids and sliders with simulated touches and checks the offsets,
 * cells and callbacks that result. Touches go in at the window in its own coordinates and find
 * their way to the view below them. Animations run on a virtual clock, so a test has to call
 * advance before it looks at where a movement ends. Cell changes are looked at after reloadData or
 * layoutIfNeeded, which bring the visible cells up to date.
 */
#include <gtest/gtest.h>

#include "platform/CellContainerView.h"
#include "platform/RunLoop.h"
#include "platform/Slider.h"
#include "platform/Window.h"

using namespace nembrix;

// Gives each test a fresh virtual clock and a window of 320x480 points at the origin, so window
// and view coordinates agree for views placed at (0, 0).
class ContainersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        window = View::create<Window>(Rect{0, 0, 320, 480});
    }
    std::shared_ptr<Window> window;
};

TEST_F(ContainersTest, DragScrollsWithinTheContent) {
    auto scroll = View::create<ScrollView>(Rect{0, 0, 320, 480});
    scroll->setContentSize({320, 1000});
    window->addSubview(scroll);
    int scrolled = 0, began = 0;
    scroll->delegate.didScroll = [&](ScrollView&) { ++scrolled; };
    scroll->delegate.willBeginDragging = [&](ScrollView&) { ++began; };
    // The finger moves up by 300 points, so the content follows by 300. The limit is 1000 - 480 =
    // 520.
    window->drag({100, 400}, {100, 100}, 6);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 300}));
    EXPECT_EQ(began, 1);
    EXPECT_GT(scrolled, 0);
    window->drag({100, 100}, {100, 479}, 6);  // past the top: stretched, then back at 0
    // The finger moves down by 379 from an offset of 300, which would give -79 if the content
    // followed freely. A value between -79 and 0 shows that it resists beyond its edge.
    EXPECT_LT(scroll->contentOffset().y, 0);
    EXPECT_GT(scroll->contentOffset().y, -79);
    RunLoop::main().advance(1);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    EXPECT_EQ(scroll->maximumContentOffset(), (Point{0, 520}));
}

TEST_F(ContainersTest, PagingEndsOnAWholePage) {
    auto scroll = View::create<ScrollView>(Rect{0, 0, 320, 480});
    scroll->setContentSize({320 * 3, 480});
    scroll->setPagingEnabled(true);
    window->addSubview(scroll);
    int ended = 0;
    scroll->delegate.didEndDecelerating = [&](ScrollView&) { ++ended; };
    // 100 of 320 points. The offset is checked after the time for the page to settle has been run.
    window->drag({300, 200}, {200, 200}, 4);  // a third of a page: still turns it
    RunLoop::main().advance(0.3);
    EXPECT_EQ(scroll->contentOffset(), (Point{320, 0}));
    EXPECT_EQ(scroll->currentPage(), 1);
    EXPECT_EQ(ended, 1);
    // 30 points are under a tenth of a page, so the view settles on page 1 again.
    window->drag({100, 200}, {130, 200}, 4);  // a small nudge back stays
    RunLoop::main().advance(0.3);
    EXPECT_EQ(scroll->currentPage(), 1);
}

TEST_F(ContainersTest, ZoomLimitsAndZoomToRect) {
    auto scroll = View::create<ScrollView>(Rect{0, 0, 320, 480});
    auto content = View::create<View>(Rect{0, 0, 320, 480});
    scroll->addSubview(content);
    scroll->setContentSize({320, 480});
    scroll->setMinimumZoomScale(1);
    scroll->setMaximumZoomScale(4);
    scroll->delegate.viewForZooming = [&](ScrollView&) { return content.get(); };
    double endedAt = 0;
    scroll->delegate.didEndZooming = [&](ScrollView&, View* v, double s) {
        EXPECT_EQ(v, content.get());
        endedAt = s;
    };
    window->addSubview(scroll);
    // Values outside the limits are held at the nearest one: 10 becomes 4, and 0.1 becomes 1. The
    // content size grows with the scale, 320 x 4 = 1280.
    scroll->setZoomScale(10);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 4);
    EXPECT_EQ(scroll->contentSize(), (Size{1280, 1920}));
    scroll->setZoomScale(0.1);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1);
    // The scale that makes the rectangle fill the view is 320 / 80 = 480 / 120 = 4, just at the
    // maximum.
    scroll->zoomToRect({100, 100, 80, 120}, false);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 4);
    EXPECT_DOUBLE_EQ(endedAt, 0);  // set, not zoomed by the user or an animation
    // The rectangle's centre (140, 160) is in the middle of the view.
    Point c = content->convertPointTo({140, 160}, scroll.get());
    // At scale 4 the centre lies at (560, 640) in the content, so the offset has to be (400, 400)
    // to put it at (160, 240) in the view.
    EXPECT_NEAR(c.x - scroll->contentOffset().x, 160, 1e-9);
    EXPECT_NEAR(c.y - scroll->contentOffset().y, 240, 1e-9);
}

TEST_F(ContainersTest, PinchZooms) {
    auto scroll = View::create<ScrollView>(Rect{0, 0, 320, 480});
    auto content = View::create<View>(Rect{0, 0, 320, 480});
    scroll->addSubview(content);
    scroll->setMaximumZoomScale(3);
    scroll->delegate.viewForZooming = [&](ScrollView&) { return content.get(); };
    window->addSubview(scroll);
    window->touchDown(1, {140, 240});
    window->touchDown(2, {180, 240});
    // The distance goes from 40 to 80 points, which gives scale 2, below the maximum of 3.
    window->touchMove(2, {220, 240});  // the fingers twice as far apart
    EXPECT_NEAR(scroll->zoomScale(), 2, 1e-9);
    window->touchUp(1, {140, 240});
    window->touchUp(2, {220, 240});
}

// Its identifier has to match the name given to dequeueReusableCell, or no cell would come back
// for reuse.
class NamedCell : public ReusableCell {
  public:
    NamedCell() : ReusableCell("Cell") {}
    int reuses = 0;
    void prepareForReuse() override { ++reuses; }
};

TEST_F(ContainersTest, TableMakesOnlyVisibleCellsAndReusesThem) {
    auto table = View::create<TableView>(Rect{0, 0, 320, 440});
    window->addSubview(table);
    int made = 0;
    table->numberOfItems = [] { return 100; };
    table->cellForItem = [&](CellContainerView& t, int) -> CellPtr {
        // Asks for a freed cell first, so `made` counts just the times when none was waiting.
        if (auto cell = t.dequeueReusableCell("Cell"))
            return cell;
        ++made;
        return std::make_shared<NamedCell>();
    };
    int selected = -1;
    table->didSelectItem = [&](CellContainerView&, int i) { selected = i; };
    table->reloadData();
    EXPECT_EQ(table->visibleCells().size(), 10u);  // 440 / 44
    EXPECT_EQ(table->contentSize().height, 4400);
    // Moves by exactly one page of ten rows, so the cells of rows 0 to 9 are all freed and rows 10
    // to 19 need as many.
    table->setContentOffset({0, 440});
    table->layoutIfNeeded();
    EXPECT_EQ(table->visibleCells().begin()->first, 10);
    EXPECT_EQ(made, 10);  // the first page's cells came back for the second
    auto cell = std::static_pointer_cast<NamedCell>(table->cellAt(12));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuses, 1);
    // The tap is at 108 in the window; with the offset of 440 that is 548 in the content, and 548
    // / 44 falls in row 12.
    window->tap({100, 2 * 44 + 20});
    EXPECT_EQ(selected, 12);
}

TEST_F(ContainersTest, CollectionLaysOutAGrid) {
    auto grid = View::create<CollectionView>(Rect{0, 0, 320, 480});
    grid->itemSize = {75, 75};
    grid->spacing = 4;
    grid->sectionInset = {4, 4, 4, 4};
    grid->numberOfItems = [] { return 10; };
    grid->cellForItem = [](CellContainerView&, int) -> CellPtr {
        return std::make_shared<NamedCell>();
    };
    window->addSubview(grid);
    grid->reloadData();
    // Four cells fit exactly: 4 x 75 + 3 x 4 = 312, the width of 320 less the insets.
    EXPECT_EQ(grid->columns(), 4);
    // Item 5 is the second in the second row, so both coordinates are 4 + 75 + 4 = 83.
    EXPECT_EQ(grid->frameForItem(5), (Rect{83, 83, 75, 75}));
    EXPECT_EQ(grid->visibleCells().size(), 10u);
    // Ten items in rows of four need three rows, the last one part filled.
    EXPECT_DOUBLE_EQ(grid->contentSize().height, 4 + 3 * 75 + 2 * 4 + 4);
    grid->numberOfItems = [] { return 0; };
    grid->reloadData();
    EXPECT_TRUE(grid->visibleCells().empty());
}

TEST_F(ContainersTest, SliderFollowsTheFinger) {
    auto slider = View::create<Slider>(Rect{0, 0, 224, 30});
    window->addSubview(slider);
    int changes = 0;
    slider->addTarget(this, ControlEventValueChanged, [&](Control&, unsigned) { ++changes; });
    // The thumb's centre starts at 12 and moves by 100 of its 200 points, so the value is 0.5.
    // Each of the four moves reports one change.
    window->drag({12, 15}, {112, 15}, 4);  // thumb 24 wide: 200 points of travel
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
    EXPECT_EQ(changes, 4);
    // The finger leaves the track far to the right; the value stops at the maximum.
    window->drag({112, 15}, {400, 15}, 2);
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
}

namespace {
class HighlightCell : public ReusableCell {
  public:
    HighlightCell() : ReusableCell("Strip") {}
    int changes = 0;
    void setHighlighted(bool on) override {
        // The base class keeps the state that isHighlighted reports, so it has to be called along
        // with the counting.
        ReusableCell::setHighlighted(on);
        ++changes;
    }
};

// The effects strip's shape: one row of 24 square cells in a 100-point band.
std::shared_ptr<CollectionView> makeStrip() {
    auto strip = View::create<CollectionView>(Rect{0, 0, 320, 100});
    strip->scrollDirection = CollectionView::ScrollDirection::Horizontal;
    strip->itemSize = {86, 86};
    strip->spacing = 4;
    // In the order top, left, bottom, right. 100 - 4 - 10 leaves 86 points, room for exactly one
    // row.
    strip->sectionInset = {4, 4, 10, 4};
    strip->numberOfItems = [] { return 24; };
    strip->cellForItem = [](CellContainerView& c, int) -> CellPtr {
        if (auto cell = c.dequeueReusableCell("Strip"))
            return cell;
        return std::make_shared<HighlightCell>();
    };
    return strip;
}
}  // namespace

TEST_F(ContainersTest, HorizontalStripCentresTheItemItScrollsTo) {
    auto strip = makeStrip();
    window->addSubview(strip);
    strip->reloadData();
    EXPECT_EQ(strip->columns(), 1);  // one row
    EXPECT_EQ(strip->frameForItem(5), (Rect{4 + 5 * 90, 4, 86, 86}));
    EXPECT_EQ(strip->contentSize(), (Size{4 + 24 * 86 + 23 * 4 + 4, 100}));
    // Cells start at 4, 94, 184 and 274; the next one, at 364, is outside the 320 points.
    EXPECT_EQ(strip->visibleCells().size(), 4u);
    struct Case {
        int item;
        double offsetX;
    };
    // The offset puts the item's middle at 160, half the width, and is then held within the
    // content. Item 10 gives 904 + 43 - 160 = 787. Item 1 would give -23 and is held at 0; item 23
    // would give 1957 and is held at 2164 - 320 = 1844. Item 24 has to follow item 23, as it is
    // expected to leave the offset where it was.
    const Case cases[] = {
        {10, 4 + 10 * 90 + 43 - 160},  // centred
        {0, 0},                        // held at the start
        {1, 0},
        {23, 2164 - 320},  // held at the end
        {24, 2164 - 320},  // no such item: stays
    };
    for (const Case& c : cases) {
        strip->scrollToItem(c.item, ScrollPosition::CenteredHorizontally, false);
        EXPECT_EQ(strip->contentOffset(), (Point{c.offsetX, 0})) << "item " << c.item;
    }
    strip->layoutIfNeeded();
    // At offset 1844, item 19 ends at 1800 and is out of sight, while item 20 reaches from 1804 to
    // 1890.
    EXPECT_EQ(strip->visibleCells().begin()->first, 20);
    // A taller band holds two rows; the content narrows accordingly.
    strip->setFrame({0, 0, 320, 190});
    strip->layoutIfNeeded();
    EXPECT_EQ(strip->columns(), 2);
    // Items fill a column downwards before the next one starts, so item 3 is the lower one of the
    // second column. 190 - 14 = 176 points hold two cells and a gap.
    EXPECT_EQ(strip->frameForItem(3), (Rect{94, 94, 86, 86}));
    EXPECT_EQ(strip->contentSize().width, 4 + 12 * 86 + 11 * 4 + 4);
}

TEST_F(ContainersTest, ACellIsHighlightedWhileTheFingerRestsOnIt) {
    auto strip = makeStrip();
    window->addSubview(strip);
    strip->reloadData();
    std::vector<std::string> calls;
    strip->didHighlightItem = [&](CellContainerView&, int i) {
        calls.push_back("on " + std::to_string(i));
    };
    strip->didUnhighlightItem = [&](CellContainerView&, int i) {
        calls.push_back("off " + std::to_string(i));
    };
    strip->didSelectItem = [&](CellContainerView&, int i) {
        calls.push_back("select " + std::to_string(i));
    };
    auto cell = std::static_pointer_cast<HighlightCell>(strip->cellAt(1));
    // Item 1 covers 94 to 180 across and 4 to 90 down, so the finger lands inside it.
    window->touchDown(1, {130, 50});
    EXPECT_TRUE(cell->isHighlighted());
    window->touchUp(1, {130, 50});
    EXPECT_FALSE(cell->isHighlighted());
    // The highlight has to end before the selection is reported.
    EXPECT_EQ(calls, (std::vector<std::string>{"on 1", "off 1", "select 1"}));
    // A drag that starts on the cell takes the finger away: no selection.
    calls.clear();
    window->drag({130, 50}, {30, 50}, 4);
    EXPECT_EQ(calls, (std::vector<std::string>{"on 1", "off 1"}));
    EXPECT_FALSE(cell->isHighlighted());
    // Two touches, each switching the highlight on and off once; a repeated call with the same
    // value would raise the number.
    EXPECT_EQ(cell->changes, 4);
    EXPECT_GT(strip->contentOffset().x, 0);
}
