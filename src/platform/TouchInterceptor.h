#pragma once

namespace nembrix {

struct Touch;
struct Event;

// A view that may take touches away from the views inside it (a scroll view starting a drag or a
// pinch). The window shows it every touch that starts on it or inside it, innermost interceptor
// first, while the touched view still gets its own events. Once an interceptor takes a touch, the
// touched view hears touchesCancelled and the rest of that touch (and of every other touch the
// interceptor watches) goes to the interceptor alone.
class TouchInterceptor {
  public:
    virtual ~TouchInterceptor() = default;

    virtual void interceptorTouchBegan(const Touch& touch, const Event& event) = 0;
    // A watched touch moved and nobody has taken it yet. `evenAtEdge` false: take it only when
    // the content can move that way, so an outer interceptor gets a drag the inner one cannot
    // follow; the window asks again with true when no interceptor took it.
    virtual bool interceptorShouldTakeOver(const Touch& touch, const Event& event,
                                           bool evenAtEdge) = 0;
    // A touch this interceptor took moved.
    virtual void interceptorTouchMoved(const Touch& touch, const Event& event) = 0;
    // A watched touch ended or was cancelled (also when another interceptor took it).
    virtual void interceptorTouchEnded(const Touch& touch, const Event& event, bool cancelled) = 0;
};

}  // namespace nembrix
