#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Label.h"
#include "platform/ScrollView.h"

namespace nembrix {

// A reusable cell of a table or collection. Cells leaving the visible area wait in a pool by
// their reuse identifier until a data source asks for one again.
class ReusableCell : public View {
  public:
    explicit ReusableCell(std::string reuseIdentifier)
        : reuseIdentifier_(std::move(reuseIdentifier)) {}
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    int index() const { return index_; }
    void setIndex(int index) { index_ = index; }
    // Called when the cell is handed out again; subclasses clear what they showed.
    virtual void prepareForReuse() {}
    // A finger rests on the cell; subclasses show it.
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool on) { highlighted_ = on; }

  private:
    std::string reuseIdentifier_;
    int index_ = -1;
    bool highlighted_ = false;
};

// Where scrolling to an item puts it.
enum class ScrollPosition { Top, CenteredVertically, CenteredHorizontally, Left };
using CellPtr = std::shared_ptr<ReusableCell>;

// A scrolling list of cells placed by subclasses, made only for the visible ones.
class CellContainerView : public ScrollView {
  public:
    using ScrollView::ScrollView;

    std::function<int()> numberOfItems;
    std::function<CellPtr(CellContainerView&, int index)> cellForItem;
    std::function<void(CellContainerView&, int index)> didSelectItem;
    // A finger went down on the item's cell, and left it (lifted, or taken for a drag).
    std::function<void(CellContainerView&, int index)> didHighlightItem;
    std::function<void(CellContainerView&, int index)> didUnhighlightItem;

    // A pooled cell with that identifier, prepared for reuse, or null when none waits.
    CellPtr dequeueReusableCell(const std::string& identifier);
    void reloadData();
    // Visible cells by index.
    const std::map<int, CellPtr>& visibleCells() const { return visible_; }
    CellPtr cellAt(int index) const;
    int indexAt(Point pointInContent) const;
    // Scrolls as far as the content allows to put the item where `position` says.
    void scrollToItem(int index, ScrollPosition position, bool animated);
    void scrollToItem(int index, bool animated) {
        scrollToItem(index, ScrollPosition::Top, animated);
    }

    void layoutSubviews() override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    virtual Rect frameForItem(int index) const = 0;
    virtual Size contentSizeFor(int count) const = 0;

  protected:
    void contentTapped(Point p) override;

  private:
    void recycle(int index);
    void unhighlight();
    std::map<int, CellPtr> visible_;
    int highlighted_ = -1;
    std::map<std::string, std::vector<CellPtr>> pool_;
    int count_ = 0;
};

// One column of rows of equal height.
class TableView : public CellContainerView {
  public:
    using CellContainerView::CellContainerView;
    double rowHeight = 44;
    Rect frameForItem(int index) const override;
    Size contentSizeFor(int count) const override;
};

// A grid of equal items. Scrolling vertically, rows of as many items as fit the width follow
// each other downwards; scrolling horizontally, columns of as many as fit the height follow each
// other to the right (one row for a strip).
class CollectionView : public CellContainerView {
  public:
    enum class ScrollDirection { Vertical, Horizontal };
    using CellContainerView::CellContainerView;
    ScrollDirection scrollDirection = ScrollDirection::Vertical;
    Size itemSize{75, 75};
    double spacing = 4;
    EdgeInsets sectionInset{4, 4, 4, 4};
    // Items across the scrolling direction: columns of a vertical grid, rows of a horizontal one.
    int columns() const;
    Rect frameForItem(int index) const override;
    Size contentSizeFor(int count) const override;
};

}  // namespace nembrix
