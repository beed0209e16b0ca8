#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Label.h"

namespace nembrix {

class ESActionSheet;
using ESActionSheetAction = std::function<void(ESActionSheet&)>;

struct ESActionSheetEntry {
    std::string title;
    ImagePtr icon;
    ESActionSheetAction action;
    bool destructive = false;
};

// A themed confirmation sheet: a dimmed backdrop and a panel sliding up from the bottom with a
// title and a column of buttons. Entries do not close the sheet; their actions call close().
// While shown the sheet keeps itself alive.
class ESActionSheet : public std::enable_shared_from_this<ESActionSheet> {
  public:
    static std::shared_ptr<ESActionSheet> create() { return std::make_shared<ESActionSheet>(); }

    void setTitle(const std::string& title) { title_ = title; }
    const std::string& title() const { return title_; }
    void addEntryWithTitle(const std::string& title, ImagePtr icon, bool destructive,
                           ESActionSheetAction action);
    void setCloseAction(ESActionSheetAction action) { closeAction_ = std::move(action); }
    const std::vector<ESActionSheetEntry>& entries() const { return entries_; }

    void showInView(View& view);
    // Shown turned by `quarterTurns` × 90°, laid out for the turned size.
    void showInView(View& view, int quarterTurns);
    void showInView(View& view, Size parentViewSize);
    void close();
    void buttonPressed(Control& sender);
    // Esc: the "Cancel" entry's action when there is one, else the sheet closes choosing nothing.
    void escape();

    const std::shared_ptr<ImageView>& sheetView() const { return sheetView_; }
    const ViewPtr& overlayView() const { return overlayView_; }
    const ViewPtr& rotationView() const { return rotationView_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    bool isShown() const { return instance_ != nullptr; }

  private:
    std::string title_;
    ESActionSheetAction closeAction_;
    std::vector<ESActionSheetEntry> entries_;
    std::shared_ptr<ImageView> sheetView_;
    ViewPtr overlayView_;
    ViewPtr rotationView_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ESActionSheet> instance_;
    bool closing_ = false;
};

}  // namespace nembrix
