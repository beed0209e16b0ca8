#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <opencv2/imgproc.hpp>

#include "common/Log.h"
#include "imageio/PngCodec.h"
#include "platform/BitmapContext.h"
#include "platform/Renderer.h"
#include "platform/RunLoop.h"
#include "test_support/TempDir.h"

using namespace nembrix;

namespace {
cv::Vec4b at(const cv::Mat& m, int x, int y) {
    return m.at<cv::Vec4b>(y, x);
}
void expectColor(const cv::Mat& m, int x, int y, int r, int g, int b, int a, int tol = 2) {
    cv::Vec4b p = at(m, x, y);
    EXPECT_NEAR(p[0], r, tol) << "at " << x << "," << y;
    EXPECT_NEAR(p[1], g, tol) << "at " << x << "," << y;
    EXPECT_NEAR(p[2], b, tol) << "at " << x << "," << y;
    EXPECT_NEAR(p[3], a, tol) << "at " << x << "," << y;
}

// A white 20-point card in the middle of a 60-point `root`, casting a shadow 6 points down.
std::shared_ptr<View> shadowedCard(View& root) {
    auto card = View::create<View>(Rect{20, 20, 20, 20});
    card->setBackgroundColor(Color::white());
    card->layer().shadowOpacity = 1;
    card->layer().shadowOffset = {0, 6};
    card->layer().shadowRadius = 2;
    root.addSubview(card);
    return card;
}
}  // namespace

TEST(DrawingTest, FillsAreScaledAndStraightAlphaComesBack) {
    BitmapContext g({10, 10}, 2);
    g.setFillColor({1, 0, 0, 0.5});
    g.fillRect({0, 0, 5, 10});
    cv::Mat px = g.rgbaPixels();
    ASSERT_EQ(px.cols, 20);
    expectColor(px, 9, 5, 255, 0, 0, 128);
    expectColor(px, 10, 5, 0, 0, 0, 0);
}

TEST(DrawingTest, StrokeWidthCapsAndClip) {
    BitmapContext g({40, 40});
    Path line;
    line.moveTo({10, 20});
    line.lineTo({30, 20});
    g.setStrokeColor(Color::white());
    g.setLineWidth(4);
    g.setLineCap(LineCap::Butt);
    g.strokePath(line);
    cv::Mat px = g.rgbaPixels();
    EXPECT_EQ(at(px, 20, 18)[3], 255);
    EXPECT_EQ(at(px, 20, 23)[3], 0);
    EXPECT_EQ(at(px, 8, 20)[3], 0);  // butt caps end at the points
    g.setLineCap(LineCap::Round);
    Path clip;
    clip.addRect({0, 0, 20, 40});
    g.saveState();
    g.clipToPath(clip);
    Path line2;
    line2.moveTo({10, 30});
    line2.lineTo({30, 30});
    g.strokePath(line2);
    g.restoreState();
    px = g.rgbaPixels();
    EXPECT_GT(at(px, 8, 30)[3], 150);  // round cap reaches beyond the end
    EXPECT_EQ(at(px, 25, 30)[3], 0);   // clipped away
}

TEST(DrawingTest, GradientArcsAndCurves) {
    BitmapContext g({100, 10});
    g.drawLinearGradient({{0, Color::black()}, {1, Color::white()}}, {0, 0}, {100, 0});
    cv::Mat px = g.rgbaPixels();
    EXPECT_NEAR(at(px, 50, 5)[0], 128, 3);
    EXPECT_LT(at(px, 5, 5)[0], at(px, 95, 5)[0]);

    Path circle;
    circle.addArc({50, 50}, 20, 0, 2 * M_PI);
    EXPECT_TRUE(circle.contains({50, 50}));
    EXPECT_TRUE(circle.contains({50, 31}));
    EXPECT_FALSE(circle.contains({66, 66}));
    Rect box = circle.boundingBox();
    EXPECT_NEAR(box.width(), 40, 0.1);

    Path rounded;
    rounded.addRoundedRect({0, 0, 100, 50}, 10);
    EXPECT_FALSE(rounded.contains({1, 1}));
    EXPECT_TRUE(rounded.contains({5, 25}));
}

TEST(DrawingTest, ShadowSpreadsAroundTheShape) {
    BitmapContext g({40, 40}, 1);
    g.setShadow({0, 0}, 6, Color::white());
    g.setFillColor(Color::black());
    g.fillRect({15, 15, 10, 10});
    cv::Mat px = g.rgbaPixels();
    EXPECT_EQ(at(px, 20, 20)[3], 255);
    EXPECT_GT(at(px, 13, 20)[3], 10);  // blurred shadow just outside
    EXPECT_EQ(at(px, 2, 2)[3], 0);
}

// The shadow's mask is blurred on a surface that holds only the shape and the blur's reach; the
// result must be the one a mask the size of the whole surface gives, also where the shape touches
// or leaves the surface's edges, for any offset and radius.
TEST(DrawingTest, AShadowBlurredNearItsShapeEqualsOneBlurredOverTheWholeSurface) {
    const struct {
        Rect shape;
        Size offset;
        double blur;
    } cases[] = {
        {{30, 30, 12, 8}, {0, 0}, 3},   {{30, 30, 12, 8}, {0, 3}, 6},
        {{0, 0, 10, 10}, {2, 2}, 4},    {{-5, 20, 15, 6}, {0, -3}, 5},
        {{70, 70, 20, 20}, {-4, 0}, 6}, {{10.3, 12.7, 9.5, 3.2}, {1.5, 0.5}, 2},
        {{20, 20, 40, 40}, {0, 0}, 12}, {{35, 35, 2, 2}, {0, 0}, 0.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "shape at " << c.shape.x() << "," << c.shape.y() << " blur " << c.blur);
        auto fill = [&](cairo_t* cr) {
            cairo_rectangle(cr, c.shape.x(), c.shape.y(), c.shape.width(), c.shape.height());
            cairo_fill(cr);
        };
        const Color colour{0.1, 0.2, 0.3, 0.7};
        BitmapContext clipped({80, 80}, 2);
        paintBlurredShadow(clipped.cairo(), fill, c.offset, c.blur, colour);

        // The same shadow with its mask drawn and blurred over the whole surface.
        BitmapContext whole({80, 80}, 2);
        cairo_t* cr = whole.cairo();
        cairo_save(cr);
        cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        fill(cr);
        cairo_pattern_t* mask = cairo_pop_group(cr);
        cairo_surface_t* surface = nullptr;
        ASSERT_EQ(cairo_pattern_get_surface(mask, &surface), CAIRO_STATUS_SUCCESS);
        blurSurface(surface, c.blur);
        cairo_translate(cr, c.offset.width, c.offset.height);
        setSourceColor(cr, colour);
        cairo_mask(cr, mask);
        cairo_pattern_destroy(mask);
        cairo_restore(cr);

        const cv::Mat a = clipped.rgbaPixels(), b = whole.rgbaPixels();
        EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0);
        EXPECT_GT(cv::countNonZero(a.reshape(1) != 0), 0) << "a shadow was drawn";
    }
}

TEST(DrawingTest, StretchableImageKeepsItsCaps) {
    BitmapContext src({30, 10});
    src.setFillColor({1, 0, 0, 1});
    src.fillRect({0, 0, 10, 10});
    src.setFillColor({0, 1, 0, 1});
    src.fillRect({10, 0, 10, 10});
    src.setFillColor({0, 0, 1, 1});
    src.fillRect({20, 0, 10, 10});
    auto image = src.makeImage()->resizableImage({0, 10, 0, 10});
    BitmapContext g({100, 10});
    g.drawImage(*image, {0, 0, 100, 10});
    cv::Mat px = g.rgbaPixels();
    expectColor(px, 5, 5, 255, 0, 0, 255);
    expectColor(px, 50, 5, 0, 255, 0, 255);
    expectColor(px, 85, 5, 0, 255, 0, 255);
    expectColor(px, 95, 5, 0, 0, 255, 255);
}

TEST(DrawingTest, PicturesRoundTripThroughImages) {
    cv::Mat rgba(4, 4, CV_8UC4, cv::Scalar(10, 200, 30, 255));
    auto image = Image::fromPicture(Picture(rgba, ImageOrientationUp, 1, true));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), (Size{4, 4}));
    cv::Mat back = image->toPicture().pixels();
    expectColor(back, 1, 1, 10, 200, 30, 255);
    // Turned pictures come out upright.
    cv::Mat wide(2, 6, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    auto turned = Image::fromPicture(Picture(wide, ImageOrientationRight, 1, false));
    EXPECT_EQ(turned->size(), (Size{2, 6}));
}

TEST(DrawingTest, MissingPictureResourceLogsAndGivesNothing) {
    ScopedLogCapture log;
    EXPECT_EQ(Image::named("noSuchArtwork"), nullptr);
    EXPECT_TRUE(log.contains("noSuchArtwork"));
    // A view with that picture still draws (nothing).
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    auto v = View::create<View>(Rect{0, 0, 10, 10});
    v->setBackgroundPattern(Image::named("noSuchArtwork"));
    BitmapRenderer r({10, 10}, 1);
    r.render(*v);
    EXPECT_EQ(at(r.context().rgbaPixels(), 5, 5)[3], 0);
}

namespace {
// Artwork looked for in a folder of the test's own while it lives.
class ArtworkFolder {
  public:
    ArtworkFolder() {
        std::filesystem::create_directories(folder_.path("artwork"));
        setenv("NEMBRIX_RESOURCES", folder_.root().c_str(), 1);
    }
    ~ArtworkFolder() { unsetenv("NEMBRIX_RESOURCES"); }
    // A picture `side` pixels square of one colour (red, green, blue) as NAME@2x.png.
    bool write(const std::string& name, int side, cv::Scalar rgb) const {
        const cv::Mat pixels(side, side, CV_8UC4, cv::Scalar(rgb[0], rgb[1], rgb[2], 255));
        return writePngFile(folder_.path("artwork/" + name + "@2x.png"), pixels);
    }

  private:
    TempDir folder_;
};

// The red, green and blue of an image's middle pixel.
cv::Vec3b middleColour(const ImagePtr& image) {
    const cv::Mat pixels = image->toPicture().pixels();
    const cv::Vec4b p = pixels.at<cv::Vec4b>(pixels.rows / 2, pixels.cols / 2);
    return {p[0], p[1], p[2]};
}
}  // namespace

// Every view that shows a piece of artwork shares one decoded copy; a rewritten file, or the same
// name in another resource folder, is a picture of its own.
TEST(DrawingTest, NamedArtworkIsDecodedOnceAndSharedUntilItsFileChanges) {
    std::optional<ArtworkFolder> folder(std::in_place);
    ASSERT_TRUE(folder->write("dot", 4, {255, 0, 0}));
    const ImagePtr first = Image::named("dot");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Image::named("dot"), first) << "decoded again";
    EXPECT_EQ(middleColour(first), cv::Vec3b(255, 0, 0));

    ASSERT_TRUE(folder->write("dot", 6, {0, 255, 0}));
    const ImagePtr rewritten = Image::named("dot");
    ASSERT_NE(rewritten, nullptr);
    EXPECT_NE(rewritten, first) << "the old file's picture after the file changed";
    EXPECT_EQ(rewritten->size(), (Size{3, 3}));
    EXPECT_EQ(middleColour(rewritten), cv::Vec3b(0, 255, 0));
    // The picture already shown is left as it was.
    EXPECT_EQ(middleColour(first), cv::Vec3b(255, 0, 0));

    folder.emplace();
    ASSERT_TRUE(folder->write("dot", 6, {0, 0, 255}));
    const ImagePtr elsewhere = Image::named("dot");
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_EQ(middleColour(elsewhere), cv::Vec3b(0, 0, 255)) << "another folder's file";
}

TEST(RendererTest, AlphaTransformsCornersAndBorders) {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    auto root = View::create<View>(Rect{0, 0, 100, 100});
    root->setBackgroundColor(Color::black());
    auto box = View::create<View>(Rect{0, 0, 60, 20});
    box->setBackgroundColor(Color::white());
    box->setCenter({50, 50});
    box->setTransform(AffineTransform::rotation(M_PI / 2));  // now 20 wide, 60 high
    box->setAlpha(0.5);
    root->addSubview(box);
    auto rounded = View::create<View>(Rect{0, 0, 30, 30});
    rounded->setBackgroundColor({1, 0, 0, 1});
    rounded->layer().cornerRadius = 10;
    rounded->layer().borderWidth = 2;
    rounded->layer().borderColor = {0, 0, 1, 1};
    root->addSubview(rounded);

    TempDir dir;
    std::string path = dir.path("shot.png");
    ASSERT_TRUE(writeSnapshotPng(*root, 2, path));
    auto png = readPngFile(path);
    ASSERT_TRUE(png);
    cv::Mat px = png->pixels();
    ASSERT_EQ(px.cols, 200);
    expectColor(px, 100, 150, 128, 128, 128, 255, 3);  // inside the turned box, half white
    expectColor(px, 130, 100, 0, 0, 0, 255);           // outside it after turning
    expectColor(px, 1, 1, 0, 0, 0, 255);               // the rounded corner is cut off
    expectColor(px, 30, 30, 255, 0, 0, 255);
    expectColor(px, 30, 1, 0, 0, 255, 255);  // border along the top edge
}

TEST(RendererTest, LayerShadowsAndTiledBackgrounds) {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    auto root = View::create<View>(Rect{0, 0, 60, 60});
    auto card = shadowedCard(*root);
    BitmapContext tile({2, 2}, 1);
    tile.setFillColor({0, 0, 1, 1});
    tile.fillRect({0, 0, 1, 1});
    auto tiled = View::create<View>(Rect{0, 50, 10, 10});
    tiled->setBackgroundPattern(tile.makeImage());
    root->addSubview(tiled);
    BitmapRenderer r({60, 60}, 1);
    r.render(*root);
    cv::Mat px = r.context().rgbaPixels();
    EXPECT_GT(at(px, 30, 43)[3], 100);  // the shadow shows below the card
    EXPECT_EQ(at(px, 30, 14)[3], 0);    // and not above it
    expectColor(px, 30, 30, 255, 255, 255, 255);
    expectColor(px, 0, 50, 0, 0, 255, 255);  // the pattern repeats every 2 points
    expectColor(px, 2, 52, 0, 0, 255, 255);
    EXPECT_EQ(at(px, 1, 50)[3], 0);
}

TEST(RendererTest, ShadowColourChangesOverTheAnimation) {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    auto root = View::create<View>(Rect{0, 0, 60, 60});
    auto card = shadowedCard(*root);
    AnimationOptions linear;
    linear.curve = AnimationCurve::Linear;
    animate(
        1,
        [&] {
            card->setShadowColor({1, 0, 0, 1});
        },
        {}, linear);
    EXPECT_EQ(card->layer().shadowColor, (Color{1, 0, 0, 1}));
    struct Step {
        double advance;
        int red;  // of the shadow just below the card, as a share of its opacity
    };
    for (Step step : {Step{0, 0}, Step{0.5, 128}, Step{0.5, 255}}) {
        RunLoop::main().advance(step.advance);
        BitmapRenderer r({60, 60}, 1);
        r.render(*root);
        cv::Mat px = r.context().rgbaPixels();
        auto shadow = at(px, 30, 43);
        ASSERT_GT(shadow[3], 100);
        EXPECT_NEAR(shadow[0], step.red, 3) << "at " << RunLoop::main().now();
        EXPECT_EQ(shadow[1], 0);
    }
}

TEST(RendererTest, AShadowPathCastsTheShadowInsteadOfTheBounds) {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    auto root = View::create<View>(Rect{0, 0, 60, 60});
    auto card = View::create<View>(Rect{10, 10, 40, 40});
    card->layer().shadowOpacity = 1;
    card->layer().shadowOffset = {0, 0};
    card->layer().shadowRadius = 0.5;
    Path leftHalf;
    leftHalf.addRect({0, 0, 20, 40});
    card->layer().shadowPath = leftHalf;
    root->addSubview(card);
    BitmapRenderer r({60, 60}, 1);
    r.render(*root);
    cv::Mat px = r.context().rgbaPixels();
    EXPECT_GT(at(px, 20, 30)[3], 200);  // under the outline
    EXPECT_EQ(at(px, 40, 30)[3], 0);    // under the rest of the bounds: nothing
}

// A translucent view fades its content as a whole: where its children overlap, the top one
// shows as it does elsewhere instead of both blending twice.
TEST(RendererTest, ATranslucentViewFadesItsChildrenAsOne) {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    auto root = View::create<View>(Rect{0, 0, 30, 10});
    root->setBackgroundColor(Color::black());
    auto faded = View::create<View>(Rect{0, 0, 30, 10});
    faded->setAlpha(0.5);
    root->addSubview(faded);
    auto red = View::create<View>(Rect{0, 0, 20, 10});
    red->setBackgroundColor({1, 0, 0, 1});
    auto green = View::create<View>(Rect{10, 0, 20, 10});
    green->setBackgroundColor({0, 1, 0, 1});
    faded->addSubview(red);
    faded->addSubview(green);
    BitmapRenderer r({30, 10}, 1);
    r.render(*root);
    const cv::Mat px = r.context().rgbaPixels();
    expectColor(px, 5, 5, 128, 0, 0, 255);
    expectColor(px, 15, 5, 0, 128, 0, 255);  // the overlap: green only
    expectColor(px, 25, 5, 0, 128, 0, 255);
}

// A picture with a reduced copy: 2 x 2 blocks of one white and three black pixels.
ImagePtr checkeredWithCopy(int reduction) {
    cv::Mat rgb(8, 12, CV_8UC3, cv::Scalar(0, 0, 0));
    for (int y = 0; y < rgb.rows; y += 2)
        for (int x = 0; x < rgb.cols; x += 2)
            rgb.at<cv::Vec3b>(y, x) = {255, 255, 255};
    return Image::fromPicture(Picture(rgb, ImageOrientationUp), reduction);
}

TEST(DrawingTest, AReducedCopyAveragesBlocksOfTheUprightPicture) {
    const ImagePtr image = checkeredWithCopy(2);
    ASSERT_TRUE(image && image->reducedCopy());
    EXPECT_EQ(image->reduction(), 2);
    EXPECT_EQ(image->size(), (Size{12, 8}));
    EXPECT_EQ(image->reducedCopy()->size(), (Size{6, 4}));
    expectColor(image->reducedCopy()->toPicture().pixels(), 3, 2, 64, 64, 64, 255, 1);
    // Turned pictures are reduced after turning.
    cv::Mat tall(10, 4, CV_8UC3, cv::Scalar(1, 2, 3));
    const ImagePtr turned = Image::fromPicture(Picture(tall, ImageOrientationRight), 2);
    EXPECT_EQ(turned->reducedCopy()->size(), (Size{5, 2}));
    // Nothing to reduce: no copy.
    EXPECT_EQ(checkeredWithCopy(1)->reducedCopy(), nullptr);
    cv::Mat tiny(1, 1, CV_8UC3, cv::Scalar(1, 2, 3));
    EXPECT_EQ(Image::fromPicture(Picture(tiny, ImageOrientationUp), 2)->reducedCopy(), nullptr);
}

// Converting into a kept image gives what a fresh conversion gives; the kept image is written
// again only while nobody else holds it or its reduced copy.
TEST(DrawingTest, AKeptImageIsRefilledOnlyWhenNobodyHoldsIt) {
    cv::Mat first(8, 12, CV_8UC3), second(8, 12, CV_8UC3);
    cv::RNG(5).fill(first, cv::RNG::UNIFORM, 0, 256);
    cv::RNG(6).fill(second, cv::RNG::UNIFORM, 0, 256);
    const auto pixels = [](const ImagePtr& image) { return image->toPicture().pixels(); };
    const auto same = [](const cv::Mat& a, const cv::Mat& b) { return cv::norm(a, b) == 0; };
    ImagePtr kept;
    const Image* made = Image::fromPicture(Picture(first, ImageOrientationUp), 2, kept).get();
    EXPECT_EQ(kept.get(), made);
    // Let go of: refilled in place, with what a fresh conversion of the new picture gives.
    {
        const ImagePtr again = Image::fromPicture(Picture(second, ImageOrientationUp), 2, kept);
        const ImagePtr fresh = Image::fromPicture(Picture(second, ImageOrientationUp), 2);
        EXPECT_EQ(again.get(), made);
        EXPECT_TRUE(same(pixels(again), pixels(fresh)));
        EXPECT_TRUE(same(pixels(again->reducedCopy()), pixels(fresh->reducedCopy())));
    }
    // Held by someone (the image, or only its reduced copy being drawn): a new image.
    for (const bool holdCopyOnly : {false, true}) {
        const Image* previous = kept.get();
        const ImagePtr held = holdCopyOnly ? kept->reducedCopy() : kept;
        const cv::Mat before = pixels(held);
        const ImagePtr next = Image::fromPicture(Picture(first, ImageOrientationUp), 2, kept);
        EXPECT_NE(next.get(), previous) << holdCopyOnly;
        EXPECT_TRUE(same(pixels(held), before)) << holdCopyOnly;
    }
    // A different size or reduction is never refilled.
    const Image* current = kept.get();
    EXPECT_NE(Image::fromPicture(Picture(first, ImageOrientationUp), 4, kept).get(), current);
    current = kept.get();
    EXPECT_NE(Image::fromPicture(Picture(first(cv::Rect(0, 0, 6, 6)).clone(), ImageOrientationUp),
                                 4, kept)
                  .get(),
              current);
}

// The copy is drawn exactly when the picture is shown at its reduction or smaller, whatever the
// context's own scale. The copy is painted blue here, so what shows tells which one was drawn.
TEST(DrawingTest, TheReducedCopyIsDrawnOnlyWhenThePictureIsShownThatSmall) {
    const ImagePtr image = checkeredWithCopy(2);
    ASSERT_TRUE(image && image->reducedCopy());
    cairo_t* cr = cairo_create(image->reducedCopy()->surface());
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image->reducedCopy()->surface());
    const struct {
        Size drawn;
        double contextScale;
        bool fromCopy;
    } cases[] = {
        {{6, 4}, 1, true},    // half size
        {{3, 2}, 1, true},    // smaller still
        {{3, 2}, 2, true},    // half size in pixels of a 2x context
        {{6, 4}, 2, false},   // full size in pixels
        {{12, 8}, 1, false},  // full size
        {{7, 4}, 1, false},   // wider than the copy
        {{6, 5}, 1, false},   // taller than the copy
    };
    for (const auto& c : cases) {
        BitmapContext g({12, 8}, c.contextScale);
        g.drawImage(*image, {{0, 0}, c.drawn});
        const cv::Vec4b p = at(g.rgbaPixels(), 0, 0);
        EXPECT_EQ(p[2] == 255 && p[0] == 0, c.fromCopy)
            << c.drawn.width << "x" << c.drawn.height << " at " << c.contextScale;
    }
}

// Opaque pictures take a shortcut into the surface; it gives what the general premultiplying
// conversion gives the same pixels made fully opaque, in every orientation.
TEST(DrawingTest, OpaquePicturesConvertLikeTheGeneralPath) {
    cv::Mat rgba(7, 37, CV_8UC4);                     // whole runs of sixteen pixels and a rest
    cv::RNG(3).fill(rgba, cv::RNG::UNIFORM, 0, 256);  // the fourth byte is unused: any value
    cv::Mat rgb;
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
    cv::Mat opaque;
    cv::cvtColor(rgb, opaque, cv::COLOR_RGB2RGBA);
    for (const ImageOrientation orientation :
         {ImageOrientationUp, ImageOrientationRight, ImageOrientationDownMirrored}) {
        cairo_surface_t* reference = rgbaToSurface(uprightMatrix(opaque, orientation));
        const cv::Mat expected = surfaceToRgba(reference);
        cairo_surface_destroy(reference);
        for (const cv::Mat& pixels : {rgb, rgba}) {
            const ImagePtr image = Image::fromPicture(Picture(pixels, orientation, 1, false));
            ASSERT_TRUE(image);
            EXPECT_EQ(cv::norm(image->toPicture().pixels(), expected, cv::NORM_INF), 0)
                << pixels.channels() << " channels, orientation " << orientation;
        }
    }
}
