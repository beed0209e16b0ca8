#include "ImageProcessing/LaplacianBlending.h"

#include <gtest/gtest.h>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <utility>

#include "common/Log.h"
#include "test_support/Pictures.h"

namespace nembrix {
namespace {

cv::Mat flatPicture(cv::Size size, int value, int channels = 4) {
    return cv::Mat(size, CV_8UC(channels), cv::Scalar::all(value));
}

cv::Mat widened(const cv::Mat& picture) {
    cv::Mat colour = picture;
    if (picture.channels() == 4) {
        cv::cvtColor(picture, colour, cv::COLOR_RGBA2RGB);
    }
    cv::Mat wide;
    colour.convertTo(wide, CV_16S);
    return wide;
}

double maxDifference(const cv::Mat& a, const cv::Mat& b) {
    return cv::norm(a, b, cv::NORM_INF);
}

TEST(LaplacianBlending, FullMasksGiveEitherPictureExactly) {
    const cv::Mat left = makeTestCard(64, 48);
    cv::Mat right;
    cv::flip(left, right, -1);
    for (int levels : {1, 2, 4}) {
        LaplacianBlending blender(levels);
        ASSERT_TRUE(blender.setImages(left, right));
        const cv::Mat all = cv::Mat(left.size(), CV_8UC1, cv::Scalar(255));
        const cv::Mat none = cv::Mat::zeros(left.size(), CV_8UC1);
        EXPECT_EQ(maxDifference(blender.blend(all), widened(left)), 0) << levels;
        EXPECT_EQ(maxDifference(blender.blend(none), widened(right)), 0) << levels;
    }
}

TEST(LaplacianBlending, FlatPicturesMixByTheTruncatedRule) {
    LaplacianBlending blender(2);
    ASSERT_TRUE(blender.setImages(flatPicture({40, 30}, 200), flatPicture({40, 30}, 100)));
    const cv::Mat result = blender.blend(cv::Mat(30, 40, CV_8UC1, cv::Scalar(128)));
    ASSERT_EQ(result.type(), CV_16SC3);
    double low = 0, high = 0;
    cv::minMaxLoc(result.reshape(1), &low, &high);
    EXPECT_EQ(low, 150);
    EXPECT_EQ(high, 150);
}

TEST(LaplacianBlending, OddSizesReconstructExactly) {
    for (const cv::Size size : {cv::Size(5, 3), cv::Size(1, 1), cv::Size(7, 2), cv::Size(33, 17)}) {
        cv::Mat left = makeTestCard(size.width, size.height);
        LaplacianBlending blender(2);
        ASSERT_TRUE(blender.setImages(left, flatPicture(size, 9)));
        const cv::Mat result = blender.blend(cv::Mat(size, CV_8UC1, cv::Scalar(255)));
        ASSERT_EQ(result.size(), size);
        EXPECT_EQ(maxDifference(result, widened(left)), 0) << size;
    }
}

TEST(LaplacianBlending, ThreeChannelPicturesAndAFourthChannelIgnored) {
    cv::Mat withAlpha = makeTestCard(20, 10);
    cv::Mat noise(withAlpha.size(), CV_8UC4);
    cv::randu(noise, 0, 255);
    cv::mixChannels(std::vector<cv::Mat>{noise}, std::vector<cv::Mat>{withAlpha},
                    std::vector<int>{3, 3});
    cv::Mat threeChannels;
    cv::cvtColor(withAlpha, threeChannels, cv::COLOR_RGBA2RGB);
    LaplacianBlending a(2), b(2);
    ASSERT_TRUE(a.setImages(withAlpha, withAlpha));
    ASSERT_TRUE(b.setImages(threeChannels, threeChannels));
    const cv::Mat mask(withAlpha.size(), CV_8UC1, cv::Scalar(77));
    EXPECT_EQ(maxDifference(a.blend(mask), b.blend(mask)), 0);
}

TEST(LaplacianBlending, EightBitRenderIsTheClampedBlendAndKeepsItsBuffer) {
    cv::Mat left = makeTestCard(90, 60);
    cv::Mat right(left.size(), CV_8UC4);
    cv::randu(right, 0, 256);
    LaplacianBlending blender(2);
    ASSERT_TRUE(blender.setImages(left, right));
    cv::Mat mask(left.size(), CV_8UC1, cv::Scalar(0));
    mask(cv::Rect(0, 0, 45, 60)).setTo(255);
    cv::Mat expected;
    blender.blend(mask).convertTo(expected, CV_8U);
    cv::Mat out;
    ASSERT_TRUE(blender.blendTo8Bit(mask, out));
    ASSERT_EQ(out.type(), CV_8UC3);
    EXPECT_EQ(maxDifference(out, expected), 0);
    const uchar* buffer = out.data;
    ASSERT_TRUE(blender.blendTo8Bit(255 - mask, out));
    EXPECT_EQ(out.data, buffer);
}

TEST(LaplacianBlending, MisuseIsRefusedWithAnEmptyResultAndALogLine) {
    ScopedLogCapture log;
    LaplacianBlending blender(2);
    EXPECT_FALSE(blender.setImages(flatPicture({10, 10}, 1), flatPicture({10, 12}, 1)));
    EXPECT_TRUE(log.contains("_left.size() == _right.size()"));

    // Nothing set yet: a mask of size (0, 0) gives an empty result.
    EXPECT_TRUE(blender.blend(cv::Mat(0, 0, CV_8UC1)).empty());

    ASSERT_TRUE(blender.setImages(flatPicture({10, 10}, 1), flatPicture({10, 10}, 2)));
    EXPECT_TRUE(blender.blend(cv::Mat(9, 10, CV_8UC1, cv::Scalar(0))).empty());
    EXPECT_TRUE(log.contains("_imageSize == blendMask.size()"));

    blender.clear();
    EXPECT_EQ(blender.imageSize(), cv::Size(10, 10));
    EXPECT_TRUE(blender.blend(cv::Mat(10, 10, CV_8UC1, cv::Scalar(0))).empty());
    EXPECT_TRUE(log.contains("_leftLapPyr.size()>0"));
    cv::Mat out(3, 3, CV_8UC3);
    EXPECT_FALSE(blender.blendTo8Bit(cv::Mat(10, 10, CV_8UC1, cv::Scalar(0)), out));
    EXPECT_TRUE(out.empty());
}

TEST(LaplacianBlending, ZeroSizedPicturesKeepThePreviousPyramids) {
    LaplacianBlending blender(1);
    ASSERT_TRUE(blender.setImages(flatPicture({6, 4}, 30), flatPicture({6, 4}, 60)));
    EXPECT_TRUE(blender.setImages(cv::Mat(0, 0, CV_8UC4), cv::Mat(0, 0, CV_8UC4)));
    EXPECT_TRUE(blender.setImages(cv::Mat(), cv::Mat()));
    EXPECT_EQ(blender.imageSize(), cv::Size(6, 4));
    const cv::Mat result = blender.blend(cv::Mat(4, 6, CV_8UC1, cv::Scalar(0)));
    ASSERT_FALSE(result.empty());
    EXPECT_EQ(result.at<cv::Vec3s>(2, 3), cv::Vec3s(60, 60, 60));
}

}  // namespace
}  // namespace nembrix

namespace nembrix {
namespace {

// The blend written out step by step in the plainest way: widen, reduce, expand, subtract; mix
// every level by the truncated rule; collapse with saturating additions.
cv::Mat referenceBlend(const cv::Mat& left, const cv::Mat& right, const cv::Mat& mask, int levels) {
    const auto laplacian = [&](const cv::Mat& picture, std::vector<cv::Mat>& pyramid) {
        cv::Mat current = widened(picture);
        for (int l = 0; l < levels; ++l) {
            cv::Mat down, up, difference;
            cv::pyrDown(current, down);
            cv::pyrUp(down, up, current.size());
            cv::subtract(current, up, difference);
            pyramid.push_back(difference);
            current = down;
        }
        pyramid.push_back(current);  // the smallest level
    };
    std::vector<cv::Mat> l, r, m{mask};
    laplacian(left, l);
    laplacian(right, r);
    for (int i = 1; i <= levels; ++i) {
        cv::Mat down;
        cv::pyrDown(m.back(), down, l[i].size());
        m.push_back(down);
    }
    std::vector<cv::Mat> mixed;
    for (int i = 0; i <= levels; ++i) {
        cv::Mat out(l[i].size(), CV_16SC3);
        for (int y = 0; y < out.rows; ++y) {
            for (int x = 0; x < out.cols; ++x) {
                const int w = m[i].at<uchar>(y, x);
                for (int c = 0; c < 3; ++c) {
                    const int n =
                        w * l[i].at<cv::Vec3s>(y, x)[c] + (255 - w) * r[i].at<cv::Vec3s>(y, x)[c];
                    out.at<cv::Vec3s>(y, x)[c] = static_cast<short>(n / 255.0);
                }
            }
        }
        mixed.push_back(out);
    }
    cv::Mat current = mixed[levels];
    for (int i = levels - 1; i >= 0; --i) {
        cv::Mat up;
        cv::pyrUp(current, up, mixed[i].size());
        cv::add(up, mixed[i], current);
    }
    return current;
}

TEST(LaplacianBlending, MatchesTheStepByStepBlend) {
    cv::RNG rng(11);
    // The last pass works in stripes of output rows: heights of several stripes, odd and even,
    // and stripes that end exactly at the picture's edge are among the sizes. Rows are worked in
    // chunks of 256 pixels and vector lanes: widths of one pixel, one chunk and just past it too.
    for (const cv::Size size :
         {cv::Size(37, 23), cv::Size(64, 48), cv::Size(3, 5), cv::Size(9, 97), cv::Size(12, 128),
          cv::Size(5, 65), cv::Size(1, 6), cv::Size(256, 9), cv::Size(515, 11)}) {
        for (int levels : {1, 2, 3}) {
            for (int channels : {3, 4}) {
                cv::Mat left(size, CV_8UC(channels)), right(size, CV_8UC(channels));
                rng.fill(left, cv::RNG::UNIFORM, 0, 256);
                rng.fill(right, cv::RNG::UNIFORM, 0, 256);
                // Noise everywhere, and a mask like a real one: the left third all picture 1,
                // the right third all picture 2 (whole runs of equal values), noise between.
                cv::Mat noise(size, CV_8UC1);
                rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
                cv::Mat regions = noise.clone();
                regions.colRange(0, size.width / 3).setTo(255);
                regions.colRange(2 * size.width / 3, size.width).setTo(0);
                LaplacianBlending blender(levels);
                ASSERT_TRUE(blender.setImages(left, right));
                for (const cv::Mat& mask : {noise, regions}) {
                    const cv::Mat expected = referenceBlend(left, right, mask, levels);
                    EXPECT_EQ(maxDifference(blender.blend(mask), expected), 0)
                        << size << " levels " << levels << " channels " << channels;
                    cv::Mat eightBit, clamped;
                    ASSERT_TRUE(blender.blendTo8Bit(mask, eightBit));
                    expected.convertTo(clamped, CV_8U);
                    EXPECT_EQ(cv::norm(eightBit, clamped, cv::NORM_INF), 0)
                        << size << " levels " << levels << " channels " << channels;
                }
            }
        }
    }
}

// Sets OpenCV's worker count for one scope.
class ScopedThreadCount {
  public:
    explicit ScopedThreadCount(int threads) : previous_(cv::getNumThreads()) {
        cv::setNumThreads(threads);
    }
    ~ScopedThreadCount() { cv::setNumThreads(previous_); }

  private:
    int previous_;
};

// Stripes of rows go to whichever worker is free: the pyramids and the render must not depend on
// how they were shared out, nor on any buffer one worker could overwrite under another.
TEST(LaplacianBlending, SameBytesWhateverTheThreadCount) {
    cv::RNG rng(5);
    cv::Mat left(483, 641, CV_8UC3), right(483, 641, CV_8UC3), mask(483, 641, CV_8UC1);
    rng.fill(left, cv::RNG::UNIFORM, 0, 256);
    rng.fill(right, cv::RNG::UNIFORM, 0, 256);
    rng.fill(mask, cv::RNG::UNIFORM, 0, 256);
    const auto render = [&](int threads) {
        ScopedThreadCount count(threads);
        LaplacianBlending blender(2);
        cv::Mat out;
        EXPECT_TRUE(blender.setImages(left, right));
        EXPECT_TRUE(blender.blendTo8Bit(mask, out));
        return std::make_pair(out, blender.blend(mask));
    };
    const auto serial = render(1);
    for (int threads : {2, 4}) {
        const auto parallel = render(threads);
        EXPECT_EQ(maxDifference(parallel.first, serial.first), 0) << threads << " threads";
        EXPECT_EQ(maxDifference(parallel.second, serial.second), 0) << threads << " threads";
    }
}

// A partial blend after a local change must give the bytes of a whole blend of the new mask:
// changes at each edge and corner (where the levels' border rule applies), in the middle, lines a
// pixel thin, several changes in a row (the kept state carried along), no change and a change
// everywhere; written in place over the last result and into another buffer.
TEST(LaplacianBlending, PartialBlendAfterALocalChangeGivesTheWholeBlend) {
    cv::RNG rng(23);
    for (const cv::Size size : {cv::Size(97, 71), cv::Size(64, 48), cv::Size(300, 37),
                                cv::Size(33, 130), cv::Size(7, 5)}) {
        for (int levels : {1, 2, 3}) {
            cv::Mat left(size, CV_8UC4), right(size, CV_8UC4);
            rng.fill(left, cv::RNG::UNIFORM, 0, 256);
            rng.fill(right, cv::RNG::UNIFORM, 0, 256);
            cv::Mat mask(size, CV_8UC1, cv::Scalar(0));
            mask.colRange(0, size.width / 2).setTo(255);
            LaplacianBlending partial(levels);
            ASSERT_TRUE(partial.setImages(left, right));
            cv::Mat buffers[2];
            ASSERT_TRUE(partial.blendTo8Bit(mask, buffers[0]));
            const int w = size.width, h = size.height;
            const std::vector<cv::Rect> changes{
                {0, 0, 3, 3},        {w - 3, h - 3, 3, 3}, {w - 1, 0, 1, h},
                {0, h - 1, w, 1},    {w / 3, h / 3, 5, 4}, {w / 2, 0, 1, 1},
                {0, 0, 0, 0},        {0, 0, w, h},         {w / 4, h / 2, w / 2, 2},
                {w - 4, h / 2, 4, 1}};
            int last = 0;
            for (size_t i = 0; i < changes.size(); ++i) {
                const cv::Rect change = changes[i] & cv::Rect(cv::Point(0, 0), size);
                if (!change.empty()) {
                    cv::Mat noise(change.size(), CV_8UC1);
                    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
                    noise.copyTo(mask(change));
                }
                // Every other change in place, the others into the second buffer.
                const int target = i % 2 == 0 ? last : 1 - last;
                ASSERT_TRUE(partial.reblendTo8Bit(mask, buffers[last], buffers[target]));
                last = target;
                LaplacianBlending whole(levels);
                ASSERT_TRUE(whole.setImages(left, right));
                cv::Mat expected;
                ASSERT_TRUE(whole.blendTo8Bit(mask, expected));
                EXPECT_EQ(maxDifference(buffers[last], expected), 0)
                    << size << " levels " << levels << " change " << changes[i];
                if (change.empty()) {
                    EXPECT_TRUE(partial.lastBlendArea().empty());
                } else {
                    EXPECT_TRUE((partial.lastBlendArea() & change) == change);
                }
            }
        }
    }
}

// Large pictures are worked in stripes of rows, in parallel: a change spanning several stripes,
// one on a stripe's border, and a small one far from the edges, against a whole blend.
TEST(LaplacianBlending, PartialBlendAcrossStripes) {
    cv::RNG rng(29);
    const cv::Size size(641, 483);
    cv::Mat left(size, CV_8UC3), right(size, CV_8UC3);
    rng.fill(left, cv::RNG::UNIFORM, 0, 256);
    rng.fill(right, cv::RNG::UNIFORM, 0, 256);
    cv::Mat mask(size, CV_8UC1, cv::Scalar(0));
    cv::circle(mask, {320, 240}, 150, cv::Scalar(255), -1, cv::LINE_AA);
    LaplacianBlending partial(2);
    ASSERT_TRUE(partial.setImages(left, right));
    cv::Mat out;
    ASSERT_TRUE(partial.blendTo8Bit(mask, out));
    for (const cv::Rect& stroke :
         {cv::Rect(100, 20, 400, 150), cv::Rect(0, 63, 641, 2), cv::Rect(300, 300, 20, 20)}) {
        cv::line(mask, stroke.tl(), stroke.br() - cv::Point(1, 1), cv::Scalar(rng.uniform(0, 256)),
                 9, cv::LINE_AA);
        ASSERT_TRUE(partial.reblendTo8Bit(mask, out, out));
        LaplacianBlending whole(2);
        ASSERT_TRUE(whole.setImages(left, right));
        cv::Mat expected;
        ASSERT_TRUE(whole.blendTo8Bit(mask, expected));
        EXPECT_EQ(maxDifference(out, expected), 0) << stroke;
        // The partial blend stays near the stroke.
        EXPECT_LT(partial.lastBlendArea().area(), size.area() / 2) << stroke;
    }
}

// New pictures make the kept state worthless: a partial blend then blends whole.
TEST(LaplacianBlending, PartialBlendAfterNewPicturesBlendsWhole) {
    const cv::Mat first = makeTestCard(80, 60);
    cv::Mat second(first.size(), CV_8UC4), third(first.size(), CV_8UC4);
    cv::randu(second, 0, 256);
    cv::randu(third, 0, 256);
    cv::Mat mask(first.size(), CV_8UC1, cv::Scalar(0));
    mask.colRange(0, 40).setTo(255);
    LaplacianBlending blender(2);
    ASSERT_TRUE(blender.setImages(first, second));
    cv::Mat previous, out;
    ASSERT_TRUE(blender.blendTo8Bit(mask, previous));
    ASSERT_TRUE(blender.setImages(first, third));
    ASSERT_TRUE(blender.reblendTo8Bit(mask, previous, out));
    LaplacianBlending whole(2);
    ASSERT_TRUE(whole.setImages(first, third));
    cv::Mat expected;
    ASSERT_TRUE(whole.blendTo8Bit(mask, expected));
    EXPECT_EQ(maxDifference(out, expected), 0);
    EXPECT_EQ(blender.lastBlendArea(), cv::Rect(0, 0, 80, 60));
}

}  // namespace
}  // namespace nembrix
