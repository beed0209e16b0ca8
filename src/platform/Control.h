#pragma once

#include <functional>
#include <vector>

#include "platform/View.h"

namespace nembrix {

enum ControlEvent : unsigned {
    ControlEventTouchDown = 1 << 0,
    ControlEventTouchDownRepeat = 1 << 1,
    ControlEventTouchDragInside = 1 << 2,
    ControlEventTouchDragOutside = 1 << 3,
    ControlEventTouchDragEnter = 1 << 4,
    ControlEventTouchDragExit = 1 << 5,
    ControlEventTouchUpInside = 1 << 6,
    ControlEventTouchUpOutside = 1 << 7,
    ControlEventTouchCancel = 1 << 8,
    ControlEventValueChanged = 1 << 12,
};

enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1 << 0,
    ControlStateDisabled = 1 << 1,
    ControlStateSelected = 1 << 2,
};

class Control;

// A key that presses a control as a tap would: a character key ('z') or one of these, with
// modifiers. Key codes are those of the characters, so any keyboard backend can give them.
inline constexpr int kKeyEscape = 27;
enum KeyModifier : unsigned { KeyModifierNone = 0, KeyModifierControl = 1 << 0 };
struct KeyEquivalent {
    int key = 0;  // 0: none
    unsigned modifiers = KeyModifierNone;
    bool operator==(const KeyEquivalent&) const = default;
};

using ControlAction = std::function<void(Control& sender, unsigned event)>;

// A view that tracks one touch and reports what happens to it as control events to callables.
class Control : public View {
  public:
    using View::View;

    // `owner` groups the actions so removeTarget(owner) drops them together.
    void addTarget(const void* owner, unsigned events, ControlAction action);
    void removeTarget(const void* owner);
    void sendActionsForControlEvents(unsigned events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    unsigned state() const;
    bool isTracking() const { return tracking_; }
    // The key that presses this control while it can be seen and touched (Window::pressKey).
    const KeyEquivalent& keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(KeyEquivalent key) { keyEquivalent_ = key; }
    bool isTouchInside() const { return touchInside_; }

    // Tracking hooks; returning false from begin/continue stops tracking the touch.
    virtual bool beginTracking(const Touch& touch, const Event& event);
    virtual bool continueTracking(const Touch& touch, const Event& event);
    virtual void endTracking(const Touch* touch, const Event& event);
    virtual void cancelTracking(const Event& event);

    View* hitTest(Point p, const Event* event) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

  protected:
    // A finger counts as inside up to this far beyond the bounds, as fingers are imprecise.
    static constexpr double kTouchSlop = 70;
    bool isInsideWithSlop(Point p) const;

  private:
    struct Target {
        const void* owner;
        unsigned events;
        ControlAction action;
    };
    std::vector<Target> targets_;
    bool enabled_ = true, selected_ = false, highlighted_ = false;
    bool tracking_ = false, touchInside_ = false;
    KeyEquivalent keyEquivalent_;
};

}  // namespace nembrix
