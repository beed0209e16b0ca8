// The blender with more than two pictures under layered masks.

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <ostream>
#include <vector>

#include "ImageProcessing/LaplacianBlending.h"
#include "test_support/Pictures.h"

namespace nembrix {
namespace {

// A picture of its own for every index: the test card turned, flipped or tinted.
cv::Mat pictureNumber(int index, cv::Size size) {
    // Index 4 falls back to case 0, so the brightness shift at the end is what tells it from index
    // 0: 7 * 4 = 28 on every channel, saturating at 255. That final addition also builds a new
    // matrix.
    cv::Mat card = makeTestCard(size.width, size.height);
    cv::Mat picture;
    switch (index % 4) {
        case 0: picture = card; break;
        case 1: cv::flip(card, picture, -1); break;
        case 2: cv::flip(card, picture, 0); break;
        default: picture = cv::Scalar::all(255) - card; break;
    }
    return picture + cv::Scalar::all(7 * index);
}

// Smooth and hard-edged masks with every value somewhere.
cv::Mat layerNumber(int index, cv::Size size) {
    cv::Mat layer(size, CV_8UC1);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            // Odd layers ramp from left to right: at width 61, column 30 gets 30 * 255 / 60 = 127.
            // The max() avoids dividing by zero for a one-pixel width. Even layers climb
            // diagonally and wrap at 256, and each wrap makes a hard edge from high to low.
            const int value = index % 2 ? (x * 255) / std::max(1, size.width - 1)
                                        : (y * 3 + x * index * 5) % 256;
            layer.at<uchar>(y, x) = static_cast<uchar>(value);
        }
    }
    // Puts a block of the extreme value into the pattern. For layer 1 at 61x45 it is a 15x5 block
    // of zeros at (20, 15); even layers get 255.
    cv::rectangle(layer, cv::Rect(size.width / (index + 2), size.height / 3, size.width / 4, 5),
                  cv::Scalar(index % 2 ? 0 : 255), cv::FILLED);
    return layer;
}

// ---- The straightforward reference: whole pyramids, one value at a time -----------------------

struct ReferencePyramid {
    // Holds one entry more than the level count, the full-size one first.
    std::vector<cv::Mat> levels;  // 16-bit Laplacian levels, then the smallest Gaussian level
};

ReferencePyramid referencePyramid(const cv::Mat& picture, int levels) {
    cv::Mat colour = picture;
    // The conversion changes the channel count, so it allocates a new buffer and the caller's
    // picture stays as it was.
    if (picture.channels() == 4) {
        cv::cvtColor(picture, colour, cv::COLOR_RGBA2RGB);
    }
    cv::Mat current;
    // Differences between levels can be negative, so the work is done in signed 16 bits.
    colour.convertTo(current, CV_16SC3);
    ReferencePyramid pyramid;
    for (int level = 0; level < levels; ++level) {
        cv::Mat down, up;
        cv::pyrDown(current, down);
        // The target size must be given: a width of 61 reduces to 31, which would expand to 62 by
        // default and no longer match for the subtraction.
        cv::pyrUp(down, up, current.size());
        // Collapsing adds back the same expanded image, so whatever the reduction loses is kept
        // here and an unmixed pyramid rebuilds exactly.
        pyramid.levels.push_back(current - up);
        current = down;
    }
    pyramid.levels.push_back(current);
    return pyramid;
}

// mix(left, right, mask) by the blender's rule, one value at a time.
cv::Mat referenceMix(const cv::Mat& left, const cv::Mat& right, const cv::Mat& mask) {
    cv::Mat out(left.size(), CV_16SC3);
    for (int y = 0; y < left.rows; ++y) {
        for (int x = 0; x < left.cols; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Rounding comes from the blender's own rule, so this reference is independent
                // only in how it builds, orders and collapses the pyramids.
                out.at<cv::Vec3s>(y, x)[c] = LaplacianBlending::mix(
                    left.at<cv::Vec3s>(y, x)[c], right.at<cv::Vec3s>(y, x)[c], mask.at<uchar>(y, x));
            }
        }
    }
    return out;
}

// Picture 1 as the base, each later picture mixed over the result under its layer, level by
// level; then the levels collapsed and clamped to 8 bits.
cv::Mat referenceBlend(const std::vector<cv::Mat>& pictures, const std::vector<cv::Mat>& layers,
                       int levels) {
    std::vector<ReferencePyramid> pyramids;
    for (const cv::Mat& picture : pictures) {
        pyramids.push_back(referencePyramid(picture, levels));
    }
    // Copies matrix headers only, but pyramids[0] is not overwritten because referenceMix returns
    // a new matrix for every level.
    std::vector<cv::Mat> result = pyramids[0].levels;
    for (size_t k = 1; k < pictures.size(); ++k) {
        // The base has no layer, so layer k - 1 belongs to picture k counted from zero.
        cv::Mat mask = layers[k - 1];
        for (int level = 0; level <= levels; ++level) {
            if (level > 0) {
                cv::Mat down;
                cv::pyrDown(mask, down, result[level].size());
                mask = down;
            }
            // The later picture goes in as left, the side that a mask value of 255 selects.
            result[level] = referenceMix(pyramids[k].levels[level], result[level], mask);
        }
    }
    cv::Mat collapsed = result[levels];
    for (int level = levels - 1; level >= 0; --level) {
        cv::Mat up;
        cv::pyrUp(collapsed, up, result[level].size());
        // Runs from the smallest level up, since each step needs the finished coarser image.
        // Values stay 16-bit until the end, because clamping earlier would change the sum.
        collapsed = up + result[level];
    }
    cv::Mat out;
    collapsed.convertTo(out, CV_8UC3);
    return out;
}

// Size and type are checked first, as cv::norm throws on matrices that do not match.
bool sameBytes(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

std::vector<cv::Mat> picturesOf(int count, cv::Size size) {
    std::vector<cv::Mat> pictures;
    for (int k = 0; k < count; ++k) {
        pictures.push_back(pictureNumber(k, size));
    }
    return pictures;
}

// Gives one layer fewer than there are pictures: a count of 3 yields layers 1 and 2.
std::vector<cv::Mat> layersOf(int count, cv::Size size) {
    std::vector<cv::Mat> layers;
    for (int k = 1; k < count; ++k) {
        layers.push_back(layerNumber(k, size));
    }
    return layers;
}

TEST(LaplacianBlendingLayers, TwoPicturesBlendAsTheTwoPictureForm) {
    const cv::Size size(61, 45);
    const auto pictures = picturesOf(2, size);
    const auto layers = layersOf(2, size);
    for (int levels : {1, 2, 3}) {
        LaplacianBlending layered(levels), pair(levels);
        ASSERT_TRUE(layered.setImages(pictures));
        // The later picture goes first here, because 255 selects the first picture of a pair but
        // the upper one in a stack.
        ASSERT_TRUE(pair.setImages(pictures[1], pictures[0]));
        cv::Mat fromLayers, fromPair;
        ASSERT_TRUE(layered.blendTo8Bit(layers, fromLayers));
        ASSERT_TRUE(pair.blendTo8Bit(layers[0], fromPair));
        EXPECT_TRUE(sameBytes(fromLayers, fromPair)) << levels;
        EXPECT_EQ(layered.pictureCount(), 2);
    }
}

// Sizes and level counts where the pyramids' odd sizes and borders matter.
struct LayeredCase {
    int pictures;
    cv::Size size;
    int levels;
};

// GoogleTest uses this to print the parameter when a case fails.
std::ostream& operator<<(std::ostream& out, const LayeredCase& c) {
    return out << c.pictures << " pictures of " << c.size << ", " << c.levels << " levels";
}

class LayeredBlend : public ::testing::TestWithParam<LayeredCase> {};

TEST_P(LayeredBlend, EqualsTheReferenceComputation) {
    const LayeredCase c = GetParam();
    const auto pictures = picturesOf(c.pictures, c.size);
    const auto layers = layersOf(c.pictures, c.size);
    LaplacianBlending blender(c.levels);
    ASSERT_TRUE(blender.setImages(pictures));
    EXPECT_EQ(blender.pictureCount(), c.pictures);
    cv::Mat out;
    ASSERT_TRUE(blender.blendTo8Bit(layers, out));
    EXPECT_TRUE(sameBytes(out, referenceBlend(pictures, layers, c.levels)));
    // Blending again with the kept buffers gives the same.
    cv::Mat again;
    ASSERT_TRUE(blender.blendTo8Bit(layers, again));
    EXPECT_TRUE(sameBytes(again, out));
}

// A layer of 255 with nothing above it shows its picture exactly; pictureAt rebuilds every
// picture exactly.
TEST_P(LayeredBlend, FullLayerShowsItsPictureExactly) {
    const LayeredCase c = GetParam();
    const auto pictures = picturesOf(c.pictures, c.size);
    LaplacianBlending blender(c.levels);
    ASSERT_TRUE(blender.setImages(pictures));
    for (int shown = 1; shown <= c.pictures; ++shown) {
        // Built afresh for each shown picture, because setTo overwrites layers below.
        std::vector<cv::Mat> layers = layersOf(c.pictures, c.size);
        for (int k = 2; k <= c.pictures; ++k) {
            // Both counters start at 1, so picture k has layer k - 2. With picture 3 of 5 shown,
            // layers[1] is 255, layers[2] and layers[3] are 0, and layers[0] keeps its pattern to
            // prove that it is fully covered.
            if (k == shown) {
                layers[k - 2].setTo(255);
            } else if (k > shown || shown == 1) {
                layers[k - 2].setTo(0);
            }
        }
        cv::Mat expected;
        cv::cvtColor(pictures[shown - 1], expected, cv::COLOR_RGBA2RGB);
        cv::Mat out;
        ASSERT_TRUE(blender.blendTo8Bit(layers, out));
        EXPECT_TRUE(sameBytes(out, expected)) << "picture " << shown;
        EXPECT_TRUE(sameBytes(blender.pictureAt(shown), expected)) << "picture " << shown;
    }
    // Picture numbers run from 1 to the count; the neighbours on both sides give an empty matrix.
    EXPECT_TRUE(blender.pictureAt(0).empty());
    EXPECT_TRUE(blender.pictureAt(c.pictures + 1).empty());
}

// 64x48 halves evenly through all three levels, while 65x49 goes 33x25, 17x13, 9x7, 5x4 and so
// meets odd sizes repeatedly.
INSTANTIATE_TEST_SUITE_P(Pictures, LayeredBlend,
                         ::testing::Values(LayeredCase{3, {61, 45}, 2}, LayeredCase{3, {64, 48}, 3},
                                           LayeredCase{4, {33, 17}, 2},
                                           LayeredCase{5, {50, 37}, 1},
                                           LayeredCase{5, {65, 49}, 4}));

TEST(LaplacianBlendingLayers, RefusesWhatDoesNotFit) {
    const cv::Size size(40, 30);
    LaplacianBlending blender(2);
    EXPECT_FALSE(blender.setImages(std::vector<cv::Mat>{pictureNumber(0, size)}));
    auto pictures = picturesOf(3, size);
    pictures[2] = pictureNumber(2, {40, 31});
    EXPECT_FALSE(blender.setImages(pictures));

    ASSERT_TRUE(blender.setImages(picturesOf(3, size)));
    // Allocated beforehand, so that the later emptiness check shows a refused blend releases the
    // output.
    cv::Mat out(size, CV_8UC3);
    // Layers before any layered blend: a single mask cannot blend three pictures.
    EXPECT_FALSE(blender.blendTo8Bit(layerNumber(1, size), out));
    EXPECT_FALSE(blender.blendTo8Bit(layersOf(2, size), out));
    EXPECT_TRUE(out.empty());
    auto layers = layersOf(3, size);
    layers[1] = layerNumber(2, {41, 30});
    EXPECT_FALSE(blender.blendTo8Bit(layers, out));
    // Succeeds without setting the pictures again, so refused blends must leave them usable.
    EXPECT_TRUE(blender.blendTo8Bit(layersOf(3, size), out));
    EXPECT_EQ(out.size(), size);
}

}  // namespace
}  // namespace nembrix
