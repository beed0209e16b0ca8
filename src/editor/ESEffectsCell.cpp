/*
 * Stacks a picture, a dark band and a name label into one cell of the effects strip, and shows its
 * state by border and transparency. Selection changes the layer's border, touching dims only the
 * picture, and prepareForReuse() clears both before the cell serves another effect. The label's
 * text is left for the next user to set.
 */
#include "editor/ESEffectsCell.h"

#include "platform/Animation.h"
#include "platform/Screen.h"

namespace nembrix {

namespace {
constexpr double kLabelBandHeight = 18;
}

ESEffectsCell::ESEffectsCell() : ReusableCell(kReuseIdentifier) {
    imageView_ = View::create<ImageView>();
    imageView_->setContentMode(ContentMode::AspectFill);
    imageView_->setClipsToBounds(false);
    labelOverlay_ = View::create();
    labelOverlay_->setBackgroundColor(Color::black().withAlpha(0.55));
    label_ = View::create<Label>();
    label_->setFont(Font::boldSystemFont(11));
    label_->setTextColor(Color::white());
    label_->setTextAlignment(TextAlignment::Center);
    // The longer names get a little smaller rather than cut short.
    label_->setMinimumScaleFactor(0.75);
    labelOverlay_->addSubview(label_);
    addSubview(imageView_);
    addSubview(labelOverlay_);
    // The cell's own layer clips the preview to the square and carries the shadow.
    setClipsToBounds(true);
    layer().shadowColor = Color::white(0.5);
    layer().shadowOpacity = 0.9;
    layer().shadowRadius = 8;
    layer().shadowOffset = {0, 0};
    layer().shouldRasterize = true;
    layer().rasterizationScale = Screen::main().scale;
    // The colour is set once; setFilterSelected() shows or hides the frame through its width
    // alone.
    layer().borderColor = Color{1, 0, 0, 1};
}

void ESEffectsCell::setFilterSelected(bool selected) {
    filterSelected_ = selected;
    layer().borderWidth = selected ? 2 : 0;
}

void ESEffectsCell::layoutSubviews() {
    const Rect b = bounds();
    imageView_->setFrame(b);
    labelOverlay_->setFrame({0, b.height() - kLabelBandHeight, b.width(), kLabelBandHeight});
    // Placed in the band's coordinates, with 2 points free on either side.
    label_->setFrame({2, 0, b.width() - 4, kLabelBandHeight});
}

void ESEffectsCell::setHighlighted(bool on) {
    ReusableCell::setHighlighted(on);
    animate(0.3, [&] { imageView_->setAlpha(on ? 0.5 : 1); });
}

void ESEffectsCell::prepareForReuse() {
    imageView_->setImage(nullptr);
    // A preview may still be fading in, so its animation is removed before the picture is made
    // opaque again.
    imageView_->removeAllAnimations();
    imageView_->setAlpha(1);
    setFilterSelected(false);
}

}  // namespace nembrix
