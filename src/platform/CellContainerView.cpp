/*
 * Shows a scrolling list through cells that exist only for items in view. layoutSubviews asks the
 * subclass where each item lies, moves cells out of view into a pool and calls cellForItem for
 * items newly in view; that callable can take pooled cells back with dequeueReusableCell.
 * reloadData has to run when the number of items changes, as count_ is set only there. The
 * subclasses supply just the geometry.
 */
#include "platform/CellContainerView.h"

#include <cmath>
#include <utility>

namespace nembrix {

CellPtr CellContainerView::dequeueReusableCell(const std::string& identifier) {
    auto it = pool_.find(identifier);
    if (it == pool_.end() || it->second.empty())
        return nullptr;
    CellPtr cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

void CellContainerView::recycle(int index) {
    auto it = visible_.find(index);
    if (it == visible_.end())
        return;
    // A copy of the pointer, since the erase below drops the one held by the map.
    CellPtr cell = it->second;
    visible_.erase(it);
    cell->removeFromSuperview();
    cell->setIndex(-1);
    pool_[cell->reuseIdentifier()].push_back(cell);
}

void CellContainerView::reloadData() {
    // Cells of items still in view go to the pool too, so the layout below asks for their content
    // anew.
    while (!visible_.empty())
        recycle(visible_.begin()->first);
    // A missing callable or a negative answer counts as an empty list.
    count_ = numberOfItems ? std::max(0, numberOfItems()) : 0;
    setContentSize(contentSizeFor(count_));
    // A shorter list can leave the old offset beyond its end, so it is clamped before the layout
    // decides what is in view.
    setContentOffset(clampOffset(contentOffset()));
    setNeedsLayout();
    layoutIfNeeded();
}

CellPtr CellContainerView::cellAt(int index) const {
    auto it = visible_.find(index);
    return it == visible_.end() ? nullptr : it->second;
}

// A point in the spacing between grid items belongs to no item and gives -1.
int CellContainerView::indexAt(Point p) const {
    for (int i = 0; i < count_; ++i)
        if (frameForItem(i).contains(p))
            return i;
    return -1;
}

void CellContainerView::scrollToItem(int index, ScrollPosition position, bool animated) {
    if (index < 0 || index >= count_)
        return;
    Rect f = frameForItem(index);
    Size b = bounds().size;
    // Starts from the present offset, so the axis that `position` does not name keeps its place.
    Point o = contentOffset();
    switch (position) {
        case ScrollPosition::Top:
            o.y = f.y();
            break;
        case ScrollPosition::CenteredVertically:
            o.y = f.midY() - b.height / 2;
            break;
        case ScrollPosition::CenteredHorizontally:
            o.x = f.midX() - b.width / 2;
            break;
        case ScrollPosition::Left:
            o.x = f.x();
            break;
    }
    // Centring a first row 44 high in a view 400 high asks for 22 - 200 = -178, hence the clamp.
    setContentOffset(clampOffset(o), animated);
}

void CellContainerView::unhighlight() {
    // Cleared before the callable runs, so a nested or repeated call finds -1 and reports nothing
    // twice.
    int index = std::exchange(highlighted_, -1);
    if (index < 0)
        return;
    // The cell may have been recycled since the touch began; the callable still hears of the item.
    if (CellPtr cell = cellAt(index))
        cell->setHighlighted(false);
    if (didUnhighlightItem)
        didUnhighlightItem(*this, index);
}

void CellContainerView::touchesBegan(const TouchSet& touches, const Event& event) {
    ScrollView::touchesBegan(touches, event);
    // One item is highlighted at a time; further touches leave it as it is.
    if (highlighted_ >= 0)
        return;
    int index = indexAt(touches.front()->locationIn(this));
    CellPtr cell = cellAt(index);
    if (!cell)
        return;
    highlighted_ = index;
    cell->setHighlighted(true);
    if (didHighlightItem)
        didHighlightItem(*this, index);
}

void CellContainerView::touchesEnded(const TouchSet& touches, const Event& event) {
    unhighlight();
    ScrollView::touchesEnded(touches, event);
}

void CellContainerView::touchesCancelled(const TouchSet& touches, const Event& event) {
    unhighlight();
    ScrollView::touchesCancelled(touches, event);
}

void CellContainerView::layoutSubviews() {
    // The layout may depend on the view's size, which may have changed since the last reload.
    Size wanted = contentSizeFor(count_);
    if (wanted != contentSize())
        setContentSize(wanted);
    Rect shown = bounds();
    // Indices are collected first because recycle erases from visible_, which would invalidate the
    // loop's iterator.
    std::vector<int> gone;
    for (auto& [i, cell] : visible_)
        if (i >= count_ || frameForItem(i).intersection(shown).isEmpty())
            gone.push_back(i);
    for (int i : gone)
        recycle(i);
    if (!cellForItem)
        return;
    for (int i = 0; i < count_; ++i) {
        Rect f = frameForItem(i);
        if (f.intersection(shown).isEmpty() || visible_.count(i))
            continue;
        CellPtr cell = cellForItem(*this, i);
        // An item without a cell stays blank and is asked for again at the next layout.
        if (!cell)
            continue;
        cell->setFrame(f);
        cell->setIndex(i);
        addSubview(cell);
        visible_[i] = cell;
    }
}

void CellContainerView::contentTapped(Point p) {
    int index = indexAt(p);
    if (index >= 0 && didSelectItem)
        didSelectItem(*this, index);
}

Rect TableView::frameForItem(int index) const {
    return {0, index * rowHeight, bounds().width(), rowHeight};
}

Size TableView::contentSizeFor(int count) const {
    return {bounds().width(), count * rowHeight};
}

int CollectionView::columns() const {
    bool horizontal = scrollDirection == ScrollDirection::Horizontal;
    // n items have n - 1 gaps, so one spacing is added to the room: a width of 320 gives 320 - 8 +
    // 4 = 316, and 316 / 79 = 4 columns with the default sizes.
    double room = horizontal ? bounds().height() - sectionInset.top - sectionInset.bottom + spacing
                             : bounds().width() - sectionInset.left - sectionInset.right + spacing;
    double item = horizontal ? itemSize.height : itemSize.width;
    // At least 1, even when an item is wider than the view, so frameForItem can divide by it.
    return std::max(1, int(std::floor(room / (item + spacing))));
}

Rect CollectionView::frameForItem(int index) const {
    int n = columns();
    int along = index / n, across = index % n;
    // With 3 rows, item 7 has along 2 and across 1; swapped, it lies in row 1, column 2, at x 4 +
    // 2 * 79 = 162 and y 83.
    if (scrollDirection == ScrollDirection::Horizontal)
        std::swap(along, across);
    // `along` counts rows now, `across` columns.
    return {sectionInset.left + across * (itemSize.width + spacing),
            sectionInset.top + along * (itemSize.height + spacing), itemSize.width,
            itemSize.height};
}

Size CollectionView::contentSizeFor(int count) const {
    // Rounds up: 9 items in 4 columns make 12 / 4 = 3 lines, 4 + 225 + 8 + 4 = 241 high by
    // default. No items make 0 lines, and the insets are then left out.
    int lines = (count + columns() - 1) / columns();
    if (scrollDirection == ScrollDirection::Horizontal) {
        double w = lines > 0 ? sectionInset.left + lines * itemSize.width + (lines - 1) * spacing +
                                   sectionInset.right
                             : 0;
        return {w, bounds().height()};
    }
    double h = lines > 0 ? sectionInset.top + lines * itemSize.height + (lines - 1) * spacing +
                               sectionInset.bottom
                         : 0;
    return {bounds().width(), h};
}

}  // namespace nembrix
