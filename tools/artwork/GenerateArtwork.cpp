// Draws the application's artwork (buttons, bars, panels, switch, slider, lamps, tiles) as clean
// vector shapes and writes each picture at scale 1 ("name.png") and 2 ("name@2x.png").
//
//   nembrix-artwork OUTPUT_DIR

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/Paths.h"
#include "platform/BitmapContext.h"
#include "platform/Text.h"

using namespace nembrix;

namespace {

// Builds a list of small pictures, each held as a name, a size in points and a closure that paints
// it, and renders every one to PNG twice. The add functions and small factories fill the list in
// catalogue(), and main walks it, giving each closure a fresh BitmapContext for each scale. A
// closure gets the same point size at both scales, so its coordinates are in points and only the
// context knows the pixel density. Colours, widths and caps left set by one picture can't reach
// the next, but within a closure a clip or shadow must be undone before later shapes are painted.
struct Artwork {
    // Becomes the file name, with only the scale suffix and extension added, so it has to be
    // unique in the catalogue.
    std::string name;
    Size size;
    // Runs in main, after the function that created it has returned, so whatever it needs from
    // there must be captured by value.
    std::function<void(BitmapContext&, Size)> draw;
};

// Components run from 0 to 1, and alpha defaults to opaque.
Color rgb(double r, double g, double b, double a = 1) {
    return {r, g, b, a};
}
// Scales the three colour components and keeps alpha, so a translucent colour stays just as
// translucent. Nothing is clamped: a factor from 0 to 1 keeps the result in range. With 0.7,
// (0.92, 0.30, 0.28) becomes (0.644, 0.21, 0.196).
Color darker(const Color& c, double k) {
    return {c.red * k, c.green * k, c.blue * k, c.alpha};
}

// A recessed dark track (switch and delay selector backgrounds) with a faint light rim.
void darkTrack(BitmapContext& g, Size s, double bottomGrey) {
    Path track;
    // The half point inset puts the 1 point stroke below wholly inside the picture: centred on
    // 0.5, it covers 0 to 1. On the edge itself, its outer half would be lost.
    track.addRoundedRect({0.5, 0.5, s.width - 1, s.height - 1}, 8);
    // The clip keeps the gradient inside the rounded corners. It is dropped again before the rim
    // is stroked, since it would cut away the outer half of that line.
    g.saveState();
    g.clipToPath(track);
    // The bottom colour leans slightly to blue: a `bottomGrey` of 0.22 gives (0.22, 0.23, 0.26).
    g.drawLinearGradient(
        {{0, rgb(0.05, 0.05, 0.06)}, {1, rgb(bottomGrey, bottomGrey + 0.01, bottomGrey + 0.04)}},
        {0, 0}, {0, s.height});
    g.restoreState();
    g.setStrokeColor(Color::white().withAlpha(0.3));
    g.setLineWidth(1);
    g.strokePath(track);
}

// A glossy rounded pill: vertical gradient from `top` to `bottom`, a light rim and a soft
// highlight over the upper half.
void pill(BitmapContext& g, const Rect& r, double radius, const Color& top, const Color& bottom,
          double rimAlpha = 0.45) {
    Path shape;
    shape.addRoundedRect(r.insetBy(0.5, 0.5), radius);
    g.saveState();
    g.clipToPath(shape);
    // Painted first, as the opaque or translucent body; the gloss and both outlines go over it.
    g.drawLinearGradient({{0, top}, {1, bottom}}, {0, r.minY()}, {0, r.maxY()});
    Path gloss;
    // Sits 1.5 points in from the pill's edge, with the corner radius reduced by the same amount.
    // For a 28 point high pill it spans 1.5 to 14.1.
    gloss.addRoundedRect({r.x() + 1.5, r.y() + 1.5, r.width() - 3, r.height() * 0.45},
                         radius - 1.5);
    // Clips combine, so the highlight is held to the part common to the gloss and the pill's own
    // shape. The single restore below removes both.
    g.clipToPath(gloss);
    // The fade is measured from the pill's top and not from the gloss's, so the gloss begins a
    // little into it. At 28 points high the fade is 12.6 long, and at 1.5 the alpha is already
    // about 0.25 instead of 0.28.
    g.drawLinearGradient({{0, Color::white().withAlpha(0.28)}, {1, Color::white().withAlpha(0.04)}},
                         {0, r.minY()}, {0, r.minY() + r.height() * 0.45});
    g.restoreState();
    g.setStrokeColor(Color::black().withAlpha(0.55));
    g.setLineWidth(1);
    g.strokePath(shape);
    Path rim;
    // This line lies directly inside the dark outline: that one covers 0 to 1 point from the edge,
    // this one 1 to 2. The radius is held at zero or above for pills with nearly square corners.
    rim.addRoundedRect(r.insetBy(1.5, 1.5), std::max(0.0, radius - 1));
    // Only half of `rimAlpha` reaches the picture, so the default 0.45 paints at 0.225.
    g.setStrokeColor(Color::white().withAlpha(rimAlpha * 0.5));
    g.strokePath(rim);
}

// The colours and radius are copied into the closure, while the pill's extent comes from the size
// passed at drawing time and fills the whole picture.
Artwork button(const std::string& name, Size size, Color top, Color bottom, double radius) {
    return {name, size, [=](BitmapContext& g, Size s) {
                pill(g, {0, 0, s.width, s.height}, radius, top, bottom);
            }};
}

// Adds two pictures of the same size and shape. The touched one has both gradient ends at 70
// percent brightness; its gloss and outlines are unchanged, since pill() paints those in fixed
// white and black. Both names are passed in full because the touched name isn't always the normal
// one with an ending added, as in "btnLandscapeTouchHigher".
void addButtonFamily(std::vector<Artwork>& out, const std::string& normal, const std::string& touch,
                     Size size, Color top, Color bottom, double radius) {
    out.push_back(button(normal, size, top, bottom, radius));
    out.push_back(button(touch, size, darker(top, 0.7), darker(bottom, 0.7), radius));
}

// Nothing varies from left to right, so the picture can be stretched sideways without visible
// change. The one point light line on top and the black one at the bottom lie over the gradient
// and have to follow it.
Artwork bar(const std::string& name, Size size) {
    return {name, size, [](BitmapContext& g, Size s) {
                g.drawLinearGradient({{0, rgb(0.24, 0.26, 0.30)}, {1, rgb(0.08, 0.09, 0.11)}},
                                     {0, 0}, {0, s.height});
                g.setFillColor(Color::white().withAlpha(0.18));
                g.fillRect({0, 0, s.width, 1});
                g.setFillColor(Color::black());
                g.fillRect({0, s.height - 1, s.width, 1});
            }};
}

// Paints a dark ring, a shaded disc within it and a small reflection. When `lit` is false, `core`
// has no effect: the disc takes a fixed grey and there is no glow.
Artwork lamp(const std::string& name, Color core, bool lit) {
    return {name, {24, 24}, [=](BitmapContext& g, Size s) {
                Point c{s.width / 2, s.height / 2};
                Path outer;
                outer.addArc(c, 10.5, 0, 2 * M_PI);
                outer.close();
                g.setFillColor(rgb(0.05, 0.05, 0.05));
                // With no offset the shadow spreads evenly round the disc, which makes it a glow
                // in the lamp's colour.
                if (lit)
                    g.setShadow({0, 0}, 4, core.withAlpha(0.9));
                g.fillPath(outer);
                // The shadow would otherwise apply to the later fills too, and the reflection
                // would get a glow of its own.
                g.clearShadow();
                Path inner;
                inner.addArc(c, 8.5, 0, 2 * M_PI);
                inner.close();
                g.saveState();
                g.clipToPath(inner);
                Color top = lit ? core : rgb(0.3, 0.3, 0.32);
                // The top end is brightened by 0.35 with a cap at 1, the bottom end darkened to 55
                // percent. For the red lamp, (0.95, 0.1, 0.08) runs from (1, 0.45, 0.43) down to
                // about (0.52, 0.06, 0.04).
                g.drawLinearGradient(
                    {{0, Color{std::min(1.0, top.red + 0.35), std::min(1.0, top.green + 0.35),
                               std::min(1.0, top.blue + 0.35), 1}},
                     {1, darker(top, 0.55)}},
                    {0, c.y - 8.5}, {0, c.y + 8.5});
                g.restoreState();
                Path shine;
                // Needs no clip: its centre is about 4.3 points from the lamp's, so with its
                // radius of 2.5 it reaches 6.8, inside the disc's 8.5.
                shine.addArc({c.x - 2.5, c.y - 3.5}, 2.5, 0, 2 * M_PI);
                shine.close();
                g.setFillColor(Color::white().withAlpha(lit ? 0.7 : 0.25));
                g.fillPath(shine);
            }};
}

// The pattern repeats when the height is a multiple of half the width, which the square tiles used
// here satisfy.
Artwork tile(const std::string& name, Size size, Color base, Color line) {
    return {name, size, [=](BitmapContext& g, Size s) {
                g.setFillColor(base);
                g.fillRect({0, 0, s.width, s.height});
                g.setStrokeColor(line);
                g.setLineWidth(1);
                // Diagonals that meet across tile edges so the pattern has no seams.
                for (double k = -s.width; k <= s.width; k += s.width / 2) {
                    // In a 16 point tile `k` takes -16, -8, 0, 8 and 16. The line for 8 leaves the
                    // right edge at y = 8, exactly where the line for -8 enters on the left. The
                    // lines for -16 and 16 only touch a corner, but their stroke width fills in
                    // the bit of the neighbouring tile's diagonal that spills over there.
                    Path p;
                    p.moveTo({k, s.height});
                    p.lineTo({k + s.height, 0});
                    g.strokePath(p);
                }
            }};
}

// The editing screens' icons, the processing spinner and the shadow under the navigation bar.
void addEditorArtwork(std::vector<Artwork>& a) {
    const Color ink = Color::white().withAlpha(0.95);
    // The coordinates are fixed for a 24 point square and the size argument is ignored, so
    // changing the size alone would not rescale the icon. The same holds for the other icons whose
    // closure leaves its Size unnamed.
    a.push_back({"iconTrash", {24, 24}, [=](BitmapContext& g, Size) {
                     g.setStrokeColor(ink);
                     g.setLineWidth(2);
                     g.setLineCap(LineCap::Round);
                     g.setLineJoin(LineJoin::Round);
                     Path lid;
                     lid.moveTo({4, 6});
                     lid.lineTo({20, 6});
                     // The moveTo starts a separate line, so the handle joins the same stroke as
                     // the lid.
                     lid.moveTo({9.5, 6});
                     lid.lineTo({10, 3.5});
                     lid.lineTo({14, 3.5});
                     lid.lineTo({14.5, 6});
                     g.strokePath(lid);
                     Path can;
                     // The sides narrow from 12 points apart at the top to 9.6 at the bottom, and
                     // the path stays open so that a gap remains under the lid.
                     can.moveTo({6, 8.5});
                     can.lineTo({7.2, 21});
                     can.lineTo({16.8, 21});
                     can.lineTo({18, 8.5});
                     for (double x : {10.0, 14.0}) {
                         can.moveTo({x, 10.5});
                         can.lineTo({x, 18.5});
                     }
                     g.strokePath(can);
                 }});
    a.push_back({"iconRefresh", {24, 24}, [=](BitmapContext& g, Size) {
                     g.setStrokeColor(ink);
                     // Both colours are needed, as the arc is stroked and the arrow head is
                     // filled.
                     g.setFillColor(ink);
                     g.setLineWidth(2.2);
                     g.setLineCap(LineCap::Round);
                     Path arc;
                     // The angles are in radians and leave roughly a quarter of the circle open.
                     // The arc starts near (19, 9.9), inside the triangle below, which therefore
                     // hides the line's round end.
                     arc.addArc({12, 12.5}, 7.5, -0.35, 4.4);
                     g.strokePath(arc);
                     // The arrow head at the start of the arc, pointing along it.
                     Path head;
                     head.moveTo({21.5, 6});
                     head.lineTo({20.8, 13.2});
                     head.lineTo({14.6, 9.6});
                     head.close();
                     g.fillPath(head);
                 }});
    a.push_back({"processingActivity", {64, 64}, [](BitmapContext& g, Size s) {
                     // Twelve dots fading round the circle: turned, it reads as motion.
                     for (int i = 0; i < 12; ++i) {
                         const double angle = i * M_PI / 6;
                         Path dot;
                         // The radius grows from 3 to 5.75. The largest dot reaches 29.75 points
                         // from the centre, within the 32 available, and neighbours about 12.4
                         // apart don't touch.
                         dot.addArc({s.width / 2 + 24 * std::cos(angle),
                                     s.height / 2 + 24 * std::sin(angle)},
                                    3 + i * 0.25, 0, 2 * M_PI);
                         // Alpha climbs from 0.15 for the first dot to 1 for the last; dot 5 gets
                         // about 0.54.
                         g.setFillColor(rgb(0.55, 0.8, 1.0, 0.15 + 0.85 * i / 11.0));
                         g.fillPath(dot);
                     }
                 }});
    // Fades downwards only, so it can be repeated or stretched to any width.
    a.push_back({"topBarShadow", {4, 4}, [](BitmapContext& g, Size s) {
                     g.drawLinearGradient(
                         {{0, Color::black().withAlpha(0.55)}, {1, Color::black().withAlpha(0)}},
                         {0, 0}, {0, s.height});
                 }});
}

// The gallery's artwork.
void addGalleryArtwork(std::vector<Artwork>& a) {
    // The photo frame around each grid thumbnail: a white border with a dark outline and a soft
    // shadow below (the thicker bottom cap), transparent inside. Stretched by caps of 3, 4, 6 and
    // 4 points, so the border and the shadow keep their thickness at any size. The grid centres
    // the photo with 6 points to spare each way while the frame ends 4 points above the bottom:
    // the outline must reach 2 points above the frame's bottom edge so the photo ends under it,
    // leaving 2 points of shadow.
    a.push_back({"imgFrame", {24, 24}, [](BitmapContext& g, Size s) {
                     // For the 24 point picture this is 22: the frame ends there and the last two
                     // rows belong to the shadow.
                     const double bottom = s.height - 2;
                     for (int i = 0; i < 2; ++i) {
                         g.setFillColor(Color::black().withAlpha(0.35 - 0.1 * i));
                         // The second row is fainter and one point shorter at each end: row 22
                         // spans x 1 to 23 at alpha 0.35, row 23 spans 2 to 22 at 0.25.
                         g.fillRect({1.0 + i, bottom + i, s.width - 2.0 - 2 * i, 1});
                     }
                     Path outline;
                     // Stroked at 1 point, the outline covers 0 to 1 at the top and 21 to 22 at
                     // the bottom, right above the shadow.
                     outline.addRect({0.5, 0.5, s.width - 1, bottom - 1});
                     g.setStrokeColor(Color::black().withAlpha(0.6));
                     g.setLineWidth(1);
                     g.strokePath(outline);
                     Path border;
                     // At 1.5 points wide this stroke covers 1 to 2.5, so it meets the outline
                     // with neither gap nor overlap. At the bottom it begins at 19.5, making
                     // border, outline and shadow 4.5 points deep, which fits in the bottom cap of
                     // 6.
                     border.addRect({1.75, 1.75, s.width - 3.5, bottom - 3.5});
                     g.setStrokeColor(rgb(0.96, 0.96, 0.94));
                     g.setLineWidth(1.5);
                     g.strokePath(border);
                 }});
    // Bar icons: a camera, a back arrow, and the check mark of a marked grid picture.
    const Color ink = Color::white().withAlpha(0.95);
    a.push_back({"camera", {28, 22}, [=](BitmapContext& g, Size s) {
                     Path body;
                     body.addRoundedRect({1, 5, s.width - 2, s.height - 6}, 3);
                     g.setFillColor(ink);
                     g.fillPath(body);
                     // The raised part spans y 2 to 6 and the body starts at 5; the shared point
                     // keeps a gap from showing between them.
                     g.fillRect({9, 2, 10, 4});
                     Path lens;
                     // The added 2 centres the lens on the body, which spans y 5 to 21, and not on
                     // the whole picture.
                     lens.addArc({s.width / 2, s.height / 2 + 2}, 5, 0, 2 * M_PI);
                     lens.close();
                     g.setFillColor(rgb(0.2, 0.22, 0.26));
                     g.fillPath(lens);
                 }});
    a.push_back({"backico", {24, 24}, [=](BitmapContext& g, Size) {
                     g.setStrokeColor(ink);
                     g.setLineWidth(2.5);
                     g.setLineCap(LineCap::Round);
                     g.setLineJoin(LineJoin::Round);
                     Path arrow;
                     arrow.moveTo({14, 5});
                     arrow.lineTo({7, 12});
                     arrow.lineTo({14, 19});
                     // The shaft starts at the arrow's tip. Being in one path with the head, it is
                     // stroked in one go, so the translucent ink doesn't get denser where they
                     // meet.
                     arrow.moveTo({7, 12});
                     arrow.lineTo({19, 12});
                     g.strokePath(arrow);
                 }});
    a.push_back({"check", {24, 24}, [](BitmapContext& g, Size s) {
                     Path disc;
                     disc.addArc({s.width / 2, s.height / 2}, 10.5, 0, 2 * M_PI);
                     disc.close();
                     g.setFillColor(rgb(0.2, 0.55, 0.95));
                     // Only the disc casts a shadow, one point downwards; it is cleared before the
                     // ring and the tick are drawn.
                     g.setShadow({0, 1}, 1.5, Color::black().withAlpha(0.6));
                     g.fillPath(disc);
                     g.clearShadow();
                     g.setStrokeColor(Color::white());
                     g.setLineWidth(1.5);
                     // Uses the disc's path again: the white ring covers radius 9.75 to 11.25, so
                     // it still fits in the 12 points from centre to edge.
                     g.strokePath(disc);
                     Path tick;
                     tick.moveTo({7, 12.5});
                     tick.lineTo({10.5, 16});
                     tick.lineTo({17, 8.5});
                     g.setLineWidth(2.5);
                     g.setLineCap(LineCap::Round);
                     g.setLineJoin(LineJoin::Round);
                     g.strokePath(tick);
                 }});
}

// A rounded square icon in `colour` with a white letter or sign in the middle.
Artwork letterIcon(const std::string& name, Color top, Color bottom, const std::string& sign) {
    // The closure keeps its own copy of `sign`, so callers can pass a literal whose temporary
    // string is gone by the time of drawing.
    return {name, {36, 36}, [=](BitmapContext& g, Size s) {
                Path square;
                square.addRoundedRect({1, 1, s.width - 2, s.height - 2}, 7);
                g.saveState();
                g.clipToPath(square);
                g.drawLinearGradient({{0, top}, {1, bottom}}, {0, 0}, {0, s.height});
                // The clip has to end here, or it would cut the outline stroked along the same
                // path.
                g.restoreState();
                g.setStrokeColor(Color::black().withAlpha(0.5));
                g.strokePath(square);
                TextStyle style;
                style.font = Font::boldSystemFont(22);
                style.alignment = TextAlignment::Center;
                drawText(g.cairo(), sign, style, Color::white(), {0, 0, s.width, s.height});
            }};
}

// The share screen's artwork: target icons, the row background, its button and the shadow under
// the bars.
void addSharingArtwork(std::vector<Artwork>& a) {
    a.push_back({"shareMailIcon", {36, 36}, [](BitmapContext& g, Size s) {
                     Path envelope;
                     envelope.addRoundedRect({3, 8, s.width - 6, s.height - 16}, 3);
                     g.setFillColor(rgb(0.93, 0.93, 0.9));
                     g.fillPath(envelope);
                     g.setStrokeColor(rgb(0.35, 0.35, 0.4));
                     g.setLineWidth(1.5);
                     g.strokePath(envelope);
                     Path flap;
                     flap.moveTo({4, 9});
                     // The flap's point lies at (18, 20), just below the middle of the envelope,
                     // which spans y 8 to 28. Its lines use the colour and width set for the
                     // outline.
                     flap.lineTo({s.width / 2, s.height / 2 + 2});
                     flap.lineTo({s.width - 4, 9});
                     g.strokePath(flap);
                 }});
    a.push_back(letterIcon("shareFcbkIcon", rgb(0.3, 0.42, 0.7), rgb(0.2, 0.3, 0.55), "f"));
    a.push_back(letterIcon("shareTwitterIcon", rgb(0.4, 0.75, 0.95), rgb(0.2, 0.55, 0.85), "t"));
    a.push_back(
        letterIcon("shareInstagramIcon", rgb(0.85, 0.35, 0.55), rgb(0.55, 0.25, 0.7), "\u25CE"));
    a.push_back({"shareCameraIcon", {36, 36}, [](BitmapContext& g, Size s) {
                     Path body;
                     body.addRoundedRect({3, 10, s.width - 6, s.height - 18}, 4);
                     g.setFillColor(rgb(0.8, 0.82, 0.86));
                     g.fillPath(body);
                     g.fillRect({11, 7, 10, 4});
                     Path lens;
                     // The body spans y 10 to 28, so the added 1 puts the lens at its middle, 19.
                     lens.addArc({s.width / 2, s.height / 2 + 1}, 6, 0, 2 * M_PI);
                     lens.close();
                     g.setFillColor(rgb(0.15, 0.16, 0.2));
                     g.fillPath(lens);
                 }});
    a.push_back({"shareCellBackground", {16, 50}, [](BitmapContext& g, Size s) {
                     g.drawLinearGradient({{0, rgb(0.22, 0.23, 0.26)}, {1, rgb(0.15, 0.16, 0.18)}},
                                          {0, 0}, {0, s.height});
                     // With rows stacked, the dark last line of one lies against this light first
                     // line of the next and together they form the divider.
                     g.setFillColor(Color::white().withAlpha(0.12));
                     g.fillRect({0, 0, s.width, 1});
                     g.setFillColor(Color::black().withAlpha(0.6));
                     g.fillRect({0, s.height - 1, s.width, 1});
                 }});
    addButtonFamily(a, "shareBtn", "shareBtnTouch", {50, 32}, rgb(0.35, 0.55, 0.85),
                    rgb(0.15, 0.3, 0.6), 6);
}

// The order of entries decides only the order of writing. The closures copy the colours they use,
// as these locals are gone before anything is drawn.
std::vector<Artwork> catalogue() {
    std::vector<Artwork> a;
    // In each pair, 0 is the top of a gradient and 1 the bottom. The touched looks are derived
    // from them, so a change here carries over to those as well.
    const Color grey0 = rgb(0.50, 0.52, 0.56), grey1 = rgb(0.24, 0.25, 0.28);
    const Color red0 = rgb(0.92, 0.30, 0.28), red1 = rgb(0.60, 0.07, 0.07);
    const Color blue0 = rgb(0.35, 0.62, 0.98), blue1 = rgb(0.08, 0.30, 0.70);
    const Color yellow0 = rgb(1.0, 0.88, 0.35), yellow1 = rgb(0.88, 0.62, 0.05);

    a.push_back({"dialogBack", {60, 60}, [](BitmapContext& g, Size s) {
                     Path shape;
                     // The 1.5 point outline is centred one point from the edge and covers 0.25 to
                     // 1.75, so it isn't cut off.
                     shape.addRoundedRect({1, 1, s.width - 2, s.height - 2}, 12);
                     g.saveState();
                     g.clipToPath(shape);
                     g.drawLinearGradient(
                         {{0, rgb(0.20, 0.22, 0.27, 0.97)}, {1, rgb(0.07, 0.08, 0.10, 0.97)}},
                         {0, 0}, {0, s.height});
                     g.restoreState();
                     g.setStrokeColor(Color::white().withAlpha(0.35));
                     g.setLineWidth(1.5);
                     g.strokePath(shape);
                 }});
    addButtonFamily(a, "bottomBarBtn", "bottomBarBtnTouch", {60, 41}, grey0, grey1, 8);
    addButtonFamily(a, "bottomBarBtnRed", "bottomBarBtnRedTouch", {60, 41}, red0, red1, 8);
    addButtonFamily(a, "bottomBarBtnYellow", "bottomBarBtnYellowTouch", {60, 41}, yellow0, yellow1,
                    8);

    addButtonFamily(a, "barBtn", "barBtnTouch", {50, 36}, grey0, grey1, 6);
    addButtonFamily(a, "barBtnRed", "barBtnRedTouch", {50, 36}, red0, red1, 6);
    addButtonFamily(a, "barBtnBlue", "barBtnBlueTouch", {50, 36}, blue0, blue1, 6);
    addButtonFamily(a, "barBtnYellow", "barBtnYellowTouch", {50, 36}, yellow0, yellow1, 6);
    addButtonFamily(a, "btnLandscape", "btnLandscapeTouch", {50, 28}, grey0, grey1, 5);
    addButtonFamily(a, "btnRedLandscape", "btnRedLandscapeTouch", {50, 28}, red0, red1, 5);
    addButtonFamily(a, "btnBlueLandscape", "btnBlueLandscapeTouch", {50, 28}, blue0, blue1, 5);
    addButtonFamily(a, "btnYellowLandscape", "btnYellowLandscapeTouch", {50, 28}, yellow0, yellow1,
                    5);
    // Variants of the 28 point landscape button, one 4 points higher and one 4 points lower. The
    // lower one keeps the corner radius of 5.
    addButtonFamily(a, "btnLandscapeHigher", "btnLandscapeTouchHigher", {50, 32}, grey0, grey1, 6);
    addButtonFamily(a, "btnLandscapeLower", "btnLandscapeTouchLower", {50, 24}, grey0, grey1, 5);

    a.push_back(bar("topBar", {40, 44}));
    a.push_back(bar("topBarLand", {40, 32}));
    a.push_back(button("segmented", {40, 30}, grey0, grey1, 6));
    a.push_back(button("segmentedActive", {40, 30}, blue0, blue1, 6));
    a.push_back(button("segmentedLand", {40, 24}, grey0, grey1, 5));
    a.push_back(button("segmentedLandActive", {40, 24}, blue0, blue1, 5));
    for (auto [name, height] :
         {std::pair{"segmentedDiv", 30.0}, std::pair{"segmentedLandDiv", 24.0}}) {
        // The closure needs no capture: the height is stored in the entry's size and comes back as
        // `s`.
        a.push_back({name, {1, height}, [](BitmapContext& g, Size s) {
                         g.setFillColor(Color::black().withAlpha(0.6));
                         g.fillRect({0, 0, s.width, s.height});
                     }});
    }

    // The timer switch: a dark track, and a knob whose neutral body is tinted red (off) or
    // green (on) by the looks laid over it.
    a.push_back({"switchBack", {100, 36}, [](BitmapContext& g, Size s) { darkTrack(g, s, 0.22); }});
    // This body and the two tints share one size and radius, so a tint laid over it covers it
    // exactly. The tints' gradients have alpha 0.9 and let a little of the neutral shading
    // through.
    a.push_back(
        {"switchNeutral", {44, 28}, [=](BitmapContext& g, Size s) {
             pill(g, {0, 0, s.width, s.height}, 6, rgb(0.85, 0.86, 0.88), rgb(0.55, 0.56, 0.6));
         }});
    a.push_back(
        {"switchOff", {44, 28}, [=](BitmapContext& g, Size s) {
             pill(g, {0, 0, s.width, s.height}, 6, red0.withAlpha(0.9), red1.withAlpha(0.9));
         }});
    a.push_back({"switchOn", {44, 28}, [=](BitmapContext& g, Size s) {
                     pill(g, {0, 0, s.width, s.height}, 6, rgb(0.45, 0.9, 0.4, 0.9),
                          rgb(0.1, 0.5, 0.1, 0.9));
                 }});

    a.push_back(
        {"selectTimeBack", {240, 32}, [](BitmapContext& g, Size s) { darkTrack(g, s, 0.2); }});
    // As high as the track above and with the same corner radius, so it fits flush at either end.
    // Its gradient is slightly transparent and lets the track show through.
    a.push_back(
        {"selectTimeInverted", {52, 32}, [=](BitmapContext& g, Size s) {
             pill(g, {0, 0, s.width, s.height}, 8, blue0.withAlpha(0.85), blue1.withAlpha(0.85));
         }});

    a.push_back(lamp("ledOffUpdated", rgb(0.3, 0.3, 0.3), false));
    a.push_back(lamp("ledRed", rgb(0.95, 0.1, 0.08), true));
    a.push_back(lamp("ledGreen", rgb(0.15, 0.9, 0.2), true));

    // In both tiles the lines are lighter than the base by 0.04 in each component. They lie 8
    // points apart horizontally in the small tile and 16 in the bigger one.
    a.push_back(tile("backgroundSmall", {16, 16}, rgb(0.13, 0.14, 0.16), rgb(0.17, 0.18, 0.2)));
    a.push_back(tile("settingsBackBigger", {32, 32}, rgb(0.19, 0.2, 0.23), rgb(0.23, 0.24, 0.27)));
    addEditorArtwork(a);
    addGalleryArtwork(a);
    addSharingArtwork(a);
    return a;
}

}  // namespace

// Returns 2 for wrong usage, 1 when the directory or a picture can't be written, and 0 when the
// whole catalogue is done.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: nembrix-artwork OUTPUT_DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    if (!makeDirectories(dir)) {
        std::fprintf(stderr, "cannot create %s\n", dir.c_str());
        return 1;
    }
    int written = 0;
    // The list is a temporary, but the range-based for keeps it alive until the loop ends, so
    // `art` stays valid.
    for (const auto& art : catalogue()) {
        for (int scale : {1, 2}) {
            // A new context for each scale means the second rendering starts from a blank picture
            // and default settings instead of painting over the first.
            BitmapContext g(art.size, scale);
            art.draw(g, art.size);
            std::string file = art.name + (scale == 2 ? "@2x.png" : ".png");
            if (!g.writePng(joinPath(dir, file))) {
                std::fprintf(stderr, "cannot write %s\n", file.c_str());
                // Stops at the first failure. Pictures written before it stay in the directory, so
                // a failed run can leave a partial set.
                return 1;
            }
            // Counts files and not catalogue entries, so the total printed is twice the number of
            // entries.
            ++written;
        }
    }
    std::printf("%d pictures written to %s\n", written, dir.c_str());
    return 0;
}
