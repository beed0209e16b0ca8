#pragma once

#include "platform/Text.h"
#include "platform/View.h"

namespace nembrix {

// One or more lines of text, measured and drawn with Pango, centred vertically in its bounds.
class Label : public View {
  public:
    Label() = default;
    explicit Label(const Rect& frame) : View(frame) {}

    const std::string& text() const { return text_; }
    void setText(const std::string& text) {
        text_ = text;
        setNeedsDisplay();
    }
    const Font& font() const { return style_.font; }
    void setFont(const Font& font) {
        style_.font = font;
        setNeedsDisplay();
    }
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& c) {
        textColor_ = c;
        setNeedsDisplay();
    }
    TextAlignment textAlignment() const { return style_.alignment; }
    void setTextAlignment(TextAlignment a) {
        style_.alignment = a;
        setNeedsDisplay();
    }
    int numberOfLines() const { return style_.numberOfLines; }
    void setNumberOfLines(int n) {
        style_.numberOfLines = n;
        setNeedsDisplay();
    }
    void setWordWrap(bool wrap) {
        style_.wordWrap = wrap;
        setNeedsDisplay();
    }
    const Color& shadowColor() const { return shadowColor_; }
    void setShadowColor(const Color& c) {
        shadowColor_ = c;
        setNeedsDisplay();
    }
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size s) {
        shadowOffset_ = s;
        setNeedsDisplay();
    }
    const TextStyle& textStyle() const { return style_; }
    // A one-line text wider than the label is drawn smaller, down to this fraction of its font
    // size, before it is cut with "..." (1: never smaller).
    double minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(double factor) {
        minimumScaleFactor_ = factor;
        setNeedsDisplay();
    }
    // The style the text is drawn with in the label's current width.
    TextStyle fittedTextStyle() const;

    Size sizeThatFits(Size limit) const override;
    void draw(cairo_t* cr, const Rect& rect) override;

  private:
    std::string text_;
    TextStyle style_;
    Color textColor_ = Color::black();
    Color shadowColor_ = Color::clear();
    Size shadowOffset_{0, -1};
    double minimumScaleFactor_ = 1;
};

}  // namespace nembrix
