#pragma once

#include <map>

#include "platform/Control.h"
#include "platform/ImageView.h"
#include "platform/Label.h"

namespace nembrix {

// A push button with a title, a picture and a background picture per state. Background pictures
// stretch over the whole button (by their cap insets when they have them).
class Button : public Control {
  public:
    Button();
    explicit Button(const Rect& frame);

    // The name of the button's kind, for looks registered per kind (themes).
    virtual std::string className() const { return "Button"; }

    void setTitle(const std::string& title, unsigned state = ControlStateNormal);
    std::string titleForState(unsigned state) const;
    void setTitleColor(const Color& color, unsigned state = ControlStateNormal);
    Color titleColorForState(unsigned state) const;
    void setImage(ImagePtr image, unsigned state = ControlStateNormal);
    ImagePtr imageForState(unsigned state) const;
    void setBackgroundImage(ImagePtr image, unsigned state = ControlStateNormal);
    ImagePtr backgroundImageForState(unsigned state) const;

    std::string currentTitle() const { return titleForState(state()); }
    ImagePtr currentImage() const { return imageForState(state()); }
    ImagePtr currentBackgroundImage() const { return backgroundImageForState(state()); }

    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    void setTitleEdgeInsets(const EdgeInsets& e) {
        titleInsets_ = e;
        setNeedsLayout();
    }
    void setImageEdgeInsets(const EdgeInsets& e) {
        imageInsets_ = e;
        setNeedsLayout();
    }
    void setContentEdgeInsets(const EdgeInsets& e) {
        contentInsets_ = e;
        setNeedsLayout();
    }

    void layoutSubviews() override;
    Size sizeThatFits(Size limit) const override;
    void draw(cairo_t* cr, const Rect& rect) override;

  private:
    template <class T>
    static T lookup(const std::map<unsigned, T>& table, unsigned state, T fallback);
    void refresh();

    std::map<unsigned, std::string> titles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, ImagePtr> images_;
    std::map<unsigned, ImagePtr> backgrounds_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    EdgeInsets titleInsets_, imageInsets_, contentInsets_;
};

}  // namespace nembrix
