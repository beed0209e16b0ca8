/*
 * Draws a rounded bubble with an arrow on one edge and fades it in and out on request, on a touch
 * or after a time-out. The delayed hide is registered with the main run loop under this view's
 * address, and a new one is scheduled after the old one is cancelled. A fade-out remembers
 * showGeneration_ from its start and hides the view at its end just when no newer show has raised
 * the number. Callbacks hold weak pointers, so the view must be owned by a shared_ptr for them to
 * take effect.
 */
#include "widgets/ESBubbleView.h"

#include "platform/BitmapContext.h"
#include "platform/RunLoop.h"

namespace nembrix {

namespace {
// Lets a bubble take touches while it is still fading.
AnimationOptions interactive() {
    AnimationOptions o;
    o.allowUserInteraction = true;
    return o;
}
}  // namespace

ESBubbleView::ESBubbleView(const Rect& frame) : View(frame) {
    setOpaque(false);
    setBackgroundColor(Color::clear());
    setUserInteractionEnabled(false);
}

// Pending calls are keyed by this address, which a later object could reuse.
ESBubbleView::~ESBubbleView() {
    RunLoop::main().cancelDelayedCalls(this);
}

void ESBubbleView::setCalloutOrientation(int32_t o) {
    calloutOrientation_ = o;
    setNeedsDisplay();
}

void ESBubbleView::setCalloutPosition(float p) {
    calloutPosition_ = p;
    setNeedsDisplay();
}

void ESBubbleView::setTouchToHide(bool on) {
    touchToHide_ = on;
    setUserInteractionEnabled(on);
    setExclusiveTouch(on);
}

void ESBubbleView::setGradientColor(const Color& c) {
    gradientColor_ = c;
    setNeedsDisplay();
}

void ESBubbleView::cancelSelfHiding() {
    RunLoop::main().cancelDelayedCalls(this);
}

// Does not replace an earlier call by itself; callers run cancelSelfHiding() first, or two hides
// would be pending.
void ESBubbleView::scheduleSelfHiding(double seconds) {
    std::weak_ptr<View> weak = weak_from_this();
    RunLoop::main().performAfterDelay(
        seconds,
        [weak] {
            if (auto self = weak.lock())
                static_cast<ESBubbleView&>(*self).doHide();
        },
        this);
}

// Zero or less turns self-hiding off. A visible bubble starts a fresh countdown now, while a
// hidden one just keeps the value for its next show.
void ESBubbleView::setAutoHideTimeout(double seconds) {
    autoHideTimeout_ = seconds;
    if (!isHidden()) {
        cancelSelfHiding();
        if (seconds > 0)
            scheduleSelfHiding(seconds);
    }
}

// A bubble still fading out is not hidden yet, so it takes the second branch and returns to full
// alpha without a fade. Raising the generation first stops that fade-out from hiding it.
void ESBubbleView::showBubbleAnimated(bool animated) {
    ++showGeneration_;
    if (animated && isHidden()) {
        setHidden(false);
        setAlpha(0);
        animate(
            0.3, [this] { setAlpha(1); }, {}, interactive());
    } else {
        setHidden(false);
        setAlpha(1);
    }
    cancelSelfHiding();
    if (autoHideTimeout_ > 0)
        scheduleSelfHiding(autoHideTimeout_);
}

void ESBubbleView::hideBubbleAnimated(bool animated) {
    cancelSelfHiding();
    if (!animated || isHidden()) {
        setHidden(true);
        setAlpha(0);
        return;
    }
    unsigned generation = showGeneration_;
    std::weak_ptr<View> weak = weak_from_this();
    animate(
        0.3, [this] { setAlpha(0); },
        [weak, generation](bool) {
            auto self = std::static_pointer_cast<ESBubbleView>(weak.lock());
            // If the fade began at generation 4 and a show has made it 5, the bubble stays
            // visible.
            if (!self || self->showGeneration_ != generation)
                return;
            self->setHidden(true);
            // A time-out set during the fade may have scheduled another call, since the view did
            // not count as hidden yet.
            self->cancelSelfHiding();
        },
        interactive());
}

// A hidden bubble gets its new content at once. A visible one fades out after the delay, runs the
// action while transparent and fades back in; if the view is gone by then, the action is not run.
void ESBubbleView::updateBubble(std::function<void()> action, double delay, bool forceShow) {
    if (isHidden()) {
        if (action)
            action();
        if (forceShow)
            showBubbleAnimated(true);
        return;
    }
    if (forceShow) {
        cancelSelfHiding();
        // A fade-out under way (the time-out's) must not hide the new content when it ends.
        ++showGeneration_;
    }
    std::weak_ptr<View> weak = weak_from_this();
    AnimationOptions fadeOut = interactive();
    fadeOut.delay = std::max(0.0, delay);
    animate(
        0.25, [this] { setAlpha(0); },
        [weak, action = std::move(action)](bool) {
            auto self = weak.lock();
            if (!self)
                return;
            if (action)
                action();
            animate(
                0.25, [&] { self->setAlpha(1); }, {}, interactive());
        },
        fadeOut);
    // The countdown starts now, so the delay and fade-out count towards it: with a delay of 1 and
    // a time-out of 5, new content begins to appear at 1.25 seconds and the hide comes at 5.
    if (forceShow && autoHideTimeout_ > 0)
        scheduleSelfHiding(autoHideTimeout_);
}

// Builds the outline with corner radius R and arrows C high and 2 * C wide. The four positions run
// from 0 to 1 along their edges, and a negative one means no arrow there.
Path ESBubbleView::newPathForRect(const Rect& r, double R, double C, double top, double left,
                                  double right, double bottom) {
    Rect i = r.insetBy(R + C / 2, R + C / 2);
    Path p;
    // Arrow base start along an edge of `i`, measured left to right or top to bottom.
    auto baseStart = [&](double start, double length, double position) {
        // With a length of 100, C of 10 and position 0.5 the base starts 40 along, ends at 60 and
        // has its tip at 50. Position 1 still ends the base within the edge.
        return start + position * (length - 2 * C);
    };
    // Clockwise on screen: up the left edge, along the top, down the right, back along the bottom.
    p.moveTo({r.minX(), i.maxY()});
    // This edge is walked upward, so the far end of the base comes first; the bottom edge, walked
    // right to left, does the same.
    if (left >= 0) {
        double s = baseStart(i.minY(), i.height(), left);
        p.lineTo({r.minX(), s + 2 * C});
        p.lineTo({r.minX() - C, s + C});
        p.lineTo({r.minX(), s});
    }
    p.lineTo({r.minX(), i.minY()});
    p.addArcToPoint({r.minX(), r.minY()}, {i.minX(), r.minY()}, R);
    if (top >= 0) {
        double s = baseStart(i.minX(), i.width(), top);
        p.lineTo({s, r.minY()});
        p.lineTo({s + C, r.minY() - C});
        p.lineTo({s + 2 * C, r.minY()});
    }
    p.lineTo({i.maxX(), r.minY()});
    p.addArcToPoint({r.maxX(), r.minY()}, {r.maxX(), i.minY()}, R);
    if (right >= 0) {
        double s = baseStart(i.minY(), i.height(), right);
        p.lineTo({r.maxX(), s});
        p.lineTo({r.maxX() + C, s + C});
        p.lineTo({r.maxX(), s + 2 * C});
    }
    p.lineTo({r.maxX(), i.maxY()});
    p.addArcToPoint({r.maxX(), r.maxY()}, {i.maxX(), r.maxY()}, R);
    if (bottom >= 0) {
        double s = baseStart(i.minX(), i.width(), bottom);
        p.lineTo({s + 2 * C, r.maxY()});
        p.lineTo({s + C, r.maxY() + C});
        p.lineTo({s, r.maxY()});
    }
    p.lineTo({i.minX(), r.maxY()});
    p.addArcToPoint({r.minX(), r.maxY()}, {r.minX(), i.maxY()}, R);
    p.close();
    return p;
}

Path ESBubbleView::createPathForRect(const Rect& rect) const {
    double pos = calloutPosition_;
    // Edges are numbered 1 left, 2 right, 3 top and 4 bottom; another orientation draws no arrow.
    auto at = [&](int edge) { return calloutOrientation_ == edge ? pos : -1.0; };
    return newPathForRect(rect, cornerRadius, calloutSize, at(3), at(1), at(2), at(4));
}

void ESBubbleView::draw(cairo_t* cr, const Rect&) {
    Rect B = bounds();
    // The arrow reaches calloutSize beyond the rectangle, so this inset keeps its tip borderInset
    // away from the view's edge.
    double inset = borderInset + calloutSize;
    Path P = createPathForRect(B.insetBy(inset, inset));
    BitmapContext g(cr, B.size);

    g.saveState();
    // Half of the 6 point stroke falls inside the path and is clipped away, leaving a halo 3
    // points wide.
    g.clipOutside(P, B);
    g.setStrokeColor(Color::white().withAlpha(0.3));
    g.setLineWidth(6);
    g.setLineJoin(LineJoin::Round);
    g.setLineCap(LineCap::Round);
    g.strokePath(P);
    g.restoreState();

    g.saveState();
    g.clipToPath(P);
    Color base = gradientColor_.withAlpha(0.8);
    auto c = [&](double k) {
        return Color{base.red * k, base.green * k, base.blue * k, base.alpha};
    };
    g.setFillColor(c(0.5));
    // The flat bands cover the strips an arrow can reach into and match the gradient's end
    // colours, so no seam shows.
    g.fillRect({B.x(), B.y(), B.width(), inset});
    g.setFillColor(c(0));
    g.fillRect({B.x(), B.maxY() - inset, B.width(), inset});
    g.saveState();
    Path middle;
    middle.addRect({B.x(), B.y() + inset, B.width(), B.height() - 2 * inset});
    // Keeps the gradient off the flat bands, where a second translucent coat would darken them.
    g.clipToPath(middle);
    g.drawLinearGradient({{0, c(0.5)}, {0.5, c(0.15)}, {1, c(0)}}, {B.midX(), B.y() + inset},
                         {B.midX(), B.maxY() - inset});
    g.restoreState();

    Rect pr = P.boundingBox();
    // Scales about the centre, adding half a point on each side.
    AffineTransform grow = AffineTransform::translation(-pr.midX(), -pr.midY())
                               .concat(AffineTransform::scale((pr.width() + 1) / pr.width(),
                                                              (pr.height() + 1) / pr.height()))
                               .concat(AffineTransform::translation(pr.midX(), pr.midY()));
    g.setShadow({0, 0}, 3, Color::white().withAlpha(0.8));
    // The stroke is there for its white glow; the opaque outline drawn last covers the red itself,
    // so that order must stay.
    g.setStrokeColor({1, 0, 0, 1});
    g.setLineWidth(2);
    g.strokePath(P.transformed(grow));
    g.clearShadow();
    g.restoreState();

    g.setStrokeColor({0.1, 0.1, 0.1, 1});
    g.setLineWidth(2);
    g.setLineJoin(LineJoin::Round);
    g.setLineCap(LineCap::Round);
    g.strokePath(P);
}

void ESBubbleView::touchesBegan(const TouchSet&, const Event&) {}

void ESBubbleView::touchesEnded(const TouchSet& touches, const Event&) {
    if (!touchToHide_)
        return;
    // A finger that slides off before lifting leaves the bubble up. The first touch alone decides,
    // so the set must not be empty.
    if (bounds().contains(touches.front()->locationIn(this)))
        hideBubbleAnimated(true);
}

}  // namespace nembrix
