#pragma once

#include "platform/BarItems.h"
#include "platform/Label.h"

namespace nembrix {

// A bar drawn as a background picture across it: its own, or else the theme's for its metrics.
class ThemedBar : public View {
  public:
    void setBackgroundImage(ImagePtr image) {
        background_ = std::move(image);
        setNeedsDisplay();
    }
    void setBarMetrics(BarMetrics m) {
        metrics_ = m;
        setNeedsDisplay();
    }
    BarMetrics barMetrics() const { return metrics_; }
    void draw(cairo_t* cr, const Rect& rect) override;

  protected:
    explicit ThemedBar(const Rect& frame) : View(frame) {}
    // The theme's picture for bars of this kind at `metrics` (may be null).
    virtual const ImagePtr& themedBackground(BarMetrics metrics) const = 0;

  private:
    ImagePtr background_;
    BarMetrics metrics_ = BarMetrics::Default;
};

// The bar across the top of a navigation stack: a background picture, the title (the bar's own
// label, or the top screen's title view), and the items of the top screen on the left and right.
class NavigationBar : public ThemedBar {
  public:
    explicit NavigationBar(const Rect& frame);
    void setItem(const NavigationItem& item);
    const NavigationItem& item() const { return item_; }
    const std::shared_ptr<Label>& titleLabel() const { return title_; }
    void layoutSubviews() override;

  protected:
    const ImagePtr& themedBackground(BarMetrics metrics) const override;

  private:
    NavigationItem item_;
    std::shared_ptr<Label> title_;
};

// A bar of items, usually along the bottom.
class Toolbar : public ThemedBar {
  public:
    explicit Toolbar(const Rect& frame);
    void setItems(std::vector<BarButtonItem> items);
    const std::vector<BarButtonItem>& items() const { return items_; }
    void layoutSubviews() override;

  protected:
    const ImagePtr& themedBackground(BarMetrics metrics) const override;

  private:
    std::vector<BarButtonItem> items_;
};

}  // namespace nembrix
