#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Button.h"

namespace nembrix {

class SystemActionSheet;

class ActionSheetDelegate {
  public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetDidDismiss(SystemActionSheet& sheet, int buttonIndex) = 0;
};

// The toolkit's own plain action sheet: a title and a column of buttons over a dimmed view.
// Button indexes: the destructive button first, then the others, the cancel button last.
class SystemActionSheet : public std::enable_shared_from_this<SystemActionSheet> {
  public:
    SystemActionSheet(std::string title, std::string cancelTitle, std::string destructiveTitle,
                      std::vector<std::string> otherTitles = {});

    void setDelegate(std::shared_ptr<ActionSheetDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    void setDismissHandler(std::function<void(SystemActionSheet&, int)> h) {
        handler_ = std::move(h);
    }
    int numberOfButtons() const { return int(buttonTitles_.size()); }
    const std::string& buttonTitle(int index) const { return buttonTitles_.at(index); }
    int cancelButtonIndex() const { return cancelIndex_; }
    int destructiveButtonIndex() const { return destructiveIndex_; }
    const std::string& title() const { return title_; }

    void showInView(View& view);
    bool isVisible() const { return overlay_ != nullptr; }
    void dismissWithClickedButtonIndex(int index, bool animated);
    // The button views, for tests and for taps.
    const std::vector<std::shared_ptr<Button>>& buttons() const { return buttons_; }

  private:
    std::string title_;
    std::vector<std::string> buttonTitles_;
    int cancelIndex_ = -1, destructiveIndex_ = -1;
    std::shared_ptr<ActionSheetDelegate> delegate_;
    std::function<void(SystemActionSheet&, int)> handler_;
    ViewPtr overlay_;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::shared_ptr<SystemActionSheet> keepAlive_;
};

// A modal message with one button. Alerts never stack: one shown while another is on screen
// waits for it.
class AlertView : public std::enable_shared_from_this<AlertView> {
  public:
    AlertView(std::string title, std::string message, std::string buttonTitle,
              std::function<void()> onDismiss = {});
    void show();
    void dismiss();
    bool isVisible() const { return overlay_ != nullptr; }
    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    const std::shared_ptr<Button>& button() const { return button_; }
    // The alert on screen (at most one: show() queues an alert while another is shown, and it
    // comes up when those before it have been dismissed), and those waiting, oldest first.
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();
    static std::vector<std::shared_ptr<AlertView>> pendingAlerts();

  private:
    std::string title_, message_, buttonTitle_;
    std::function<void()> onDismiss_;
    ViewPtr overlay_;
    std::shared_ptr<Button> button_;
};

}  // namespace nembrix
