/*
 * Draws the navigation bar and tool bar and keeps their item views in step with the items they are
 * given. A setter swaps the child views, stores the new items and asks for layout; the layout pass
 * later reads the stored items and sets frames. Both kinds share one drawing routine and differ in
 * which theme picture they supply.
 */
#include "platform/Bars.h"

#include <algorithm>

#include "platform/Appearance.h"

namespace nembrix {

namespace {
// Old views go before new ones come, so a view in both lists ends up attached. The superview check
// leaves alone a view that has meanwhile moved to another parent.
void replaceItemViews(View& bar, const std::vector<BarButtonItem>& old,
                      const std::vector<BarButtonItem>& now) {
    for (auto& item : old)
        if (item.customView && item.customView->superview() == &bar)
            item.customView->removeFromSuperview();
    for (auto& item : now)
        if (item.customView)
            bar.addSubview(item.customView);
}
}  // namespace

void ThemedBar::draw(cairo_t* cr, const Rect&) {
    // The bar's own picture wins over the theme's; with neither, no picture is drawn.
    if (const ImagePtr& image = background_ ? background_ : themedBackground(metrics_))
        image->drawInRect(cr, bounds());
}

NavigationBar::NavigationBar(const Rect& frame) : ThemedBar(frame) {
    setBackgroundColor(Color::white(0.1));
    title_ = View::create<Label>();
    title_->setFont(Font::boldSystemFont(17));
    title_->setTextColor(Color::white());
    title_->setTextAlignment(TextAlignment::Center);
    // A long title between two bar buttons gets a little smaller rather than cut short.
    title_->setMinimumScaleFactor(0.8);
    addSubview(title_);
    setAutoresizingMask(FlexibleWidth | FlexibleBottomMargin);
}

void NavigationBar::setItem(const NavigationItem& item) {
    // Both sides are merged into one list so that a view moving from right to left is removed
    // before it is added. Handled side by side, the pass over the right items would take it off
    // again.
    std::vector<BarButtonItem> oldAll = item_.leftItems, nowAll = item.leftItems;
    oldAll.insert(oldAll.end(), item_.rightItems.begin(), item_.rightItems.end());
    nowAll.insert(nowAll.end(), item.rightItems.begin(), item.rightItems.end());
    replaceItemViews(*this, oldAll, nowAll);
    if (item_.titleView && item_.titleView->superview() == this)
        item_.titleView->removeFromSuperview();
    if (item.titleView)
        addSubview(item.titleView);
    // Stored only now, because the steps above need the previous item to find the views to remove.
    item_ = item;
    title_->setText(item.title);
    title_->setHidden(item.titleView != nullptr);
    setNeedsLayout();
}

void NavigationBar::layoutSubviews() {
    Rect b = bounds();
    const Rect titleArea = b.insetBy(80, 0);
    title_->setFrame(titleArea);
    if (const ViewPtr& view = item_.titleView) {
        // The title view gets the size it asks for, capped by the title area and centred there: in
        // an area 160 by 44, a view asking for 200 by 30 gets 160 by 30.
        const Size fits = view->sizeThatFits(titleArea.size);
        const double w = std::min(fits.width, titleArea.width());
        const double h = std::min(fits.height, titleArea.height());
        view->setFrame({titleArea.midX() - w / 2, titleArea.midY() - h / 2, w, h});
    }
    // Left items get half the bar, so a flexible space among them stretches no further than the
    // middle.
    layoutBarItems(item_.leftItems, {b.x(), b.y(), b.width() / 2, b.height()}, 5);
    // Right items are laid out from the right edge inwards.
    double x = b.maxX() - 5;
    // Walking backwards puts the last item at the edge. In a bar 320 wide, items of 40 and 50 land
    // at x 225 and 265. Flexible spaces take no width here.
    for (auto it = item_.rightItems.rbegin(); it != item_.rightItems.rend(); ++it) {
        double w = it->kind == BarButtonItem::Kind::FixedSpace ? it->width
                   : it->customView                            ? it->customView->frame().width()
                                                               : 0;
        x -= w;
        if (it->customView) {
            Rect f = it->customView->frame();
            it->customView->setFrame({x, b.midY() - f.height() / 2, f.width(), f.height()});
        }
    }
}

const ImagePtr& NavigationBar::themedBackground(BarMetrics metrics) const {
    return Appearance::shared()
        .barLooks()
        .navigationBarBackground[Appearance::metricsIndex(metrics)];
}

Toolbar::Toolbar(const Rect& frame) : ThemedBar(frame) {
    setBackgroundColor(Color::white(0.1));
    setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
}

void Toolbar::setItems(std::vector<BarButtonItem> items) {
    // Must run before the move below, while the member still holds the old items.
    replaceItemViews(*this, items_, items);
    items_ = std::move(items);
    setNeedsLayout();
}

void Toolbar::layoutSubviews() {
    layoutBarItems(items_, bounds(), 5);
}

const ImagePtr& Toolbar::themedBackground(BarMetrics metrics) const {
    return Appearance::shared().barLooks().toolbarBackground[Appearance::metricsIndex(metrics)];
}

}  // namespace nembrix
