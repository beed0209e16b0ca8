/*
 * Implements the view tree: geometry, animated changes, adding and removing children, layout,
 * coordinate conversion and touch lookup. Setters store the new value at once and, inside an
 * animation transaction, also record an animation; the presentation methods work out what shows
 * now from those records and the main run loop's clock. A parent owns its children through shared
 * pointers, while a child holds a plain pointer back that must be cleared whenever the two part. A
 * size change resizes the children by their masks and marks layout as needed, which layoutIfNeeded
 * later carries out from the top down.
 */
#include "platform/View.h"

#include <algorithm>
#include <cmath>

#include "platform/AnimationTransaction.h"
#include "platform/BitmapContext.h"
#include "platform/RunLoop.h"
#include "platform/ViewController.h"
#include "platform/Window.h"

namespace nembrix {

Point Touch::locationIn(const View* view) const {
    if (!view)
        return locationInWindow;
    return view->convertPointFrom(locationInWindow, nullptr);
}

View::View() = default;

View::View(const Rect& frame) {
    setFrame(frame);
}

// Children may outlive their parent when something else holds them, and must not keep a pointer to
// it.
View::~View() {
    for (auto& child : subviews_)
        child->superview_ = nullptr;
}

// Not stored but worked out from centre, bounds and transform: a centre of (50, 40) with a size of
// 20 by 10 gives the origin (40, 35).
Rect View::frame() const {
    if (transform_.isIdentity())
        return {center_.x - bounds_.width() / 2, center_.y - bounds_.height() / 2, bounds_.width(),
                bounds_.height()};
    return transformToSuperview().apply(bounds_);
}

// Under a transform only the centre moves and the size is left alone, because the frame's size is
// then not the bounds' size.
void View::setFrame(const Rect& frame) {
    setCenter(frame.center());
    if (transform_.isIdentity())
        setBounds({bounds_.origin, frame.size});
}

void View::setBounds(const Rect& bounds) {
    if (bounds == bounds_)
        return;
    Rect old = bounds_;
    double from[4] = {old.x(), old.y(), old.width(), old.height()};
    double to[4] = {bounds.x(), bounds.y(), bounds.width(), bounds.height()};
    // Recorded before bounds_ is overwritten: with no animation running, recordChange reads the
    // starting value from bounds_ itself. setCenter and setAlpha keep the same order.
    recordChange(Property::Bounds, from, to);
    bounds_ = bounds;
    // A change of origin alone, as in scrolling, moves the content but needs no resizing and no
    // new layout.
    if (old.size != bounds.size) {
        resizeSubviews(old.size);
        setNeedsLayout();
        if (superview_)
            superview_->setNeedsLayout();
    }
}

void View::setCenter(Point center) {
    if (center == center_)
        return;
    double from[2] = {center_.x, center_.y}, to[2] = {center.x, center.y};
    recordChange(Property::Center, from, to);
    center_ = center;
}

void View::setTransform(const AffineTransform& t) {
    if (t == transform_)
        return;
    // The shown transform rather than the stored one, as recordChange takes `from` as it stands
    // for transforms and shadow colours.
    AffineTransform old = presentationTransform();
    double from[6] = {old.a, old.b, old.c, old.d, old.tx, old.ty};
    double to[6] = {t.a, t.b, t.c, t.d, t.tx, t.ty};
    recordChange(Property::Transform, from, to);
    transform_ = t;
}

void View::setAlpha(double alpha) {
    // Clamped before the comparison, so setting 1.5 on an opaque view counts as no change and
    // records no animation.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == alpha_)
        return;
    double from[1] = {presentationAlpha()}, to[1] = {alpha};
    recordChange(Property::Alpha, from, to);
    alpha_ = alpha;
}

void View::setShadowColor(const Color& c) {
    Color old = presentationShadowColor();
    if (c == layer_.shadowColor)
        return;
    double from[4] = {old.red, old.green, old.blue, old.alpha};
    double to[4] = {c.red, c.green, c.blue, c.alpha};
    recordChange(Property::ShadowColor, from, to);
    layer_.shadowColor = c;
}

// Outside a transaction, or in one without a duration, this only marks the display as changed. The
// check on the duration also means that `progress` never divides by zero for an animation recorded
// here.
void View::recordChange(Property property, const double* from, const double* to) {
    markDisplayChanged();
    auto* transaction = AnimationTransaction::current();
    if (!transaction || transaction->duration() <= 0)
        return;
    PropertyAnimation a;
    a.property = property;
    a.start = transaction->start();
    a.duration = transaction->duration();
    a.curve = transaction->options().curve;
    a.allowUserInteraction = transaction->options().allowUserInteraction;
    // How many of the six slots in `from` and `to` this property uses. It must match the arrays
    // the setters pass in, since that many values are copied from them.
    int n = property == Property::Alpha                                         ? 1
            : property == Property::Center                                      ? 2
            : property == Property::Bounds || property == Property::ShadowColor ? 4
                                                                                : 6;
    // Start from what is shown now, so a change in the middle of another one does not jump.
    double shown[6] = {};
    switch (property) {
        case Property::Alpha:
            shown[0] = presentationAlpha();
            break;
        case Property::Center: {
            Point p = presentationCenter();
            shown[0] = p.x, shown[1] = p.y;
            break;
        }
        case Property::Bounds: {
            Rect b = presentationBounds();
            shown[0] = b.x(), shown[1] = b.y(), shown[2] = b.width(), shown[3] = b.height();
            break;
        }
        case Property::Transform:
        case Property::ShadowColor:
            std::copy(from, from + n, shown);
            break;
    }
    (void)from;
    std::copy(shown, shown + n, a.from);
    std::copy(to, to + n, a.to);
    // Added at the end, because runningAnimation searches from the back and lets the newest change
    // of a property win.
    animations_.push_back(a);
}

// Drops finished animations as a side effect, even though the method is const: one that starts at
// 10 and lasts 0.3 is gone from 10.3 on. Repeating rotations have no end and are skipped in the
// search. The result points into animations_, so it is valid only until that list next changes.
const View::PropertyAnimation* View::runningAnimation(Property property, double now) const {
    std::erase_if(animations_, [&](const PropertyAnimation& a) {
        return !a.repeatingRotation && now >= a.start + a.duration;
    });
    for (auto it = animations_.rbegin(); it != animations_.rend(); ++it)
        if (it->property == property && !it->repeatingRotation)
            return &*it;
    return nullptr;
}

namespace {
double progress(const View::PropertyAnimation& a, double now) {
    // An animation with a delayed start holds its first value until then.
    if (now <= a.start)
        return 0;
    return applyCurve(a.curve, (now - a.start) / a.duration);
}

// Splits both matrices into angle, scale and offset and blends those, since blending the entries
// directly would shrink a view to nothing halfway through a half turn.
AffineTransform interpolateTransform(const double* f, const double* t, double k) {
    auto angle = [](const double* m) { return std::atan2(m[1], m[0]); };
    auto sx = [](const double* m) { return std::hypot(m[0], m[1]); };
    auto sy = [&](const double* m) {
        double s = sx(m);
        // The determinant over the x scale keeps its sign, so a mirrored view stays mirrored. With
        // an x scale of 0 the length of the second row is used, to avoid dividing by zero.
        return s > 0 ? (m[0] * m[3] - m[1] * m[2]) / s : std::hypot(m[2], m[3]);
    };
    double a0 = angle(f), a1 = angle(t);
    // Takes the shorter way round: from 170 to -170 degrees the difference of -340 becomes a turn
    // of 20.
    double d = std::remainder(a1 - a0, 2 * M_PI);
    double a = a0 + d * k, scx = lerp(sx(f), sx(t), k), scy = lerp(sy(f), sy(t), k);
    AffineTransform r = AffineTransform::scale(scx, scy).concat(AffineTransform::rotation(a));
    r.tx = lerp(f[4], t[4], k);
    r.ty = lerp(f[5], t[5], k);
    return r;
}
}  // namespace

double View::presentationAlpha() const {
    double now = RunLoop::main().now();
    auto* a = runningAnimation(Property::Alpha, now);
    if (!a)
        return alpha_;
    return lerp(a->from[0], a->to[0], progress(*a, now));
}

Point View::presentationCenter() const {
    double now = RunLoop::main().now();
    auto* a = runningAnimation(Property::Center, now);
    if (!a)
        return center_;
    double k = progress(*a, now);
    return {lerp(a->from[0], a->to[0], k), lerp(a->from[1], a->to[1], k)};
}

Rect View::presentationBounds() const {
    double now = RunLoop::main().now();
    auto* a = runningAnimation(Property::Bounds, now);
    if (!a)
        return bounds_;
    double k = progress(*a, now);
    return {lerp(a->from[0], a->to[0], k), lerp(a->from[1], a->to[1], k),
            lerp(a->from[2], a->to[2], k), lerp(a->from[3], a->to[3], k)};
}

AffineTransform View::presentationTransform() const {
    double now = RunLoop::main().now();
    auto* a = runningAnimation(Property::Transform, now);
    AffineTransform t = a ? interpolateTransform(a->from, a->to, progress(*a, now)) : transform_;
    for (auto& r : animations_) {
        if (!r.repeatingRotation)
            continue;
        // Only the fraction of a turn counts: with a period of 2, three seconds after the start is
        // 1.5 turns, drawn as half a turn. The rotation comes before the view's own transform, so
        // it adds to it and does not replace it.
        double turns = (now - r.start) / r.duration;
        t = AffineTransform::rotation(2 * M_PI * (turns - std::floor(turns))).concat(t);
    }
    return t;
}

Color View::presentationShadowColor() const {
    double now = RunLoop::main().now();
    auto* a = runningAnimation(Property::ShadowColor, now);
    if (!a)
        return layer_.shadowColor;
    double k = progress(*a, now);
    return {lerp(a->from[0], a->to[0], k), lerp(a->from[1], a->to[1], k),
            lerp(a->from[2], a->to[2], k), lerp(a->from[3], a->to[3], k)};
}

Rect View::presentationFrame() const {
    Rect b = presentationBounds();
    Point c = presentationCenter();
    AffineTransform t = presentationTransform();
    // Centred on the origin, so that the transform turns and scales the view about its centre
    // before it is moved into place.
    Rect local{-b.width() / 2, -b.height() / 2, b.width(), b.height()};
    return t.apply(local).offsetBy(c.x, c.y);
}

bool View::hasRunningAnimations() const {
    double now = RunLoop::main().now();
    // Called only to drop finished animations; the property asked for does not matter.
    runningAnimation(Property::Alpha, now);
    return !animations_.empty();
}

bool View::blocksInteraction() const {
    double now = RunLoop::main().now();
    for (auto& a : animations_) {
        // Checks the end time itself, as finished animations may still be in the list. An
        // animation waiting for its delayed start blocks touches too.
        if (!a.repeatingRotation && !a.allowUserInteraction && now < a.start + a.duration)
            return true;
    }
    return false;
}

void View::addRepeatingRotation(double period) {
    PropertyAnimation a;
    a.property = Property::Transform;
    a.start = RunLoop::main().now();
    // The lower limit keeps presentationTransform from dividing by zero.
    a.duration = std::max(period, 1e-3);
    a.repeatingRotation = true;
    a.allowUserInteraction = true;
    animations_.push_back(a);
    markDisplayChanged();
}

void View::removeAllAnimations() {
    if (!animations_.empty())
        markDisplayChanged();
    animations_.clear();
}

// Searches depth first, starting with this view, so a match here hides any match further down.
View* View::viewWithTag(int tag) {
    if (tag_ == tag)
        return this;
    for (auto& v : subviews_)
        if (View* found = v->viewWithTag(tag))
            return found;
    return nullptr;
}

void View::attach(const ViewPtr& view, size_t index) {
    if (!view || view.get() == this)
        return;
    // Leaving the old parent drops its reference to the view; this one holds the view until the
    // new parent has it.
    ViewPtr keep = view;
    if (view->superview_)
        view->removeFromSuperview();
    // Limited only after the removal above, which makes the list one shorter when the view was
    // already a child of this one.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + index, view);
    view->superview_ = this;
    setNeedsLayout();
}

void View::addSubview(const ViewPtr& view) {
    attach(view, subviews_.size());
}

void View::insertSubviewAt(const ViewPtr& view, size_t index) {
    attach(view, index);
}

void View::insertSubviewBelow(const ViewPtr& view, const View* sibling) {
    insertSubviewNextTo(view, sibling, 0);
}

void View::insertSubviewAbove(const ViewPtr& view, const View* sibling) {
    insertSubviewNextTo(view, sibling, 1);
}

void View::insertSubviewNextTo(const ViewPtr& view, const View* sibling, size_t offset) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [&](auto& v) { return v.get() == sibling; });
    // With an unknown sibling the view goes on top of all the others.
    if (it == subviews_.end())
        return addSubview(view);
    size_t index = it - subviews_.begin() + offset;
    // Moving a subview that already sits below the target shifts the target down by one.
    if (view->superview_ == this) {
        auto own = std::find(subviews_.begin(), subviews_.end(), view) - subviews_.begin();
        // In [A, B, C], moving A above C starts with index 3; once A is taken out C sits at 1, so
        // the right index is 2 and the result is [B, C, A].
        if (size_t(own) < index)
            --index;
    }
    attach(view, index);
}

void View::bringSubviewToFront(const View* view) {
    auto it =
        std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == view; });
    if (it == subviews_.end())
        return;
    ViewPtr keep = *it;
    subviews_.erase(it);
    subviews_.push_back(keep);
    // Only the drawing order has changed, so a redraw is enough and no layout is asked for.
    markDisplayChanged();
}

void View::sendSubviewToBack(const View* view) {
    auto it =
        std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == view; });
    if (it == subviews_.end())
        return;
    ViewPtr keep = *it;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), keep);
    markDisplayChanged();
}

void View::removeFromSuperview() {
    View* parent = superview_;
    if (!parent)
        return;
    // The parent may hold the last reference; keep the view alive until it is detached.
    auto it = std::find_if(parent->subviews_.begin(), parent->subviews_.end(),
                           [&](auto& v) { return v.get() == this; });
    if (it == parent->subviews_.end())
        return;
    ViewPtr keep = *it;
    parent->subviews_.erase(it);
    superview_ = nullptr;
    parent->setNeedsLayout();
}

// A view counts as its own descendant.
bool View::isDescendantOf(const View* ancestor) const {
    for (const View* v = this; v; v = v->superview_)
        if (v == ancestor)
            return true;
    return false;
}

Window* View::window() const {
    const View* v = this;
    while (v->superview_)
        v = v->superview_;
    // Null when the topmost view is not a window, that is, while the tree is not on screen.
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

void View::layoutIfNeeded() {
    if (needsLayout_) {
        // Cleared before the work, so that the flag, if raised again during layoutSubviews, is
        // kept for the next pass.
        needsLayout_ = false;
        if (controller_)
            controller_->viewWillLayoutSubviews();
        layoutSubviews();
        if (controller_)
            controller_->viewDidLayoutSubviews();
    }
    // A copy, because laying out a child may add or remove views here, which would upset a loop
    // over subviews_ itself.
    auto children = subviews_;
    for (auto& v : children)
        v->layoutIfNeeded();
}

// By default a view is content with its present size, so sizeToFit changes nothing unless a
// subclass overrides this.
Size View::sizeThatFits(Size) const {
    return bounds_.size;
}

void View::sizeToFit() {
    Size s = sizeThatFits({1e9, 1e9});
    Rect f = frame();
    setFrame({f.origin, s});
}

namespace {
// Shares `delta` among the flexible parts in proportion to their sizes (equally when all are 0).
void distribute(double delta, bool flex[3], double part[3]) {
    double sum = 0;
    int count = 0;
    for (int i = 0; i < 3; ++i)
        if (flex[i])
            sum += part[i], ++count;
    if (count == 0)
        return;
    for (int i = 0; i < 3; ++i) {
        if (!flex[i])
            continue;
        // A delta of 100 over flexible parts of 10 and 40 adds 20 and 80. `sum` was taken before
        // the loop, so the parts already changed do not affect the later ones.
        part[i] += sum > 0 ? delta * part[i] / sum : delta / count;
    }
}
}  // namespace

// Splits each axis into near margin, size and far margin, measured against the old size, and lets
// the flexible ones take up the change. When a parent grows from 320 to 480, a child at x = 10
// with width 300 and only FlexibleWidth becomes 460 wide. The children are changed through their
// setters, so they resize their own children in turn and animate along with the parent.
void View::resizeSubviews(Size oldSize) {
    if (!autoresizesSubviews_)
        return;
    Size newSize = bounds_.size;
    for (auto& child : subviews_) {
        unsigned m = child->autoresizingMask_;
        if (m == AutoresizingNone)
            continue;
        Rect f = child->frame();
        bool fx[3] = {bool(m & FlexibleLeftMargin), bool(m & FlexibleWidth),
                      bool(m & FlexibleRightMargin)};
        double px[3] = {f.x(), f.width(), oldSize.width - f.maxX()};
        distribute(newSize.width - oldSize.width, fx, px);
        bool fy[3] = {bool(m & FlexibleTopMargin), bool(m & FlexibleHeight),
                      bool(m & FlexibleBottomMargin)};
        double py[3] = {f.y(), f.height(), oldSize.height - f.maxY()};
        distribute(newSize.height - oldSize.height, fy, py);
        if (child->transform_.isIdentity()) {
            child->setFrame({px[0], py[0], px[1], py[1]});
        } else {
            child->setCenter({px[0] + px[1] / 2, py[0] + py[1] / 2});
            // setFrame would leave the size of a transformed child alone, so the new outer size is
            // taken back through the transform to get the bounds.
            Size inner = child->transform_.inverted().applyToSize({px[1], py[1]});
            child->setBounds({child->bounds_.origin, inner});
        }
    }
}

// Moves the centre of the bounds to the origin, applies the transform there, then moves to the
// centre in the superview. With bounds at (0, 100) of 320 by 480 and a centre of (160, 240), the
// point (0, 100) lands on (0, 0), which is how a bounds origin scrolls the content.
AffineTransform View::transformToSuperview(bool presentation) const {
    Rect b = presentation ? presentationBounds() : bounds_;
    Point c = presentation ? presentationCenter() : center_;
    AffineTransform t = presentation ? presentationTransform() : transform_;
    return AffineTransform::translation(-b.x() - b.width() / 2, -b.y() - b.height() / 2)
        .concat(t)
        .concat(AffineTransform::translation(c.x, c.y));
}

namespace {
// Chains the steps from the view up to its root. The root's own centre and transform are left out,
// as there is no superview to place it in. A null view gives the identity.
AffineTransform toWindow(const View* v) {
    AffineTransform t;
    for (; v && v->superview(); v = v->superview())
        t = t.concat(v->transformToSuperview());
    // A root view's bounds origin still shifts its content.
    if (v)
        t = t.concat(AffineTransform::translation(-v->bounds().x(), -v->bounds().y()));
    return t;
}
}  // namespace

// Goes by way of the window's coordinates, which a null `other` stands for. The result makes sense
// only when both views belong to the same tree.
Point View::convertPointTo(Point p, const View* other) const {
    Point w = toWindow(this).apply(p);
    return other ? toWindow(other).inverted().apply(w) : w;
}

Point View::convertPointFrom(Point p, const View* other) const {
    Point w = other ? toWindow(other).apply(p) : p;
    return toWindow(this).inverted().apply(w);
}

Rect View::convertRectTo(const Rect& r, const View* other) const {
    AffineTransform t = toWindow(this);
    if (other)
        t = t.concat(toWindow(other).inverted());
    return t.apply(r);
}

bool View::pointInside(Point p, const Event*) const {
    return bounds_.contains(p);
}

// Returns the deepest view under the point, which is in this view's own coordinates. A view that
// is refused here takes its whole subtree with it, and so does one whose pointInside fails:
// children that stick out of their parent cannot be touched there.
View* View::hitTest(Point p, const Event* event) {
    if (hidden_ || !userInteractionEnabled_ || blocksInteraction())
        return nullptr;
    // A view fading out in an animation that allows touches takes them while it still shows.
    if (alpha_ < 0.01 && presentationAlpha() < 0.01)
        return nullptr;
    if (!pointInside(p, event))
        return nullptr;
    // Later subviews are drawn over earlier ones, so the search runs from the back of the list to
    // find the topmost first.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View* child = it->get();
        Point local = child->transformToSuperview().inverted().apply(p);
        if (View* hit = child->hitTest(local, event))
            return hit;
    }
    return this;
}

// Unhandled touches climb to the superview until an override deals with them; an override that
// does not call this one stops them there. The other three touch methods work the same way.
void View::touchesBegan(const TouchSet& t, const Event& e) {
    if (superview_)
        superview_->touchesBegan(t, e);
}
void View::touchesMoved(const TouchSet& t, const Event& e) {
    if (superview_)
        superview_->touchesMoved(t, e);
}
void View::touchesEnded(const TouchSet& t, const Event& e) {
    if (superview_)
        superview_->touchesEnded(t, e);
}
void View::touchesCancelled(const TouchSet& t, const Event& e) {
    if (superview_)
        superview_->touchesCancelled(t, e);
}

void View::draw(cairo_t*, const Rect&) {}

Rect contentRect(ContentMode mode, Size s, const Rect& b) {
    // Content without a size gets the whole bounds, which also avoids dividing by zero below.
    if (s.width <= 0 || s.height <= 0)
        return b;
    switch (mode) {
        case ContentMode::ScaleToFill:
            return b;
        case ContentMode::AspectFit:
        case ContentMode::AspectFill: {
            double kx = b.width() / s.width, ky = b.height() / s.height;
            // For 100 by 50 in bounds of 200 by 200 the factors are 2 and 4. AspectFit takes 2 and
            // gives 200 by 100 at y = 50; AspectFill takes 4 and gives 400 by 200 from x = -100,
            // so it reaches beyond the bounds.
            double k = mode == ContentMode::AspectFit ? std::min(kx, ky) : std::max(kx, ky);
            double w = s.width * k, h = s.height * k;
            return {b.midX() - w / 2, b.midY() - h / 2, w, h};
        }
        case ContentMode::Center:
            return {b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height};
        case ContentMode::Top:
            return {b.midX() - s.width / 2, b.y(), s.width, s.height};
        case ContentMode::Bottom:
            return {b.midX() - s.width / 2, b.maxY() - s.height, s.width, s.height};
        case ContentMode::Left:
            return {b.x(), b.midY() - s.height / 2, s.width, s.height};
        case ContentMode::Right:
            return {b.maxX() - s.width, b.midY() - s.height / 2, s.width, s.height};
    }
    return b;
}

}  // namespace nembrix
