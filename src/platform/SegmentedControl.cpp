/*
 * Draws a row of equally wide segments and turns a touch into a selection. Touch handling and
 * drawing share the selected index, which the setters keep at -1 or within the titles. Images set
 * on the control win over the theme's for its metrics, and plain cairo shapes stand in when
 * neither gives a background.
 */
#include "platform/SegmentedControl.h"

#include "platform/Appearance.h"
#include "platform/BitmapContext.h"

namespace nembrix {

SegmentedControl::SegmentedControl(const Rect& frame, std::vector<std::string> titles)
    : Control(frame), titles_(std::move(titles)) {}

void SegmentedControl::setTitles(std::vector<std::string> titles) {
    titles_ = std::move(titles);
    if (selected_ >= int(titles_.size()))
        selected_ = -1;
    setNeedsDisplay();
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    // Any index out of range clears the selection; value-changed is sent only for touches.
    selected_ = index >= 0 && index < int(titles_.size()) ? index : -1;
    setNeedsDisplay();
}

void SegmentedControl::setBackgroundImage(ImagePtr image, unsigned state) {
    (state & ControlStateSelected ? selectedImage_ : normal_) = std::move(image);
    setNeedsDisplay();
}

int SegmentedControl::segmentAt(Point p) const {
    if (titles_.empty() || !bounds().contains(p))
        return -1;
    double w = bounds().width() / titles_.size();
    // With a width of 300 and three titles, x = 250 gives 2; the clamp keeps a point on the far
    // edge in the last segment.
    return std::clamp(int((p.x - bounds().x()) / w), 0, int(titles_.size()) - 1);
}

void SegmentedControl::touchesBegan(const TouchSet& touches, const Event& event) {
    int segment = segmentAt(touches.front()->locationIn(this));
    Control::touchesBegan(touches, event);
    // The index changes before the action is sent, so handlers read the new one.
    if (segment >= 0 && segment != selected_) {
        selected_ = segment;
        sendActionsForControlEvents(ControlEventValueChanged);
    }
}

void SegmentedControl::touchesEnded(const TouchSet& touches, const Event& event) {
    Control::touchesEnded(touches, event);
    // Cleared after the base class call, during which the index is still set.
    if (momentary_)
        selected_ = -1;
    setNeedsDisplay();
}

void SegmentedControl::draw(cairo_t* cr, const Rect&) {
    if (titles_.empty())
        return;
    Rect b = bounds();
    double w = b.width() / titles_.size();
    TextStyle style{Font::boldSystemFont(13), TextAlignment::Center, 1, true};
    const BarLooks& theme = Appearance::shared().barLooks();
    int m = Appearance::metricsIndex(metrics_);
    ImagePtr normal = normal_ ? normal_ : theme.segmentedBackground[m];
    ImagePtr selected = selectedImage_ ? selectedImage_
                        : theme.segmentedSelectedBackground[m]
                            ? theme.segmentedSelectedBackground[m]
                            : normal;
    ImagePtr divider = divider_ ? divider_ : theme.segmentedDivider[m];
    for (size_t i = 0; i < titles_.size(); ++i) {
        Rect r{b.x() + i * w, b.y(), w, b.height()};
        ImagePtr bg = int(i) == selected_ ? selected : normal;
        if (bg) {
            bg->drawInRect(cr, r);
        } else {
            // The half-unit inset keeps the one-unit outline wholly inside the segment.
            cairo_rectangle(cr, r.x() + 0.5, r.y() + 0.5, r.width() - 1, r.height() - 1);
            setSourceColor(cr, int(i) == selected_ ? Color{0.25, 0.45, 0.8, 1} : Color::white(0.3));
            cairo_fill_preserve(cr);
            setSourceColor(cr, Color::white(0.8));
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        }
        // Centred on the boundary and drawn after both neighbouring backgrounds, so neither covers
        // it: 10 wide at x = 100 spans 95 to 105.
        if (i > 0 && divider) {
            Size d = divider->size();
            divider->drawInRect(cr, {r.x() - d.width / 2, b.y(), d.width, b.height()});
        }
        drawText(cr, titles_[i], style, Color::white(), r);
    }
}

}  // namespace nembrix
