/*
 * Keeps a title, title colour, picture and background for each control state in maps and shows
 * those that fit the state of the moment. The setters only store a value and mark the button for
 * layout and drawing. layoutSubviews resolves the state through lookup, fills the label and image
 * view and centres them side by side; draw repeats that layout before it paints the background.
 */
#include "platform/Button.h"

namespace nembrix {

Button::Button() : Button(Rect{}) {}

Button::Button(const Rect& frame) : Control(frame) {
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setTextColor(Color::white());
    titleLabel_->setFont(Font::boldSystemFont(15));
    titleLabel_->setUserInteractionEnabled(false);
    imageView_ = std::make_shared<ImageView>();
    imageView_->setUserInteractionEnabled(false);
    imageView_->setContentMode(ContentMode::Center);
}

// The state's own value, else the value of a lesser state: selected+highlighted falls back to
// selected, every other state to normal.
template <class T>
T Button::lookup(const std::map<unsigned, T>& table, unsigned state, T fallback) {
    // Disabled+highlighted (3) tries 3, then 2, then 0, while disabled+selected (6) goes straight
    // from 6 to 0. A stored null picture or empty title counts as found and ends the search.
    for (unsigned s : {state, state & ~unsigned(ControlStateHighlighted), 0u}) {
        auto it = table.find(s);
        if (it != table.end())
            return it->second;
    }
    return fallback;
}

void Button::setTitle(const std::string& title, unsigned state) {
    titles_[state] = title;
    refresh();
}
std::string Button::titleForState(unsigned state) const {
    return lookup(titles_, state, std::string());
}
void Button::setTitleColor(const Color& color, unsigned state) {
    titleColors_[state] = color;
    refresh();
}
Color Button::titleColorForState(unsigned state) const {
    return lookup(titleColors_, state, Color::white());
}
void Button::setImage(ImagePtr image, unsigned state) {
    images_[state] = std::move(image);
    refresh();
}
ImagePtr Button::imageForState(unsigned state) const {
    return lookup(images_, state, ImagePtr());
}
void Button::setBackgroundImage(ImagePtr image, unsigned state) {
    backgrounds_[state] = std::move(image);
    refresh();
}
ImagePtr Button::backgroundImageForState(unsigned state) const {
    return lookup(backgrounds_, state, ImagePtr());
}

void Button::refresh() {
    setNeedsLayout();
    setNeedsDisplay();
}

void Button::layoutSubviews() {
    unsigned s = state();
    titleLabel_->setText(titleForState(s));
    titleLabel_->setTextColor(titleColorForState(s));
    imageView_->setImage(imageForState(s));
    Rect content = bounds().insetBy(contentInsets_);
    Size imageSize = imageView_->image() ? imageView_->image()->size() : Size{};
    // The picture takes its full width first and the title gets what is left of the content.
    Size titleSize =
        titleLabel_->text().empty()
            ? Size{}
            : titleLabel_->sizeThatFits({content.width() - imageSize.width, content.height()});
    double total = imageSize.width + titleSize.width;
    // Centres the pair as one block: in content from 0 to 100, a picture 20 wide and a title 40
    // wide start at 50 - 30 = 20 and 40.
    double x = content.midX() - total / 2;
    Rect imageRect{x, content.midY() - imageSize.height / 2, imageSize.width, imageSize.height};
    Rect titleRect{x + imageSize.width, content.midY() - titleSize.height / 2, titleSize.width,
                   titleSize.height};
    // Insets apply after both places are fixed, so those of one leave the other where it is.
    imageView_->setFrame(imageRect.insetBy(imageInsets_));
    titleLabel_->setFrame(titleRect.insetBy(titleInsets_));
    // The two views join the button at its first layout; later layouts find them in place.
    if (imageView_->superview() != this)
        addSubview(imageView_);
    if (titleLabel_->superview() != this)
        addSubview(titleLabel_);
}

Size Button::sizeThatFits(Size limit) const {
    // The label has no text until a layout fills it, so the title is then measured from the table
    // in the label's style.
    Size t = titleLabel_->text().empty()
                 ? measureText(titleForState(state()), titleLabel_->textStyle(), limit)
                 : titleLabel_->sizeThatFits(limit);
    ImagePtr image = imageForState(state());
    Size i = image ? image->size() : Size{};
    return {t.width + i.width + contentInsets_.left + contentInsets_.right,
            std::max(t.height, i.height) + contentInsets_.top + contentInsets_.bottom};
}

void Button::draw(cairo_t* cr, const Rect&) {
    // Titles and pictures follow the state as it is when drawn.
    layoutSubviews();
    if (auto background = currentBackgroundImage())
        background->drawInRect(cr, bounds());
}

}  // namespace nembrix
