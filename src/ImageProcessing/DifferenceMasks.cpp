/*
 * Measures how strongly two pictures differ at each pixel and turns two such masks into one that
 * tells where picture 2 shows. The steps pass on 8-bit masks in which 255 can mean "not covered":
 * markUncoveredArea has to write that marker before differenceMask runs, which turns it into 0 and
 * keeps its own values below it. combineMasks weighs its two masks by their otsuValue and finishes
 * with the opening that gives thin parts back.
 */
#include "ImageProcessing/DifferenceMasks.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "ImageProcessing/Homography.h"

namespace nembrix {

namespace {

// A region of strong difference that the opening took away is kept when it covers at least this
// fraction of the mask (1 / divisor)...
constexpr int kThinPartAreaDivisor = 1000;
// ...or reaches over this fraction of the mask's longer side (a tape, a pole, a leaf).
constexpr int kThinPartLengthDivisor = 24;
// In the final mask: picture 2 shows.
constexpr int kShownLevel = 128;

}  // namespace

int pixelDifference(const uchar* a, const uchar* b) {
    const double ma = (double(a[0]) + a[1] + a[2]) / 3;
    const double mb = (double(b[0]) + b[1] + b[2]) / 3;
    // Black is a real colour (cameras clip dark cloth and hair to it) whose chromaticity is
    // undefined: such a pair differs by its brightness alone.
    if (ma == 0 || mb == 0) {
        return static_cast<int>(std::abs(ma - mb));
    }
    // The three ratios to the mean add up to 3, so the third channel needs no term of its own. For
    // (110, 100, 90) against (100, 100, 100) both means are 100 and only the first ratio differs,
    // by 0.1, which gives 25.6 and returns 25.
    const double d = std::abs(ma - mb) + 256 * std::abs(a[0] / ma - b[0] / mb) +
                     256 * std::abs(a[1] / ma - b[1] / mb);
    return std::clamp(static_cast<int>(std::min(d, 1e6)), 0, 255);
}

void markUncoveredArea(cv::Mat& mask, const cv::Mat& h) {
    const int columns = mask.cols, rows = mask.rows;
    const auto projected = projectCorners(mask.size(), h);
    // Far outside the mask, so that rounding stays within integers.
    constexpr double kLimit = 1e7;
    std::vector<cv::Point> quad;
    for (const auto& p : projected) {
        // A corner projected to infinity or NaN has no usable position and is put at 0, because
        // rounding it to an integer would be meaningless.
        const double x = std::isfinite(p.x) ? std::clamp(p.x, -kLimit, kLimit) : 0.0;
        const double y = std::isfinite(p.y) ? std::clamp(p.y, -kLimit, kLimit) : 0.0;
        quad.emplace_back(cvRound(x), cvRound(y));
    }
    const std::vector<cv::Point> frame{{0, 0}, {columns, 0}, {columns, rows}, {0, rows}};
    const std::vector<std::vector<cv::Point>> polygons{frame, quad};
    // Both outlines go into one call because fillPoly fills by parity: points inside the frame and
    // the quad are crossed twice and stay as they were, points inside the frame alone get 255.
    cv::fillPoly(mask, polygons, cv::Scalar(255), cv::LINE_8, 0, cv::Point(0, 0));
}

void differenceMask(const cv::Mat& a, const cv::Mat& b, cv::Mat& mask) {
    const int stepA = a.channels(), stepB = b.channels();
    for (int y = 0; y < mask.rows; ++y) {
        const uchar* pa = a.ptr<uchar>(y);
        const uchar* pb = b.ptr<uchar>(y);
        uchar* m = mask.ptr<uchar>(y);
        for (int x = 0; x < mask.cols; ++x) {
            // The marker is read before the pixel is overwritten, so a second run on the same mask
            // would treat the uncovered pixels as ordinary ones.
            if (m[x] == 255) {
                m[x] = 0;
            } else {
                m[x] = static_cast<uchar>(
                    std::min(254, pixelDifference(pa + x * stepA, pb + x * stepB)));
            }
        }
    }
}

void openMask(cv::Mat& mask) {
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5));
    const cv::Mat source = mask.clone();
    // The default border value never wins the erosion's minimum or the dilation's maximum, so
    // parts touching the mask's edge are not eaten from outside: a strip 3 pixels wide along the
    // edge survives, while inside the mask it would vanish.
    cv::morphologyEx(source, mask, cv::MORPH_OPEN, element, cv::Point(-1, -1), 1,
                     cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
}

void openMaskKeepingThinParts(cv::Mat& mask, int strongLevel) {
    const cv::Mat raw = mask.clone();
    openMask(mask);
    cv::Mat labels, stats, centroids;
    // Regions are labelled on the copy taken before the opening, so thin parts are still joined to
    // their body; 8-connectivity also joins pixels that touch only at a corner. Label 0 is
    // everything below strongLevel.
    const int count =
        cv::connectedComponentsWithStats(raw >= strongLevel, labels, stats, centroids, 8, CV_32S);
    // A 640 x 480 mask gives a minimum area of 307 pixels and a minimum length of 26. Both
    // divisions truncate, so with fewer than 1000 pixels the minimum area is 0 and every region is
    // kept.
    const long long minimumArea = static_cast<long long>(mask.total()) / kThinPartAreaDivisor;
    const int minimumLength = std::max(mask.cols, mask.rows) / kThinPartLengthDivisor;
    std::vector<uchar> keep(count, 0);
    for (int label = 1; label < count; ++label) {
        const int length = std::max(stats.at<int>(label, cv::CC_STAT_WIDTH),
                                    stats.at<int>(label, cv::CC_STAT_HEIGHT));
        keep[label] =
            stats.at<int>(label, cv::CC_STAT_AREA) >= minimumArea || length >= minimumLength;
    }
    // A region part of which survived the opening is the body its thin parts belong to.
    for (int y = 0; y < mask.rows; ++y) {
        const uchar* opened = mask.ptr<uchar>(y);
        const int* label = labels.ptr<int>(y);
        for (int x = 0; x < mask.cols; ++x) {
            if (label[x] != 0 && opened[x] >= strongLevel) {
                keep[label[x]] = 1;
            }
        }
    }
    for (int y = 0; y < mask.rows; ++y) {
        uchar* opened = mask.ptr<uchar>(y);
        const uchar* before = raw.ptr<uchar>(y);
        const int* label = labels.ptr<int>(y);
        for (int x = 0; x < mask.cols; ++x) {
            if (label[x] != 0 && keep[label[x]]) {
                // An opening never raises a value, so the maximum is the value from before it.
                // Pixels below strongLevel around a kept region have label 0 and stay as the
                // opening left them.
                opened[x] = std::max(opened[x], before[x]);
            }
        }
    }
}

void quantizeDifference(cv::Mat& mask) {
    const int rows = mask.rows, columns = mask.cols;
    if (rows * columns < 3) {
        return;  // k-means needs at least as many samples as clusters
    }
    // Column by column: sample index = row + column * rows.
    cv::Mat samples(rows * columns, 3, CV_32F);
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            // The value 255 has no special meaning here and would pull a centre upwards like any
            // other sample.
            float* sample = samples.ptr<float>(row + column * rows);
            sample[0] = sample[1] = sample[2] = mask.at<uchar>(row, column);
        }
    }
    cv::Mat labels, centres;
    // k-means++ draws from the thread's generator: a fixed seed makes the result repeatable.
    cv::RNG& rng = cv::theRNG();
    // The generator is shared by the whole thread, so its state is put back after the clustering
    // and other users of it see their sequence unchanged.
    const cv::RNG saved = rng;
    rng = cv::RNG(0x4e656d62);
    cv::kmeans(samples, 3, labels,
               cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 0, 10000.0), 3,
               cv::KMEANS_PP_CENTERS, centres);
    rng = saved;
    // Every channel of a centre is the same value, so the grey conversion of the three-channel
    // picture of centres gives that value back: write it directly.
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            const int label = labels.at<int>(row + column * rows);
            const float centre = centres.at<float>(label, 0);
            mask.at<uchar>(row, column) = static_cast<uchar>(static_cast<int>(centre));
        }
    }
}

MaskStatistics maskStatistics(const cv::Mat& mask) {
    MaskStatistics statistics;
    const long long count = static_cast<long long>(mask.rows) * mask.cols;
    if (count == 0) {
        return statistics;
    }
    long long sum = 0;
    for (int y = 0; y < mask.rows; ++y) {
        const uchar* m = mask.ptr<uchar>(y);
        for (int x = 0; x < mask.cols; ++x) {
            const int value = m[x] == 255 ? 0 : m[x];
            sum += value;
            statistics.max = std::max(statistics.max, value);
        }
    }
    // The mean is truncated, and the deviation below is taken around this integer: values 0 and 5
    // give mean 2, squares 4 + 9, and a deviation of 2.
    statistics.mean = static_cast<int>(sum / count);
    double squares = 0;
    for (int y = 0; y < mask.rows; ++y) {
        const uchar* m = mask.ptr<uchar>(y);
        for (int x = 0; x < mask.cols; ++x) {
            const double d = (m[x] == 255 ? 0 : m[x]) - statistics.mean;
            squares += d * d;
        }
    }
    statistics.stdDev = static_cast<int>(std::sqrt(squares / count));
    return statistics;
}

MaskHistogram validHistogram(const cv::Mat& mask) {
    MaskHistogram histogram{};
    for (int y = 0; y < mask.rows; ++y) {
        const uchar* m = mask.ptr<uchar>(y);
        for (int x = 0; x < mask.cols; ++x) {
            if (m[x] != 255) {
                ++histogram[m[x]];
            }
        }
    }
    return histogram;
}

// Levels count from 1 in the sums, which shifts all means alike and leaves the variance unchanged.
// With half the pixels at 0 and half at 100, totalMean is 51, w and mean are 0.5, the numerator is
// 25, the variance 625 / 0.25 = 2500 and the result 50.
int otsuValue(const MaskHistogram& histogram, int pixelCount) {
    if (pixelCount <= 0) {
        return 0;
    }
    float p[255];
    float totalMean = 0;
    for (int k = 0; k < 255; ++k) {
        p[k] = float(histogram[k]) / float(pixelCount);
        totalMean += float(k + 1) * p[k];
    }
    float w = 0, mean = 0;
    double best = 0;
    for (int i = 1; i < 255; ++i) {
        w += p[i - 1];
        mean += float(i) * p[i - 1];
        // With one class empty the variance would divide by zero.
        if (w == 0 || w == 1) {
            continue;
        }
        const float numerator = totalMean * w - mean;
        const float variance = numerator * numerator / (w * (1 - w));
        best = std::max(best, double(variance));
    }
    return static_cast<int>(std::sqrt(best));
}

void combineMasks(cv::Mat& finalMask, const cv::Mat& mask1, float maskBlendingFactor) {
    const int x = static_cast<int>(maskBlendingFactor * 255.0f / 100.0f);
    // Both values are taken before the loop, which overwrites finalMask.
    const int o2 = otsuValue(validHistogram(finalMask), finalMask.rows * finalMask.cols);
    const int o1 = otsuValue(validHistogram(mask1), mask1.rows * mask1.cols);
    // Integer arithmetic throughout: a factor of 50 gives x = 127, and with o2 = 30 and o1 = 20 a
    // becomes 190. When o1 is 0 the factor is used unscaled.
    const int a = o1 != 0 ? x * o2 / o1 : x;
    for (int y = 0; y < finalMask.rows; ++y) {
        uchar* h = finalMask.ptr<uchar>(y);
        const uchar* f = mask1.ptr<uchar>(y);
        for (int column = 0; column < finalMask.cols; ++column) {
            const int f1 = f[column];
            const int h2 = h[column];
            // This test comes first, so a pixel that is 255 in both masks ends as 0.
            if (f1 == 255) {
                h[column] = 0;
            } else if (h2 == 255) {
                h[column] = 255;
            } else {
                const long long s = static_cast<long long>(a) * h2 * h2;
                // With a = 190 and h2 = 100, s / 256 is 7421: f1 = 86 (7396) lets picture 2 show,
                // f1 = 87 (7569) does not. Equality goes to picture 2.
                if (s / 256 < f1 * f1) {
                    h[column] = 0;
                } else {
                    // From 65536 on, s / 256 would no longer fit in 8 bits.
                    h[column] = s >= 65536 ? 255 : static_cast<uchar>(s / 256);
                }
            }
        }
    }
    openMaskKeepingThinParts(finalMask, kShownLevel);
}

}  // namespace nembrix
