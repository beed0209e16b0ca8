#pragma once

#include <cairo.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Animation.h"
#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/Path.h"

namespace nembrix {

class View;
class Window;
class ViewController;
using ViewPtr = std::shared_ptr<View>;

enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    FlexibleLeftMargin = 1 << 0,
    FlexibleWidth = 1 << 1,
    FlexibleRightMargin = 1 << 2,
    FlexibleTopMargin = 1 << 3,
    FlexibleHeight = 1 << 4,
    FlexibleBottomMargin = 1 << 5,
};

enum class ContentMode { ScaleToFill, AspectFit, AspectFill, Center, Top, Bottom, Left, Right };

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    int identifier = 0;
    Point locationInWindow;
    Point previousLocationInWindow;
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
    double timestamp = 0;
    std::weak_ptr<View> view;
    Point locationIn(const View* view) const;
};
using TouchPtr = std::shared_ptr<Touch>;
using TouchSet = std::vector<TouchPtr>;

struct Event {
    TouchSet allTouches;
    double timestamp = 0;
};

// A plain drawn rectangle under a view's content, for decorations that need no view of their own.
struct Sublayer {
    Rect frame;
    Color backgroundColor = Color::clear();
    ImagePtr contents;
    double opacity = 1;
    double cornerRadius = 0;
    double borderWidth = 0;
    Color borderColor = Color::black();
    bool hidden = false;
};

// Drawing properties of a view's backing layer. Opacity is the view's alpha.
struct LayerStyle {
    double cornerRadius = 0;
    double borderWidth = 0;
    Color borderColor = Color::black();
    Color shadowColor = Color::black();
    double shadowOpacity = 0;
    Size shadowOffset{0, -3};
    double shadowRadius = 3;
    // The outline that casts the shadow (in bounds coordinates); none: the rounded bounds.
    std::optional<Path> shadowPath;
    bool shouldRasterize = false;
    double rasterizationScale = 1;
    std::vector<Sublayer> sublayers;
};

// A rectangle of the screen with children. The geometry is kept as center, bounds and transform;
// the frame is derived from them. While an animation runs, the values set are the end values and
// the presentation values say what is shown now.
class View : public std::enable_shared_from_this<View> {
  public:
    View();
    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    template <class T = View, class... Args>
    static std::shared_ptr<T> create(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    // Geometry.
    Rect frame() const;
    void setFrame(const Rect& frame);
    Rect bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point center);
    AffineTransform transform() const { return transform_; }
    void setTransform(const AffineTransform& transform);

    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) {
        if (hidden != hidden_)
            markDisplayChanged();
        hidden_ = hidden;
    }
    Color backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const Color& c) {
        backgroundColor_ = c;
        markDisplayChanged();
    }
    // A picture repeated over the whole view instead of a background colour.
    void setBackgroundPattern(ImagePtr image) {
        backgroundPattern_ = std::move(image);
        markDisplayChanged();
    }
    const ImagePtr& backgroundPatternImage() const { return backgroundPattern_; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) {
        opaque_ = opaque;
        markDisplayChanged();
    }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips) {
        clipsToBounds_ = clips;
        markDisplayChanged();
    }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode) {
        contentMode_ = mode;
        markDisplayChanged();
    }

    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }
    bool isMultipleTouchEnabled() const { return multipleTouch_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouch_ = enabled; }

    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // This view or the first descendant (depth first) with the tag.
    View* viewWithTag(int tag);

    // Handing out the style for changes counts as a change of what the view shows.
    LayerStyle& layer() {
        markDisplayChanged();
        return layer_;
    }
    const LayerStyle& layer() const { return layer_; }
    // The layer's shadow colour, animated inside animate() like the geometry (a glow that
    // changes colour); setting `layer().shadowColor` directly is never animated.
    void setShadowColor(const Color& color);
    Color presentationShadowColor() const;

    // Hierarchy. A parent owns its children.
    View* superview() const { return superview_; }
    const std::vector<ViewPtr>& subviews() const { return subviews_; }
    void addSubview(const ViewPtr& view);
    void insertSubviewAt(const ViewPtr& view, size_t index);
    void insertSubviewBelow(const ViewPtr& view, const View* sibling);
    void insertSubviewAbove(const ViewPtr& view, const View* sibling);
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void removeFromSuperview();
    bool isDescendantOf(const View* ancestor) const;
    Window* window() const;
    // The screen that owns this view as its main view, if any.
    ViewController* viewController() const { return controller_; }
    void setViewController(ViewController* c) { controller_ = c; }

    // What Esc does here when no control on screen takes it (a sheet's backdrop closes the sheet);
    // true when it did something. The window asks the views on screen from the front.
    void setEscapeAction(std::function<bool()> action) { escapeAction_ = std::move(action); }
    const std::function<bool()>& escapeAction() const { return escapeAction_; }

    // Layout.
    void setNeedsLayout() {
        needsLayout_ = true;
        markDisplayChanged();
    }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual Size sizeThatFits(Size limit) const;
    void sizeToFit();
    void setNeedsDisplay() { markDisplayChanged(); }

    // Counts, for the whole process, the changes that may alter what some view shows: geometry,
    // look, the hierarchy, animations added or removed, content marked with setNeedsDisplay. A
    // window draws a new frame only when the count moved on since its last one (or an animation
    // runs). Any thread may mark (a camera delivering a frame); the count never goes back.
    static uint64_t displayChangeCount() { return displayChanges_.load(std::memory_order_acquire); }
    static void markDisplayChanged() { displayChanges_.fetch_add(1, std::memory_order_acq_rel); }

    // Conversions between this view's bounds and another's (null: the window's space).
    Point convertPointTo(Point p, const View* other) const;
    Point convertPointFrom(Point p, const View* other) const;
    Rect convertRectTo(const Rect& r, const View* other) const;
    // Maps this view's bounds coordinates to its superview's.
    AffineTransform transformToSuperview(bool presentation = false) const;

    // Touches.
    virtual View* hitTest(Point p, const Event* event);
    virtual bool pointInside(Point p, const Event* event) const;
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);

    // Drawing: the view's own content, in bounds coordinates, after the background.
    virtual void draw(cairo_t* cr, const Rect& rect);

    // Presentation values (what is shown at the run loop's current time).
    double presentationAlpha() const;
    Point presentationCenter() const;
    Rect presentationBounds() const;
    AffineTransform presentationTransform() const;
    Rect presentationFrame() const;
    bool hasRunningAnimations() const;
    // A rotation that turns forever by one full turn per `period`, added to the transform.
    void addRepeatingRotation(double period);
    void removeAllAnimations();

    // Used by the animation machinery.
    enum class Property { Center, Bounds, Alpha, Transform, ShadowColor };
    struct PropertyAnimation {
        Property property;
        double start = 0, duration = 0;
        AnimationCurve curve = AnimationCurve::EaseInOut;
        double from[6] = {}, to[6] = {};
        bool allowUserInteraction = false;
        bool repeatingRotation = false;
    };

  protected:
    void resizeSubviews(Size oldSize);

  private:
    friend class AnimationTransaction;
    void recordChange(Property property, const double* from, const double* to);
    const PropertyAnimation* runningAnimation(Property property, double now) const;
    bool blocksInteraction() const;
    void attach(const ViewPtr& view, size_t index);
    // Below (`offset` 0) or above (1) `sibling`; at the top when it is not a subview.
    void insertSubviewNextTo(const ViewPtr& view, const View* sibling, size_t offset);

    Point center_;
    Rect bounds_;
    AffineTransform transform_;
    double alpha_ = 1;
    std::function<bool()> escapeAction_;
    bool hidden_ = false;
    Color backgroundColor_ = Color::clear();
    ImagePtr backgroundPattern_;
    bool opaque_ = false;
    bool clipsToBounds_ = false;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    bool userInteractionEnabled_ = true;
    bool exclusiveTouch_ = false;
    bool multipleTouch_ = false;
    unsigned autoresizingMask_ = AutoresizingNone;
    bool autoresizesSubviews_ = true;
    int tag_ = 0;
    LayerStyle layer_;
    View* superview_ = nullptr;
    ViewController* controller_ = nullptr;
    std::vector<ViewPtr> subviews_;
    bool needsLayout_ = true;
    mutable std::vector<PropertyAnimation> animations_;
    static inline std::atomic<uint64_t> displayChanges_{0};
};

// Where a picture of `imageSize` goes in `bounds` for a content mode.
Rect contentRect(ContentMode mode, Size imageSize, const Rect& bounds);

}  // namespace nembrix
