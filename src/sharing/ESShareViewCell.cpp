/*
 * Builds and lays out one row of the share list, and turns a tap on its button into a call to the
 * row's delegate. cellFromNib creates the views with provisional frames, and layoutSubviews sets
 * the real ones from the row's bounds. The list's owner fills in itemId, sharerName and delegate;
 * on reuse the cell only posts a notification and leaves clearing them to whoever observes it.
 */
#include "sharing/ESShareViewCell.h"

#include "common/Log.h"
#include "platform/NotificationCenter.h"

namespace nembrix {

namespace {
constexpr double kIconSize = 36;
constexpr double kButtonWidth = 64;
constexpr double kMargin = 8;
constexpr double kButtonHeight = 32;
}  // namespace

ESShareViewCell::ESShareViewCell(const Rect& frame) : ReusableCell(kReuseIdentifier) {
    setFrame(frame);
}

std::shared_ptr<ESShareViewCell> ESShareViewCell::cellFromNib(double width, double height) {
    auto cell = View::create<ESShareViewCell>(Rect{0, 0, width, height});
    cell->setBackgroundColor(Color::clear());
    cell->setOpaque(false);
    cell->setBackgroundPattern(Image::named("shareCellBackground"));

    cell->imageView_ = View::create<ImageView>(Rect{kMargin, 0, kIconSize, kIconSize});
    cell->label_ = View::create<Label>(Rect{0, 0, 10, 10});
    cell->label_->setFont(Font::boldSystemFont(14));
    cell->label_->setTextColor(Color::white());
    cell->label_->setShadowColor(Color::black());
    cell->label_->setShadowOffset({0, 1});
    cell->button_ = View::create<Button>(Rect{0, 0, kButtonWidth, kButtonHeight});
    const EdgeInsets caps{0, 20, 0, 20};
    if (auto normal = Image::named("shareBtn")) {
        cell->button_->setBackgroundImage(normal->resizableImage(caps), ControlStateNormal);
    }
    if (auto pressed = Image::named("shareBtnTouch")) {
        cell->button_->setBackgroundImage(pressed->resizableImage(caps), ControlStateHighlighted);
    }
    cell->button_->setTitleColor(Color::white());
    cell->button_->titleLabel()->setFont(Font::boldSystemFont(15));
    // A raw pointer: a shared one kept by the cell's own button would hold the cell alive in a
    // cycle.
    ESShareViewCell* self = cell.get();
    cell->button_->addTarget(self, ControlEventTouchUpInside, [self](Control&, unsigned) {
        // An unbound cell has itemId -1 and no delegate, and a tap on it does nothing.
        if (self->delegate && self->itemId >= 0) {
            self->delegate->onButtonDown(self->itemId, self->sharerName);
        }
    });
    cell->addSubview(cell->imageView_);
    cell->addSubview(cell->label_);
    cell->addSubview(cell->button_);
    cell->setNeedsLayout();
    return cell;
}

void ESShareViewCell::layoutSubviews() {
    const Rect b = bounds();
    imageView_->setFrame({kMargin, (b.height() - kIconSize) / 2, kIconSize, kIconSize});
    button_->setFrame({b.width() - kButtonWidth - kMargin, (b.height() - kButtonHeight) / 2,
                       kButtonWidth, kButtonHeight});
    // In a row 320 wide the label starts at 52 and is 188 wide, ending at 240, one margin before
    // the button at 248.
    const double labelX = 2 * kMargin + kIconSize;
    label_->setFrame({labelX, 0, b.width() - labelX - kButtonWidth - 2 * kMargin, b.height()});
}

void ESShareViewCell::prepareForReuse() {
    NotificationCenter::defaultCenter().post(kShareViewCellPrepareForReuseNotification, this);
}

}  // namespace nembrix
