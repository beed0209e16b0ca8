#pragma once

#include "platform/BarItems.h"
#include "platform/Label.h"

namespace nembrix {

// The bar across the top of a navigation stack: a background picture, the title (the bar's own
// label, or the top screen's title view), and the items of the top screen on the left and right.
class NavigationBar : public View {
  public:
    explicit NavigationBar(const Rect& frame);
    // Without a picture of its own the bar shows the theme's for its metrics.
    void setBackgroundImage(ImagePtr image) {
        background_ = std::move(image);
        setNeedsDisplay();
    }
    void setBarMetrics(BarMetrics m) {
        metrics_ = m;
        setNeedsDisplay();
    }
    BarMetrics barMetrics() const { return metrics_; }
    void setItem(const NavigationItem& item);
    const NavigationItem& item() const { return item_; }
    const std::shared_ptr<Label>& titleLabel() const { return title_; }
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;

  private:
    ImagePtr background_;
    BarMetrics metrics_ = BarMetrics::Default;
    NavigationItem item_;
    std::shared_ptr<Label> title_;
};

// A bar of items, usually along the bottom.
class Toolbar : public View {
  public:
    explicit Toolbar(const Rect& frame);
    void setBackgroundImage(ImagePtr image) {
        background_ = std::move(image);
        setNeedsDisplay();
    }
    void setBarMetrics(BarMetrics m) {
        metrics_ = m;
        setNeedsDisplay();
    }
    BarMetrics barMetrics() const { return metrics_; }
    void setItems(std::vector<BarButtonItem> items);
    const std::vector<BarButtonItem>& items() const { return items_; }
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;

  private:
    ImagePtr background_;
    BarMetrics metrics_ = BarMetrics::Default;
    std::vector<BarButtonItem> items_;
};

}  // namespace nembrix
