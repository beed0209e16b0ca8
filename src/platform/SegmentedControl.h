#pragma once

#include <string>
#include <vector>

#include "platform/BarItems.h"
#include "platform/Control.h"
#include "platform/Text.h"

namespace nembrix {

// A row of segments of which one is selected. A touch selects the segment under it when it
// begins; selecting another segment sends value-changed.
class SegmentedControl : public Control {
  public:
    explicit SegmentedControl(const Rect& frame = {}, std::vector<std::string> titles = {});

    void setTitles(std::vector<std::string> titles);
    size_t numberOfSegments() const { return titles_.size(); }
    const std::string& titleForSegment(size_t i) const { return titles_.at(i); }
    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int index);
    void setMomentary(bool momentary) { momentary_ = momentary; }
    // Looks: stretched backgrounds for normal and selected segments, a divider between them.
    void setBackgroundImage(ImagePtr image, unsigned state);
    void setDividerImage(ImagePtr image) {
        divider_ = std::move(image);
        setNeedsDisplay();
    }
    // Without looks of its own the control uses the theme's for its metrics.
    void setBarMetrics(BarMetrics m) {
        metrics_ = m;
        setNeedsDisplay();
    }
    int segmentAt(Point p) const;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void draw(cairo_t* cr, const Rect& rect) override;

  private:
    std::vector<std::string> titles_;
    int selected_ = -1;
    bool momentary_ = false;
    ImagePtr normal_, selectedImage_, divider_;
    BarMetrics metrics_ = BarMetrics::Default;
};

}  // namespace nembrix
