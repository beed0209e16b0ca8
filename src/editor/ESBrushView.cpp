/*
 * Shows a callout above a brush with a zoomed-down preview of the part of the picture visible on
 * the canvas. brushViewWithNibName() loads the view from a layout and styles it;
 * showBrushImageAtPosition() then works out the visible region, fits a box to its shape and sets
 * frame, shadow, zoom limits and scroll position to match. calloutSize and calloutPos carry the
 * pointer's shape to outline(), which serves both draw() and the shadow, so they must be set
 * before either uses it.
 */
#include "editor/ESBrushView.h"

#include <algorithm>
#include <cmath>

#include "common/Log.h"
#include "platform/BitmapContext.h"
#include "platform/Registry.h"
#include "platform/Screen.h"

namespace nembrix {

namespace {
constexpr double kBorder = 4;       // around the preview
constexpr double kToolbarTop = 64;  // what the callout must stay below, from the top
constexpr double kPointerHeight = 10;
constexpr double kFadeDuration = 0.3;
}  // namespace

void ESBrushView::registerLayout() {
    static bool registered = false;
    // exchange() returns the old value, so the layout class is registered on the first call only.
    if (std::exchange(registered, true))
        return;
    Registry::shared().registerLayout("ESBrushView", [] { return View::create<ESBrushView>(); });
}

std::shared_ptr<ESBrushView> ESBrushView::brushViewWithNibName(const std::string& name) {
    registerLayout();
    // The cast also gives null when the layout's root is some other kind of view.
    auto callout = std::dynamic_pointer_cast<ESBrushView>(Registry::shared().loadLayout(name));
    if (!callout) {
        ESLog("Layout %s holds no brush callout", name.c_str());
        return nullptr;
    }
    LayerStyle& layer = callout->layer();
    layer.cornerRadius = 10;
    layer.shadowColor = Color::black();
    layer.shadowOpacity = 0.9;
    layer.shadowOffset = {2, 4};
    layer.shadowRadius = 4;
    layer.shouldRasterize = true;
    layer.rasterizationScale = Screen::main().scale;
    callout->calloutSize = {10, 10};
    callout->frameColor = Color::white();
    callout->setOpaque(false);
    callout->setBackgroundColor(Color::clear());
    return callout;
}

ESBrushView::ESBrushView(const Rect& frame) : View(frame) {
    // The pointer takes its height from the bottom: a frame of 100 by 80 leaves a scroll view of
    // 92 by 62.
    scollView = View::create<ScrollView>(Rect{kBorder, kBorder, frame.width() - 2 * kBorder,
                                              frame.height() - 2 * kBorder - kPointerHeight});
    scollView->setShowsScrollIndicators(false);
    scollView->setClipsToBounds(true);
    imageView = View::create<ImageView>(scollView->bounds());
    scollView->addSubview(imageView);
    scollView->delegate.viewForZooming = [this](ScrollView&) -> View* { return imageView.get(); };
    addSubview(scollView);
}

// For a 100 by 80 rectangle at the origin, a calloutSize of 20 by 10 and a calloutPos of 50, the
// body ends at y = 70 and the pointer runs from (60, 70) to its tip at (50, 80) and back to (40,
// 70).
Path ESBrushView::outline(const Rect& r) const {
    double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    double cw = calloutSize.width, ch = calloutSize.height, p = calloutPos;
    Path path;
    path.moveTo({x, y});
    path.lineTo({x + w, y});
    path.lineTo({x + w, y + h - ch});
    path.lineTo({x + p + cw / 2, y + h - ch});
    path.lineTo({x + p, y + h});
    path.lineTo({x + p - cw / 2, y + h - ch});
    path.lineTo({x, y + h - ch});
    path.close();
    return path;
}

void ESBrushView::draw(cairo_t* cr, const Rect&) {
    Rect r = bounds();
    BitmapContext c(cr, r.size);
    c.clearRect(r);
    c.setFillColor(frameColor);
    c.setStrokeColor(frameColor);
    c.setLineWidth(2);
    c.setLineJoin(LineJoin::Round);
    c.setLineCap(LineCap::Round);
    Path path = outline(r);
    c.fillPath(path);
    c.strokePath(path);
}

void ESBrushView::showBrushImageAtPosition(Point position, double b, double k, ImagePtr image,
                                           const ScrollView& canvas) {
    imageView->setImage(image);
    setHidden(false);
    Size content = canvas.contentSize();
    Size picture = image ? image->size() : Size{};
    // The sizes are divisors below, so an absent image or an empty canvas ends the call here.
    if (content.width <= 0 || content.height <= 0 || picture.width <= 0 || picture.height <= 0)
        return;
    // The part of the canvas's content on screen, as shares of the whole.
    Point offset = canvas.contentOffset();
    Size shown = canvas.frame().size;
    // Content of 640 by 960 scrolled to (160, 240) in a 320 by 480 frame gives ox and oy of 0.25,
    // fw and fh of 0.5.
    double ox = offset.x / content.width, oy = offset.y / content.height;
    double fw = std::min(1.0, shown.width / content.width);
    double fh = std::min(1.0, shown.height / content.height);
    // A region much wider than high is made taller, growing upwards.
    if ((fw * picture.width) / (fh * picture.height) > 4.0 / 3) {
        // The bottom edge stays put and oy + fh is all the height there is above it. With fw = 1,
        // oy = 0.3 and fh = 0.5, the region becomes 0.8 high and starts at 0.
        double taller = std::min(fw, oy + fh);
        oy -= taller - fh;
        fh = taller;
    }
    // A canvas scrolled past its edges would give a region partly outside the picture; it is
    // shifted back into 0 to 1 with its size kept.
    ox = std::max(0.0, ox), oy = std::max(0.0, oy);
    if (ox + fw > 1)
        ox = 1 - fw;
    if (oy + fh > 1)
        oy = 1 - fh;
    double wr = fw * picture.width, hr = fh * picture.height;
    if (wr <= 0 || hr <= 0)
        return;
    // The preview box: as wide as the brush allows, as high as the region's shape and the room
    // above the tool bar allow.
    double wi = b - 2 * kBorder, hi = wi * hr / wr;
    // With b = 108 the box starts 100 wide, and a 600 by 320 region makes it 53.3 high. At
    // position.y = 120 the room is 120 - 64 - 18 = 38, so the box shrinks to 71.25 by 38.
    double room = (position.y - kToolbarTop) - (kPointerHeight + 2 * kBorder);
    if (hi > room) {
        hi = room;
        wi = room * wr / hr;
    }
    if (wi <= 0 || hi <= 0)
        return;
    ESLogDebug("image ratio: %f, thumb ratio: %f", wr / hr, wi / hi);
    double inset = std::trunc((b - wi) / 2);
    calloutSize = {20, 10};
    // k counts from position.x, whereas outline() needs the pointer in the view's own coordinates,
    // which start at the inset.
    calloutPos = k - inset;
    // The terms cancel so that the pointer's tip ends 5 points above position.y, whatever the
    // box's height.
    setFrame({position.x + inset, position.y - 5 - hi - (kPointerHeight + 2 * kBorder),
              wi + 2 * kBorder, hi + kPointerHeight + 2 * kBorder});
    // Has to follow setFrame() and the callout fields, since the outline is built from all of
    // them.
    layer().shadowPath = outline(bounds());
    scollView->setFrame({kBorder, kBorder, wi, hi});
    setNeedsDisplay();
    // Box points per picture unit, 71.25 / 600 = 0.11875 in the example above. The canvas's zoom
    // limits are scaled by it too.
    double s = std::min(wi / wr, hi / hr);
    scollView->setMinimumZoomScale(canvas.minimumZoomScale() * s);
    scollView->setMaximumZoomScale(canvas.maximumZoomScale() * s);
    Size scaled{s * picture.width, s * picture.height};
    imageView->setTransform({});
    imageView->setFrame({{0, 0}, scaled});
    scollView->setContentSize(scaled);
    // Puts the region's top left corner at the box's corner; as fw * scaled.width equals wi, the
    // region then fills the box.
    scollView->setContentOffset({ox * scaled.width, oy * scaled.height});
    animate(kFadeDuration, [&] { setAlpha(1); });
}

}  // namespace nembrix
