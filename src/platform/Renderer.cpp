/*
 * Draws a view tree with Cairo, parents before children. renderView() moves into the view's
 * coordinate space, paints shadow, background, sublayers and the view's own drawing, then calls
 * itself for the subviews and strokes the border last. Each level saves and restores the Cairo
 * state, so one view's transform and clip do not reach its siblings. BitmapRenderer::render() lays
 * the tree out and wipes the bitmap before drawing, and writeSnapshotPng() runs it once for a
 * file.
 */
#include "platform/Renderer.h"

#include <cmath>

#include "common/Log.h"
#include "platform/Path.h"
#include "platform/Window.h"

namespace nembrix {

namespace {

void setMatrix(cairo_t* cr, const AffineTransform& t) {
    cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
    // Multiplies onto the current matrix instead of replacing it, so nested views add up their
    // transforms.
    cairo_transform(cr, &m);
}

Path layerShape(const Rect& bounds, double radius) {
    Path p;
    p.addRoundedRect(bounds, radius);
    return p;
}

void drawLayerShadow(cairo_t* cr, const View& view, const Rect& bounds, double scale) {
    const LayerStyle& l = view.layer();
    // The colour's alpha and the layer's opacity multiply: 0.5 and 0.4 give 0.2. The radius is
    // turned into pixels and halved, so 4 points at scale 2 pass on 4.
    Color shadow = view.presentationShadowColor();
    paintBlurredShadow(
        cr,
        [&](cairo_t* c) {
            (l.shadowPath ? *l.shadowPath : layerShape(bounds, l.cornerRadius)).replay(c);
            cairo_fill(c);
        },
        l.shadowOffset, l.shadowRadius * scale / 2,
        shadow.withAlpha(shadow.alpha * l.shadowOpacity));
}

void drawSublayer(cairo_t* cr, const Sublayer& s) {
    if (s.hidden || s.opacity <= 0)
        return;
    cairo_save(cr);
    Path shape = layerShape(s.frame, s.cornerRadius);
    // A sublayer draws only inside its frame: clipped to it (with room for antialiased edges),
    // the group is a scratch surface of that size instead of one the size of the window.
    const Rect reach = s.frame.insetBy(-2, -2);
    cairo_rectangle(cr, reach.x(), reach.y(), reach.width(), reach.height());
    cairo_clip(cr);
    // Background, contents and border overlap; grouping them applies the opacity once to the
    // finished picture.
    cairo_push_group(cr);
    if (!s.backgroundColor.isClear()) {
        shape.replay(cr);
        setSourceColor(cr, s.backgroundColor);
        cairo_fill(cr);
    }
    if (s.contents)
        s.contents->drawInRect(cr, s.frame);
    if (s.borderWidth > 0) {
        // A stroke is centred on its path, so insetting by half the width keeps it inside the
        // frame: a border of 2 on a 100-wide frame follows a 98-wide path.
        layerShape(s.frame.insetBy(s.borderWidth / 2, s.borderWidth / 2), s.cornerRadius)
            .replay(cr);
        cairo_set_line_width(cr, s.borderWidth);
        setSourceColor(cr, s.borderColor);
        cairo_stroke(cr);
    }
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, s.opacity);
    cairo_restore(cr);
}

}  // namespace

void renderView(cairo_t* cr, View& view, double scale) {
    if (view.isHidden())
        return;
    double alpha = view.presentationAlpha();
    if (alpha <= 0.001)
        return;
    cairo_save(cr);
    // The root has no superview to be placed in, so its bounds origin is moved to the context's
    // origin instead.
    if (view.superview())
        setMatrix(cr, view.transformToSuperview(true));
    else
        cairo_translate(cr, -view.bounds().x(), -view.bounds().y());
    Rect b = view.presentationBounds();
    const LayerStyle& l = view.layer();

    // Painted before the clip is set, which would cut off the part outside the bounds.
    if (l.shadowOpacity > 0)
        drawLayerShadow(cr, view, b, scale);
    // Only a translucent view needs its own group (its content is faded as a whole); an opaque
    // one draws straight into its parent's, which gives the same picture without a window-sized
    // scratch surface per view.
    const bool group = alpha < 1;
    if (group)
        cairo_push_group(cr);
    Path shape = layerShape(b, l.cornerRadius);
    bool clip = view.clipsToBounds();
    // This inner save holds the clip, which is lifted again before the border is stroked over the
    // children.
    cairo_save(cr);
    if (clip) {
        shape.replay(cr);
        cairo_clip(cr);
    }
    // A pattern image takes precedence over the background colour.
    if (auto pattern = view.backgroundPatternImage()) {
        cairo_save(cr);
        shape.replay(cr);
        cairo_clip(cr);
        cairo_pattern_t* p = cairo_pattern_create_for_surface(pattern->surface());
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_matrix_t m;
        // A pattern matrix maps user space to the image, so a scale of 2 makes a tile 40 units
        // wide repeat every 20 points.
        cairo_matrix_init_scale(&m, pattern->scale(), pattern->scale());
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(cr, p);
        cairo_paint(cr);
        // The context holds its own reference to the source, so this one can be dropped here.
        cairo_pattern_destroy(p);
        cairo_restore(cr);
    } else if (!view.backgroundColor().isClear()) {
        shape.replay(cr);
        setSourceColor(cr, view.backgroundColor());
        cairo_fill(cr);
    }
    for (auto& s : l.sublayers)
        drawSublayer(cr, s);
    cairo_save(cr);
    view.draw(cr, b);
    cairo_restore(cr);
    // The path is not part of the state Cairo saves, so anything draw() left over would otherwise
    // join the next shape.
    cairo_new_path(cr);
    // Loops over a copy, so a change to the subview list during drawing does not disturb it. Later
    // children cover earlier ones.
    auto children = view.subviews();
    for (auto& child : children)
        renderView(cr, *child, scale);
    cairo_restore(cr);
    if (l.borderWidth > 0) {
        layerShape(b.insetBy(l.borderWidth / 2, l.borderWidth / 2), l.cornerRadius).replay(cr);
        cairo_set_line_width(cr, l.borderWidth);
        setSourceColor(cr, l.borderColor);
        cairo_stroke(cr);
    }
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

namespace {
std::function<void(View&)>& renderInspector() {
    static std::function<void(View&)> inspector;
    return inspector;
}
}  // namespace

void setBitmapRenderInspector(std::function<void(View& root)> inspector) {
    renderInspector() = std::move(inspector);
}

void BitmapRenderer::render(View& root) {
    // Comes first so that the inspector and the drawing both see final frames.
    root.layoutIfNeeded();
    if (renderInspector())
        renderInspector()(root);
    cairo_t* cr = context_.cairo();
    cairo_save(cr);
    // Makes the whole bitmap transparent, so nothing of an earlier render shows through; the
    // restore brings back the normal operator.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    renderView(cr, root, context_.scale());
    // A window's status bar lies above all its screens.
    if (auto* window = dynamic_cast<Window*>(&root); window && window->statusBar()) {
        View& bar = *window->statusBar();
        cairo_save(cr);
        // renderView() puts a view without a superview at the origin, so the bar's position in the
        // window is applied here.
        cairo_translate(cr, bar.frame().x() - root.bounds().x(),
                        bar.frame().y() - root.bounds().y());
        renderView(cr, bar, context_.scale());
        cairo_restore(cr);
    }
}

bool writeSnapshotPng(View& root, double scale, const std::string& path) {
    // The bitmap is sized before render() lays the tree out, so root needs its final bounds by
    // now.
    BitmapRenderer renderer(root.bounds().size, scale);
    renderer.render(root);
    if (!renderer.context().writePng(path)) {
        ESLog("Could not write snapshot: %s", path.c_str());
        return false;
    }
    return true;
}

}  // namespace nembrix
