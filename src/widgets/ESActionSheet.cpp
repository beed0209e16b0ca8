/*
 * Builds a panel of buttons from the title and entries, slides it in over a dimmed backdrop and
 * takes both away again. Title and entries are read while the views are built, so they have to be
 * set before showInView(). A press travels from the button's tag through buttonPressed() to the
 * entry's action. From showing until the closing animation ends, instance_ holds the sheet itself,
 * so the object must be owned by a shared_ptr.
 */
#include "widgets/ESActionSheet.h"

#include <cmath>

namespace nembrix {

namespace {
ImagePtr stretched(const std::string& name, const EdgeInsets& caps) {
    auto image = Image::named(name);
    return image ? image->resizableImage(caps) : nullptr;
}
}  // namespace

void ESActionSheet::addEntryWithTitle(const std::string& title, ImagePtr icon, bool destructive,
                                      ESActionSheetAction action) {
    entries_.push_back({title, std::move(icon), std::move(action), destructive});
}

void ESActionSheet::showInView(View& view) {
    showInView(view, 0);
}

void ESActionSheet::showInView(View& view, int quarterTurns) {
    // A sheet already shown keeps its views; a second turned container would stay behind it
    // after closing, invisible and taking every tap.
    if (instance_)
        return;
    // Brings negative and large turns into 0 to 3: -1 gives -1 + 4 = 3, and 5 gives 1.
    int q = ((quarterTurns % 4) + 4) % 4;
    if (q == 0)
        return showInView(view, view.bounds().size);
    Size s = view.bounds().size;
    // An odd number of quarter turns swaps the sides, so a 320 by 480 view is laid out as 480 by
    // 320 and is covered again once the container is rotated.
    if (q % 2 == 1)
        std::swap(s.width, s.height);
    rotationView_ = View::create<View>(Rect{0, 0, s.width, s.height});
    rotationView_->setCenter(view.bounds().center());
    rotationView_->setTransform(AffineTransform::rotation(q * M_PI / 2));
    view.addSubview(rotationView_);
    showInView(*rotationView_, s);
}

void ESActionSheet::showInView(View& view, Size parent) {
    if (instance_)
        return;
    double w = parent.width, h = parent.height;
    // The height of 100 is provisional, but the width is already final: the later setFrame() then
    // changes just the height, and the flexible-width children keep their widths.
    sheetView_ = View::create<ImageView>(Rect{0, 0, w - 20, 100});

    double y = 20;
    if (!title_.empty()) {
        titleLabel_ = View::create<Label>(Rect{15, 15, w - 50, 0});
        titleLabel_->setText(title_);
        titleLabel_->setTextAlignment(TextAlignment::Center);
        titleLabel_->setNumberOfLines(0);
        titleLabel_->setWordWrap(true);
        titleLabel_->setTextColor(Color::white());
        titleLabel_->setFont(Font::systemFont(15));
        titleLabel_->setShadowColor(Color::black().withAlpha(0.3));
        titleLabel_->setShadowOffset({0, -1});
        titleLabel_->setAutoresizingMask(FlexibleWidth);
        Size fitted = titleLabel_->sizeThatFits({w - 50, 1000});
        titleLabel_->setFrame({15, 15, w - 50, fitted.height});
        sheetView_->addSubview(titleLabel_);
        y = titleLabel_->frame().maxY() + 10;
    }
    const EdgeInsets caps{0, 20, 0, 20};
    for (size_t i = 0; i < entries_.size(); ++i) {
        const auto& entry = entries_[i];
        auto button = View::create<Button>(Rect{15, y, w - 50, 41});
        button->setImage(entry.icon);
        button->setTitle(entry.title);
        std::string look = entry.destructive ? "bottomBarBtnRed" : "bottomBarBtn";
        button->setBackgroundImage(stretched(look, caps), ControlStateNormal);
        button->setBackgroundImage(stretched(look + "Touch", caps), ControlStateHighlighted);
        button->setTitleColor(Color::white());
        button->titleLabel()->setFont(Font::boldSystemFont(15));
        button->setAutoresizingMask(FlexibleWidth);
        button->setTag(int(i));
        // A strong capture would close a ring of sheet, sheetView_, button and handler, and the
        // sheet would never be freed.
        std::weak_ptr<ESActionSheet> weak = weak_from_this();
        button->addTarget(this, ControlEventTouchUpInside, [weak](Control& sender, unsigned) {
            if (auto self = weak.lock())
                self->buttonPressed(sender);
        });
        sheetView_->addSubview(button);
        y = button->frame().maxY() + 10;
    }
    // Trades the last gap of 10 for a bottom margin of 25. Two buttons without a title take y from
    // 20 to 71 to 122, so the height is 137.
    double height = y - 10 + 25;
    sheetView_->setFrame({0, 0, w - 20, height});
    sheetView_->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
    sheetView_->setUserInteractionEnabled(true);
    sheetView_->setImage(stretched("dialogBack", {20, 20, 20, 20}));

    overlayView_ = View::create<View>(Rect{0, 0, w, h});
    overlayView_->setBackgroundColor(Color::black().withAlpha(0.3));
    overlayView_->setAlpha(0);
    overlayView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    overlayView_->setUserInteractionEnabled(true);
    std::weak_ptr<ESActionSheet> weak = weak_from_this();
    overlayView_->setEscapeAction([weak] {
        if (auto self = weak.lock())
            self->escape();
        return true;
    });

    view.addSubview(overlayView_);
    view.addSubview(sheetView_);
    // Starts with the panel's top edge at the bottom edge of the parent, just out of sight.
    sheetView_->setCenter({w / 2, h + height / 2});
    instance_ = shared_from_this();
    closing_ = false;

    animate(0.5, [&] { overlayView_->setAlpha(1); });
    // Comes to rest 2 points above the bottom edge. Both blocks use locals by reference, so they
    // have to run before this method returns.
    animate(0.3, [&] { sheetView_->setCenter({w / 2, h - 2 - height / 2}); });
}

void ESActionSheet::escape() {
    auto keep = shared_from_this();
    // "Cancel" where the sheet has one; otherwise the sheet closes and nothing is chosen.
    for (const auto& entry : entries_)
        if (entry.title == "Cancel" && entry.action)
            return entry.action(*this);
    close();
}

void ESActionSheet::buttonPressed(Control& sender) {
    size_t index = size_t(sender.tag());
    if (index >= entries_.size())
        return;
    // The action may drop the last outside reference to the sheet; this one keeps it alive until
    // the call returns.
    auto keep = shared_from_this();
    if (entries_[index].action)
        entries_[index].action(*this);
}

// Does nothing when the sheet is not shown or is already on its way out, so a double tap starts
// one animation and closeAction_ runs once.
void ESActionSheet::close() {
    if (!instance_ || closing_)
        return;
    closing_ = true;
    View* parent = sheetView_->superview();
    double h = parent ? parent->bounds().height() : sheetView_->frame().maxY();
    Rect f = sheetView_->frame();
    animate(
        0.3,
        [&] {
            sheetView_->setCenter({f.midX(), h + f.height() / 2});
            overlayView_->setAlpha(0);
        },
        [self = shared_from_this()](bool) {
            self->sheetView_->removeFromSuperview();
            self->overlayView_->removeFromSuperview();
            if (self->rotationView_)
                self->rotationView_->removeFromSuperview();
            self->rotationView_.reset();
            // Runs while instance_ is still set, so isShown() is true inside the action and a
            // showInView() from there returns at once.
            if (self->closeAction_)
                self->closeAction_(*self);
            self->instance_.reset();
            self->closing_ = false;
        });
}

}  // namespace nembrix
