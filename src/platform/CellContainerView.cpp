#include "platform/CellContainerView.h"

#include <cmath>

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
    CellPtr cell = it->second;
    visible_.erase(it);
    cell->removeFromSuperview();
    cell->setIndex(-1);
    pool_[cell->reuseIdentifier()].push_back(cell);
}

void CellContainerView::reloadData() {
    while (!visible_.empty())
        recycle(visible_.begin()->first);
    count_ = numberOfItems ? std::max(0, numberOfItems()) : 0;
    setContentSize(contentSizeFor(count_));
    setContentOffset(clampOffset(contentOffset()));
    setNeedsLayout();
    layoutIfNeeded();
}

CellPtr CellContainerView::cellAt(int index) const {
    auto it = visible_.find(index);
    return it == visible_.end() ? nullptr : it->second;
}

int CellContainerView::indexAt(Point p) const {
    for (int i = 0; i < count_; ++i)
        if (frameForItem(i).contains(p))
            return i;
    return -1;
}

void CellContainerView::scrollToItem(int index, bool animated) {
    if (index < 0 || index >= count_)
        return;
    Rect f = frameForItem(index);
    setContentOffset(clampOffset({contentOffset().x, f.y()}), animated);
}

void CellContainerView::layoutSubviews() {
    Rect shown = bounds();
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
    double room = bounds().width() - sectionInset.left - sectionInset.right + spacing;
    return std::max(1, int(std::floor(room / (itemSize.width + spacing))));
}

Rect CollectionView::frameForItem(int index) const {
    int n = columns();
    int row = index / n, column = index % n;
    return {sectionInset.left + column * (itemSize.width + spacing),
            sectionInset.top + row * (itemSize.height + spacing), itemSize.width, itemSize.height};
}

Size CollectionView::contentSizeFor(int count) const {
    int rows = (count + columns() - 1) / columns();
    double h = rows > 0 ? sectionInset.top + rows * itemSize.height + (rows - 1) * spacing +
                              sectionInset.bottom
                        : 0;
    return {bounds().width(), h};
}

}  // namespace nembrix
