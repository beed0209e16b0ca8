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

  private:
    std::string reuseIdentifier_;
    int index_ = -1;
};
using CellPtr = std::shared_ptr<ReusableCell>;

// A scrolling list of cells placed by subclasses, made only for the visible ones.
class CellContainerView : public ScrollView {
  public:
    using ScrollView::ScrollView;

    std::function<int()> numberOfItems;
    std::function<CellPtr(CellContainerView&, int index)> cellForItem;
    std::function<void(CellContainerView&, int index)> didSelectItem;

    // A pooled cell with that identifier, prepared for reuse, or null when none waits.
    CellPtr dequeueReusableCell(const std::string& identifier);
    void reloadData();
    // Visible cells by index.
    const std::map<int, CellPtr>& visibleCells() const { return visible_; }
    CellPtr cellAt(int index) const;
    int indexAt(Point pointInContent) const;
    void scrollToItem(int index, bool animated);

    void layoutSubviews() override;
    virtual Rect frameForItem(int index) const = 0;
    virtual Size contentSizeFor(int count) const = 0;

  protected:
    void contentTapped(Point p) override;

  private:
    void recycle(int index);
    std::map<int, CellPtr> visible_;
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

// A grid of equal items, as many per row as fit.
class CollectionView : public CellContainerView {
  public:
    using CellContainerView::CellContainerView;
    Size itemSize{75, 75};
    double spacing = 4;
    EdgeInsets sectionInset{4, 4, 4, 4};
    int columns() const;
    Rect frameForItem(int index) const override;
    Size contentSizeFor(int count) const override;
};

}  // namespace nembrix
