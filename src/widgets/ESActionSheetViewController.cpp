/*
 * Raises the sheet once the view has appeared and, when the sheet is dismissed, informs the
 * delegate first and then dismisses the controller without animation.
 */
#include "widgets/ESActionSheetViewController.h"

#include "platform/Application.h"
#include "platform/Screen.h"

namespace nembrix {

void ESActionSheetViewController::loadView() {
    auto v = View::create<View>(Screen::main().bounds());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    setView(v);
}

void ESActionSheetViewController::viewWillAppear(bool) {
    Application::shared().setStatusBarHidden(true, false);
}

void ESActionSheetViewController::viewDidAppear(bool) {
    sheet_ = std::make_shared<SystemActionSheet>("Stop current operation?", "Cancel", "Stop");
    // The controller owns the sheet and the sheet owns this handler, so a strong pointer here
    // would keep both alive for good.
    std::weak_ptr<ViewController> weak = weak_from_this();
    sheet_->setDismissHandler([weak](SystemActionSheet& sheet, int index) {
        if (auto self = std::static_pointer_cast<ESActionSheetViewController>(weak.lock()))
            self->actionSheetDidDismiss(sheet, index);
    });
    sheet_->showInView(*view());
}

void ESActionSheetViewController::actionSheetDidDismiss(SystemActionSheet& sheet, int index) {
    if (delegate)
        delegate->actionSheetDidDismiss(sheet, index);
    dismissViewController(false);
}

}  // namespace nembrix
