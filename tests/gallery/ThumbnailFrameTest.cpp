#include <gtest/gtest.h>

#include <cmath>

#include "gallery/ThumbnailFrame.h"
#include "platform/BitmapContext.h"

namespace nembrix {
namespace {

struct Rgba {
    int r, g, b, a;
};

Rgba pixelAt(const Image& image, double xPoints, double yPoints) {
    const cv::Mat rgba = surfaceToRgba(image.surface());
    const int x = static_cast<int>(xPoints * image.scale());
    const int y = static_cast<int>(yPoints * image.scale());
    const auto* p = rgba.ptr<uint8_t>(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

ImagePtr plainPicture(Size points, double scale, const Color& colour) {
    BitmapContext g(points, scale);
    g.setFillColor(colour);
    g.fillRect({0, 0, points.width, points.height});
    return g.makeImage();
}

struct FrameCase {
    ScreenDescription screen;
    bool landscape;
    cv::Size canvasPixels;
};

// The canvas has the grid picture's pixel size; the frame lies inside 5 points on the left and
// right, 6 at the top and 4 at the bottom; the inside is see-through.
TEST(ThumbnailFrame, CanvasSizeAndFramePlacement) {
    const FrameCase cases[] = {
        {{320, 480, 2}, false, {314, 246}},  // picture 157 x 123 points
        {{320, 480, 2}, true, {316, 248}},   // 158 x 124
        {{320, 480, 1}, false, {157, 123}},
        {{320, 568, 2}, true, {374, 292}},  // 187.33 x 146: the pixel width is floored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.heightPoints << "@" << c.screen.scale
                                        << (c.landscape ? " landscape" : " portrait"));
        const ThumbnailMetrics metrics(c.screen);
        const ImagePtr canvas = createMask(c.landscape, metrics);
        ASSERT_TRUE(canvas);
        EXPECT_EQ(canvas->pixelWidth(), c.canvasPixels.width);
        EXPECT_EQ(canvas->pixelHeight(), c.canvasPixels.height);
        EXPECT_EQ(canvas->scale(), c.screen.scale);
        EXPECT_TRUE(frameCanvasFits(*canvas, c.landscape, metrics));

        const Size size = canvas->size();
        EXPECT_EQ(pixelAt(*canvas, size.width / 2, size.height / 2).a, 0) << "inside";
        EXPECT_EQ(pixelAt(*canvas, 2, size.height / 2).a, 0) << "left of the frame";
        EXPECT_EQ(pixelAt(*canvas, size.width / 2, 3).a, 0) << "above the frame";
        EXPECT_EQ(pixelAt(*canvas, size.width / 2, size.height - 2).a, 0) << "below the shadow";
        EXPECT_GT(pixelAt(*canvas, 6, size.height / 2).a, 200) << "left border";
        EXPECT_GT(pixelAt(*canvas, size.width / 2, 7).a, 200) << "top border";
        EXPECT_GT(pixelAt(*canvas, size.width - 6.5, size.height / 2).a, 200) << "right border";
    }
}

TEST(ThumbnailFrame, CanvasOfOneOrientationDoesNotFitTheOther) {
    const ThumbnailMetrics metrics({320, 480, 2});
    const ImagePtr portrait = createMask(false, metrics);
    ASSERT_TRUE(portrait);
    EXPECT_FALSE(frameCanvasFits(*portrait, true, metrics));
    EXPECT_FALSE(frameCanvasFits(*portrait, false, ThumbnailMetrics({375, 667, 2})));
}

// The thumbnail shows through the inside, the frame covers its edge, and without a thumbnail the
// frame stands alone.
TEST(ThumbnailFrame, FramedPictureCentresTheThumbnailUnderTheFrame) {
    const ThumbnailMetrics metrics({320, 480, 2});
    const ImagePtr canvas = createMask(false, metrics);
    ASSERT_TRUE(canvas);
    const cv::Size thumbnailPixels = metrics.thumbnailPixelSize(false);
    const ImagePtr thumbnail =
        plainPicture({thumbnailPixels.width / 2.0, thumbnailPixels.height / 2.0}, 2, {1, 0, 0, 1});

    const ImagePtr framed = blendMask(*canvas, thumbnail.get());
    ASSERT_TRUE(framed);
    EXPECT_EQ(framed->pixelWidth(), canvas->pixelWidth());
    EXPECT_EQ(framed->pixelHeight(), canvas->pixelHeight());
    EXPECT_EQ(framed->scale(), 2);
    const Size size = framed->size();
    const Rgba centre = pixelAt(*framed, size.width / 2, size.height / 2);
    EXPECT_EQ(centre.r, 255);
    EXPECT_EQ(centre.g, 0);
    EXPECT_EQ(centre.a, 255);
    // Thumbnail edge (6 points in) under the light border.
    const Rgba border = pixelAt(*framed, 6.5, size.height / 2);
    EXPECT_GT(border.g, 150);
    EXPECT_EQ(pixelAt(*framed, 2, size.height / 2).a, 0);

    const ImagePtr empty = blendMask(*canvas, nullptr);
    ASSERT_TRUE(empty);
    EXPECT_EQ(pixelAt(*empty, size.width / 2, size.height / 2).a, 0);
    EXPECT_GT(pixelAt(*empty, 6.5, size.height / 2).a, 200);
}

// The photo stays inside the frame's light border on every side: none of it shows below the
// border (over the shadow) or beside it.
TEST(ThumbnailFrame, NoPhotoShowsOutsideTheBorder) {
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const ThumbnailMetrics metrics({320, 480, scale});
        const ImagePtr canvas = createMask(false, metrics);
        ASSERT_TRUE(canvas);
        const cv::Size thumbnailPixels = metrics.thumbnailPixelSize(false);
        const ImagePtr thumbnail = plainPicture(
            {thumbnailPixels.width / scale, thumbnailPixels.height / scale}, scale, {1, 0, 0, 1});
        const ImagePtr framed = blendMask(*canvas, thumbnail.get());
        ASSERT_TRUE(framed);
        const cv::Mat rgba = surfaceToRgba(framed->surface());
        const cv::Mat frame = surfaceToRgba(canvas->surface());
        const auto isPhoto = [](const cv::Vec4b& p) { return p[3] > 40 && p[0] > 2 * p[1] + 40; };
        // The outline and the light border, not the faint shadow below them.
        const auto isBorder = [](const cv::Vec4b& p) { return p[3] > 127; };
        // Along the middle column and the middle row, from each edge inwards: the border comes
        // no later than any photo.
        const int midX = rgba.cols / 2, midY = rgba.rows / 2;
        const struct {
            const char* side;
            cv::Point start, step;
            int length;
        } walks[] = {{"bottom", {midX, rgba.rows - 1}, {0, -1}, rgba.rows / 2},
                     {"top", {midX, 0}, {0, 1}, rgba.rows / 2},
                     {"left", {0, midY}, {1, 0}, rgba.cols / 2},
                     {"right", {rgba.cols - 1, midY}, {-1, 0}, rgba.cols / 2}};
        for (const auto& w : walks) {
            SCOPED_TRACE(w.side);
            int firstBorder = -1, firstPhoto = -1;
            for (int i = 0; i < w.length; ++i) {
                const cv::Point at = w.start + w.step * i;
                if (firstBorder < 0 && isBorder(frame.at<cv::Vec4b>(at)))
                    firstBorder = i;
                if (firstPhoto < 0 && isPhoto(rgba.at<cv::Vec4b>(at)))
                    firstPhoto = i;
            }
            ASSERT_GE(firstBorder, 0);
            ASSERT_GE(firstPhoto, 0);
            EXPECT_LE(firstBorder, firstPhoto);
        }
    }
}

}  // namespace
}  // namespace nembrix
