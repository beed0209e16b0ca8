#include <gtest/gtest.h>

#include <cmath>

#include "effects/EffectSampling.h"
#include "effects/EffectTestSupport.h"
#include "effects/KuwaharaEffect.h"

namespace nembrix {
namespace {

using testing::maxDifference;
using testing::pixelAt;
using testing::randomPicture;
using testing::uniformPicture;

// The filter written straight from its definition, one bilinear read per sample.
cv::Mat referenceKuwahara(const cv::Mat& input) {
    const effects::BilinearReader reader(input);
    const int windows[4][4] = {{-3, 0, -3, 0}, {-3, 0, 0, 3}, {0, 3, 0, 3}, {0, 3, -3, 0}};
    cv::Mat out(input.size(), input.type());
    for (int y = 0; y < input.rows; ++y) {
        for (int x = 0; x < input.cols; ++x) {
            const double u = (x + 0.5) / input.cols, v = (y + 0.5) / input.rows;
            double bestVariance = 0;
            cv::Vec3d bestMean;
            for (int w = 0; w < 4; ++w) {
                cv::Vec3d sum, squares;
                for (int j = windows[w][2]; j <= windows[w][3]; ++j) {
                    for (int i = windows[w][0]; i <= windows[w][1]; ++i) {
                        const cv::Vec4f c = reader.read(u + i / 768.0, v + j / 1024.0);
                        for (int k = 0; k < 3; ++k) {
                            sum[k] += c[k];
                            squares[k] += double(c[k]) * c[k];
                        }
                    }
                }
                double variance = 0;
                for (int k = 0; k < 3; ++k) {
                    variance += std::abs(squares[k] / 16 - (sum[k] / 16) * (sum[k] / 16));
                }
                if (w == 0 || variance < bestVariance) {
                    bestVariance = variance;
                    bestMean = sum / 16.0;
                }
            }
            out.at<cv::Vec4b>(y, x) = effects::toPixel(
                cv::Vec4f(float(bestMean[0]), float(bestMean[1]), float(bestMean[2]), 1.0f));
        }
    }
    return out;
}

TEST(KuwaharaEffect, UniformPictureStaysUnchangedWithAlphaOne) {
    const cv::Mat input = uniformPicture(50, 31, {12, 130, 251, 40});
    const cv::Mat out = KuwaharaRadius3Effect().filter(input);
    EXPECT_EQ(maxDifference(out, uniformPicture(50, 31, {12, 130, 251, 255})), 0);
}

TEST(KuwaharaEffect, MatchesTheDirectDefinitionAtSeveralSampleSteps) {
    // Widths below and above 768 give sample steps below and above one pixel; the small sizes
    // put most pixels near an edge, where reads are clamped.
    // Both the eight-pixel (where available) and the four-pixel paths.
    for (const bool wide : {true, false}) {
        KuwaharaRadius3Effect::allowWideVectors(wide);
        for (const cv::Size size : {cv::Size(37, 29), cv::Size(1600, 6), cv::Size(9, 2200)}) {
            const cv::Mat input = randomPicture(size.width, size.height, 7);
            const cv::Mat expected = referenceKuwahara(input);
            const cv::Mat out = KuwaharaRadius3Effect().filter(input);
            cv::Mat differences;
            cv::absdiff(out, expected, differences);
            // Float rounding may flip a near tie between windows, which moves a pixel a little
            // more than one level; such pixels must stay rare.
            const int changed = cv::countNonZero(differences.reshape(1) > 1);
            EXPECT_LE(changed, size.area() * 3 / 1000 + 1) << size << " wide " << wide;
        }
    }
    KuwaharaRadius3Effect::allowWideVectors(true);
}

TEST(KuwaharaEffect, KeepsAStepEdgeSharp) {
    cv::Mat input = uniformPicture(768, 64, {0, 0, 0, 255});
    input.colRange(384, 768).setTo(cv::Scalar(255, 255, 255, 255));
    const cv::Mat out = KuwaharaRadius3Effect().filter(input);
    // A blur would give grey beside the edge; the filter picks the flat window on either side.
    EXPECT_EQ(pixelAt(out, 383, 30), cv::Vec4b(0, 0, 0, 255));
    EXPECT_EQ(pixelAt(out, 384, 30), cv::Vec4b(255, 255, 255, 255));
}

}  // namespace
}  // namespace nembrix
