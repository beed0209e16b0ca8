/*
 * Exercises views without a real screen: their geometry, the order of subviews, hit testing,
 * layout, label text sizing and the placement of pictures by content mode. The shared fixture only
 * resets the run loop to a virtual clock, so each test builds its own small tree and leaves
 * nothing behind for the next one. Frames are mostly compared with literal rectangles; once a
 * rotation or a text measurement is involved, a tolerance or a range takes their place.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/Log.h"
#include "platform/Label.h"
#include "platform/Registry.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"

using namespace nembrix;

class ViewTest : public ::testing::Test {
  protected:
    void SetUp() override { RunLoop::reset(RunLoop::ClockKind::Virtual); }
};

TEST_F(ViewTest, FrameCenterAndBoundsStayConsistent) {
    auto v = View::create<View>(Rect{10, 20, 100, 40});
    // The centre is the origin plus half the size: 10 + 100/2 = 60 and 20 + 40/2 = 40.
    EXPECT_EQ(v->center(), (Point{60, 40}));
    EXPECT_EQ(v->bounds(), (Rect{0, 0, 100, 40}));
    v->setCenter({0, 0});
    // Moving the centre keeps the size, so the origin becomes 0 - 50 and 0 - 20.
    EXPECT_EQ(v->frame(), (Rect{-50, -20, 100, 40}));
    v->setTransform(AffineTransform::rotation(M_PI / 2));
    Rect f = v->frame();
    // The frame is the box around the turned view, so a quarter turn swaps its sides. M_PI / 2 is
    // not exactly a quarter turn in floating point, hence the tolerance.
    EXPECT_NEAR(f.width(), 40, 1e-9);
    EXPECT_NEAR(f.height(), 100, 1e-9);
    EXPECT_EQ(v->bounds().size, (Size{100, 40}));  // bounds are untouched by the transform
}

TEST_F(ViewTest, SubviewOrderOperations) {
    auto parent = View::create<View>(Rect{0, 0, 100, 100});
    auto a = View::create<View>(), b = View::create<View>(), c = View::create<View>();
    a->setTag(1), b->setTag(2), c->setTag(3);
    parent->addSubview(a);
    parent->addSubview(b);
    // Subviews are listed from back to front, so going below the first one puts c at index 0.
    parent->insertSubviewBelow(c, a.get());
    // Captures by reference and rebuilds the list, so each call sees the order at that moment.
    auto tags = [&] {
        std::vector<int> t;
        for (auto& v : parent->subviews())
            t.push_back(v->tag());
        return t;
    };
    EXPECT_EQ(tags(), (std::vector<int>{3, 1, 2}));
    // c is already a subview here. Inserting it again has to move it; a second entry would show as
    // a fourth tag.
    parent->insertSubviewAbove(c, b.get());
    EXPECT_EQ(tags(), (std::vector<int>{1, 2, 3}));
    parent->bringSubviewToFront(a.get());
    EXPECT_EQ(tags(), (std::vector<int>{2, 3, 1}));
    parent->sendSubviewToBack(a.get());
    EXPECT_EQ(tags(), (std::vector<int>{1, 2, 3}));
    b->removeFromSuperview();
    EXPECT_EQ(tags(), (std::vector<int>{1, 3}));
    EXPECT_EQ(b->superview(), nullptr);
    EXPECT_EQ(parent->viewWithTag(3), c.get());
    // The local pointer still keeps b alive, but once it has left the tree a search from the
    // parent must not find it.
    EXPECT_EQ(parent->viewWithTag(2), nullptr);
    // Adding to another parent moves the view.
    auto other = View::create<View>();
    other->addSubview(a);
    EXPECT_EQ(tags(), (std::vector<int>{3}));
    EXPECT_EQ(a->superview(), other.get());
}

TEST_F(ViewTest, RemovingTheLastReferenceFromItsParentIsSafe) {
    auto parent = View::create<View>();
    parent->addSubview(View::create<Label>());
    // The label was passed as a temporary, so the parent holds the only lasting reference. A weak
    // pointer watches it without adding another.
    std::weak_ptr<View> child = parent->subviews().front();
    // The call runs on the object whose last owner lets go during that same call, so the removal
    // must not touch the view after it has been destroyed.
    parent->subviews().front()->removeFromSuperview();
    EXPECT_TRUE(child.expired());
    EXPECT_TRUE(parent->subviews().empty());
}

TEST_F(ViewTest, AutoresizingMasksFollowTheParent) {
    auto parent = View::create<View>(Rect{0, 0, 200, 100});
    auto fixed = View::create<View>(Rect{10, 10, 50, 20});
    auto stretch = View::create<View>(Rect{10, 10, 180, 80});
    stretch->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    auto bottomRight = View::create<View>(Rect{150, 70, 40, 20});
    bottomRight->setAutoresizingMask(FlexibleLeftMargin | FlexibleTopMargin);
    auto centred = View::create<View>(Rect{80, 40, 40, 20});
    centred->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin);
    // The subviews have to be in place before the parent is resized, because the masks act on the
    // change from the old parent size to the new one.
    for (auto& v : {fixed, stretch, bottomRight, centred})
        parent->addSubview(v);
    // The parent grows by 100 both ways. Flexible sides take it all (180 + 100 = 280), flexible
    // left and top margins push the view (150 + 100 = 250, 70 + 100 = 170), and two flexible
    // margins share it (80 + 50 = 130). Both margins of the centred view start at 80, so an equal
    // and a proportional split give the same result.
    parent->setFrame({0, 0, 300, 200});
    EXPECT_EQ(fixed->frame(), (Rect{10, 10, 50, 20}));
    EXPECT_EQ(stretch->frame(), (Rect{10, 10, 280, 180}));
    EXPECT_EQ(bottomRight->frame(), (Rect{250, 170, 40, 20}));
    EXPECT_EQ(centred->frame(), (Rect{130, 40, 40, 20}));
}

TEST_F(ViewTest, HitTestSkipsHiddenTransparentAndInertViews) {
    auto window = View::create<Window>(Rect{0, 0, 100, 100});
    auto back = View::create<View>(Rect{0, 0, 100, 100});
    auto front = View::create<View>(Rect{20, 20, 50, 50});
    window->addSubview(back);
    window->addSubview(front);
    // The point lies in both views, and the one added last is in front and wins. The next point,
    // {10, 10}, is outside the front view, which starts at 20.
    EXPECT_EQ(window->hitTest({30, 30}, nullptr), front.get());
    EXPECT_EQ(window->hitTest({10, 10}, nullptr), back.get());
    front->setHidden(true);
    EXPECT_EQ(window->hitTest({30, 30}, nullptr), back.get());
    // Each state is undone before the next is set, so every check has one single reason for
    // passing over the front view.
    front->setHidden(false);
    front->setAlpha(0);
    EXPECT_EQ(window->hitTest({30, 30}, nullptr), back.get());
    front->setAlpha(1);
    front->setUserInteractionEnabled(false);
    EXPECT_EQ(window->hitTest({30, 30}, nullptr), back.get());
}

TEST_F(ViewTest, ConversionsFollowTransformsAndBoundsOrigins) {
    auto root = View::create<View>(Rect{0, 0, 320, 480});
    auto turned = View::create<View>(Rect{0, 0, 480, 320});
    // Turned about this centre, the 480x320 view covers exactly the root's 320x480.
    turned->setCenter({160, 240});
    turned->setTransform(AffineTransform::rotation(M_PI / 2));
    root->addSubview(turned);
    // The turned view's top-left corner lands at the root's top-right.
    Point corner = turned->convertPointTo({0, 0}, root.get());
    // The corner is (-240, -160) from the centre. A quarter turn maps (x, y) to (-y, x), giving
    // (160, -240), and adding the centre (160, 240) gives (320, 0).
    EXPECT_NEAR(corner.x, 320, 1e-9);
    EXPECT_NEAR(corner.y, 0, 1e-9);
    Point back = turned->convertPointFrom(corner, root.get());
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
    auto scrolled = View::create<View>(Rect{0, 0, 100, 100});
    root->addSubview(scrolled);
    // A bounds origin of y = 50 shows the content from 50 downwards at the top of the view, as
    // scrolling does, so the inner y of 60 appears at 60 - 50 = 10 in the root.
    scrolled->setBounds({0, 50, 100, 100});
    Point p = scrolled->convertPointTo({10, 60}, root.get());
    EXPECT_NEAR(p.y, 10, 1e-9);
}

// Counts layout passes instead of arranging anything, and answers with one fixed fitting size
// whatever room it is offered, so both can be checked exactly.
class CountingLayoutView : public View {
  public:
    using View::View;
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
    Size sizeThatFits(Size) const override { return {42, 24}; }
};

TEST_F(ViewTest, LayoutPassRunsOncePerRequestAndSizeToFitUsesFittingSize) {
    auto v = View::create<CountingLayoutView>(Rect{5, 5, 10, 10});
    // A new view starts out needing layout, so the first call runs a pass and the second finds
    // nothing to do.
    v->layoutIfNeeded();
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 1);
    v->setFrame({0, 0, 20, 20});  // a new size asks for layout
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 2);
    v->sizeToFit();
    EXPECT_EQ(v->frame().size, (Size{42, 24}));
}

TEST_F(ViewTest, MissingLayoutGivesAnEmptyViewAndALogLine) {
    // The capture has to exist before the load, or the line logged by it would be missed.
    ScopedLogCapture log;
    auto v = Registry::shared().loadLayout("NoSuchLayout");
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->subviews().empty());
    EXPECT_TRUE(log.contains("NoSuchLayout"));
    // Unlike a missing layout, a missing screen gives null, so a caller has to check for it.
    EXPECT_EQ(Registry::shared().instantiateScreen("NoSuchScreen"), nullptr);
    EXPECT_TRUE(log.contains("NoSuchScreen"));
}

TEST_F(ViewTest, LabelFittingSizeGrowsWithTextAndWrapsWithinWidth) {
    auto label = View::create<Label>();
    label->setFont(Font::boldSystemFont(16));
    label->setText("Hi");
    // The room is far larger than the text, so this is the natural size of a single line and
    // serves as the measure for the checks below.
    Size small = label->sizeThatFits({1000, 1000});
    label->setText("Hi there, this is a longer line of text");
    Size wide = label->sizeThatFits({1000, 1000});
    EXPECT_GT(wide.width, small.width * 3);
    EXPECT_NEAR(wide.height, small.height, 1);
    // Zero means no limit on the number of lines, which lets the same text wrap at 120 wide; with
    // one line allowed, the height falls back to that of "Hi".
    label->setNumberOfLines(0);
    Size wrapped = label->sizeThatFits({120, 1000});
    EXPECT_LE(wrapped.width, 120);
    EXPECT_GT(wrapped.height, 2.5 * small.height);
    label->setNumberOfLines(1);
    EXPECT_NEAR(label->sizeThatFits({120, 1000}).height, small.height, 1);
}

// A one-line text a little too wide for its label shrinks just enough to fit, never below the
// label's minimum scale; one that fits, or a label that may not shrink, keeps its font.
TEST_F(ViewTest, LabelShrinksAOneLineTextToItsWidthDownToItsMinimumScale) {
    auto label = View::create<Label>();
    label->setFont(Font::boldSystemFont(16));
    label->setText("2 Photos Selected");
    const double natural = label->sizeThatFits({1e6, 1e6}).width;
    label->setFrame({0, 0, natural * 0.9, 30});
    EXPECT_EQ(label->fittedTextStyle().font.pointSize, 16);  // may not shrink
    label->setMinimumScaleFactor(0.8);
    // At 90 percent of the natural width the font has to shrink, but no further than 0.8 * 16 =
    // 12.8 points.
    const double fitted = label->fittedTextStyle().font.pointSize;
    EXPECT_LT(fitted, 16);
    EXPECT_GE(fitted, 0.8 * 16);
    TextStyle style = label->textStyle();
    style.font.pointSize = fitted;
    // Measures the text again at the fitted size, with half a unit of slack, to show that the
    // reduced font really fits.
    EXPECT_LE(measureText(label->text(), style, {1e6, 1e6}).width, natural * 0.9 + 0.5);

    label->setFrame({0, 0, natural * 0.5, 30});
    // Half the width would call for roughly 8 points, so the minimum of 12.8 decides and the text
    // stays too wide.
    EXPECT_DOUBLE_EQ(label->fittedTextStyle().font.pointSize, 0.8 * 16);
    label->setFrame({0, 0, natural + 10, 30});
    EXPECT_EQ(label->fittedTextStyle().font.pointSize, 16);
}

TEST_F(ViewTest, ContentModesPlacePictures) {
    Rect b{0, 0, 100, 50};
    Size wide{200, 50};
    EXPECT_EQ(contentRect(ContentMode::ScaleToFill, wide, b), b);
    // Fitting takes the smaller scale, min(100/200, 50/50) = 0.5, for 100x25 centred at y = (50 -
    // 25)/2 = 12.5. Filling takes the larger, 1, so the picture sticks out by 50 on each side.
    EXPECT_EQ(contentRect(ContentMode::AspectFit, wide, b), (Rect{0, 12.5, 100, 25}));
    EXPECT_EQ(contentRect(ContentMode::AspectFill, wide, b), (Rect{-50, 0, 200, 50}));
    EXPECT_EQ(contentRect(ContentMode::Center, {10, 10}, b), (Rect{45, 20, 10, 10}));
    EXPECT_EQ(contentRect(ContentMode::AspectFit, {0, 0}, b), b);  // no picture size: no division
}
