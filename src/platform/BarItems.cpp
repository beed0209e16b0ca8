/*
 * Places a row of bar items in two passes over one list: the first adds up the widths and counts
 * the flexible spaces, the second walks left to right and sets frames.
 */
#include "platform/BarItems.h"

namespace nembrix {

void layoutBarItems(const std::vector<BarButtonItem>& items, const Rect& bounds, double margin) {
    double used = 0;
    int flexible = 0;
    for (auto& item : items) {
        if (item.kind == BarButtonItem::Kind::FlexibleSpace)
            ++flexible;
        else if (item.kind == BarButtonItem::Kind::FixedSpace)
            used += item.width;
        else if (item.customView)
            used += item.customView->frame().width();
    }
    double room = bounds.width() - 2 * margin - used;
    // With bounds 320 wide, margin 5, views of 50 and 60 and two flexible spaces, room is 200 and
    // each space gets 100. Too many items make room negative; the spaces then take 0.
    double flex = flexible > 0 ? std::max(0.0, room) / flexible : 0;
    double x = bounds.x() + margin;
    for (auto& item : items) {
        switch (item.kind) {
            case BarButtonItem::Kind::FlexibleSpace:
                x += flex;
                break;
            case BarButtonItem::Kind::FixedSpace:
                x += item.width;
                break;
            case BarButtonItem::Kind::CustomView: {
                if (!item.customView)
                    break;
                Rect f = item.customView->frame();
                item.customView->setFrame(
                    {x, bounds.midY() - f.height() / 2, f.width(), f.height()});
                x += f.width();
                break;
            }
        }
    }
}

}  // namespace nembrix
