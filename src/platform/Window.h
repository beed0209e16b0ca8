#pragma once

#include <map>
#include <set>

#include "platform/Control.h"
#include "platform/View.h"

namespace nembrix {

class ViewController;

// The root of a view tree. It turns raw touches (from tests or a window backend) into touch events
// on the views under them, and lets the touch interceptors around a touched view (scroll views)
// take a touch over. Above every screen it shows the status bar, which takes the touches that
// land on it while it shows: a tap there scrolls the frontmost scroll view that scrolls to the
// top (`ScrollView::scrollsToTop`) back to its top.
class Window : public View {
  public:
    explicit Window(const Rect& frame);

    void setRootViewController(std::shared_ptr<ViewController> controller);
    const std::shared_ptr<ViewController>& rootViewController() const { return root_; }

    // Raw touches in window points. `identifier` tells simultaneous fingers apart.
    void touchDown(int identifier, Point p, int tapCount = 1);
    void touchMove(int identifier, Point p);
    void touchUp(int identifier, Point p);
    void touchCancel(int identifier);
    // A whole tap: down and up at the same place.
    void tap(Point p, int tapCount = 1);
    // Down at `from`, `steps` moves towards `to`, up at `to`.
    void drag(Point from, Point to, int steps = 4);
    size_t activeTouchCount() const { return touches_.size(); }
    // A key pressed: the frontmost control that has it as its key equivalent and could be
    // tapped now (shown, enabled, not under a view that takes touches) sends touch-up-inside, as
    // a tap would. Esc that no control takes goes to the frontmost view with an escape action or
    // screen that answers `escapePressed` (one rule for every screen: back, cancel or close).
    // True when something took the key.
    bool pressKey(KeyEquivalent key);

    // The bar drawn across the top, above the screens (the application gives its own).
    void setStatusBar(ViewPtr statusBar);
    const ViewPtr& statusBar() const { return statusBar_; }
    // The status bar is shown (not hidden, not faded out) and `p` lies on it.
    bool statusBarTakes(Point p) const;
    void layoutSubviews() override;

    // Turning the interface between orientations (the application drives it). Before the turn's
    // animation: the window takes the shape of the new orientation while its content keeps its
    // size and is turned back to where it was shown. Inside the animation: the content turns
    // into place and resizes by its autoresizing masks.
    void prepareTurn(int fromOrientation, int toOrientation);
    void finishTurn();

  private:
    bool pressEscape();
    // Per touch: the interceptors that watch it (innermost first) and the one that took it.
    struct Route {
        std::vector<std::weak_ptr<View>> watchers;
        std::weak_ptr<View> takenBy;
    };
    Event eventFor(const TouchPtr& touch) const;
    // Lets the watchers of a moved touch take it; true when one did.
    bool offerToInterceptors(const TouchPtr& touch, const Event& event);
    void takeOver(View& interceptor, const Event& event);
    // Delivers the end of a touch to whoever has it now.
    void finish(const TouchPtr& touch, const Event& event, bool cancelled);
    // Tells every watcher but `except` that the touch is over for it.
    void endWatching(const TouchPtr& touch, const Event& event, bool cancelled,
                     const View* except = nullptr);
    // A tap on the status bar: the frontmost shown scroll view that scrolls to the top does.
    void scrollToTop();
    // Moves a tracked touch to `p` in `phase`; null when the touch is not tracked.
    TouchPtr advanceTouch(int identifier, Point p, TouchPhase phase);

    std::shared_ptr<ViewController> root_;
    ViewPtr statusBar_;
    // Fingers that went down on the status bar.
    std::set<int> statusBarTouches_;
    std::map<int, TouchPtr> touches_;
    std::map<int, Route> routes_;
    struct TurningView {
        std::weak_ptr<View> view;
        Point center;
        AffineTransform transform;
    };
    std::vector<TurningView> turning_;
    Size sizeBeforeTurn_;
};

}  // namespace nembrix
