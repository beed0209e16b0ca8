/*
 * Turns a mask of changed pixels into a two-sided partition of the frame, then settles which side
 * belongs to which picture. partitionByBlobs labels the changed regions and compares distance maps
 * around two of them, or falls back on seamMask when no two are comparable. decideSwap reads the
 * result: matched keypoints vote first through featureVote, and histogramVote is asked when they
 * are few or balanced. partitionByBlobs overwrites its mask while decideSwap needs the mask from
 * before it, so a caller has to keep a copy. Nothing is carried over between calls.
 */
#include "ImageProcessing/TwoShotPartition.h"

#include <climits>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "common/Log.h"

namespace nembrix {

namespace {

// Coefficients of the smoothing filter that carries the split line from one row (or column) to
// the next: y = kFeedback * y_prev + kInput * (x_prev + x).
constexpr double kFeedback = 0.9390819262631911;
// kFeedback + 2 * kInput is almost exactly 1, so a steady target is held rather than scaled up or
// down.
constexpr double kInput = 0.030459027372978325;

// Carries state from line to line, so one object serves one mask and must be fed the lines in
// order. Starting with equal output and input avoids a jump at the first line: from 100, an input
// of 110 gives 93.908 + 0.03046 * 210, about 100.30, so the split creeps towards a new target.
class SeamFilter {
  public:
    explicit SeamFilter(double start) : previousOutput_(start), previousInput_(start) {}
    double operator()(double input) {
        const double output = kFeedback * previousOutput_ + kInput * (previousInput_ + input);
        previousOutput_ = output;
        previousInput_ = input;
        return output;
    }

  private:
    double previousOutput_;
    double previousInput_;
};

// Value at position i of a line of `length` split at [j0, j1): 0 before, a ramp, 255 after.
uchar rampValue(int i, int j0, int j1) {
    // Needs j0 <= j1. When they are equal, one of the first two tests catches every i, so the
    // division is never by zero. For a split at [10, 14), i = 12 gives 255 * 2 / 4 = 127.
    if (i < j0) {
        return 0;
    }
    if (i >= j1) {
        return 255;
    }
    return static_cast<uchar>(255 * (i - j0) / (j1 - j0));
}

// The square root of the distance to a filled region, stretched to 0..255.
cv::Mat distanceFromRegion(const cv::Mat& region) {
    // distanceTransform measures to the nearest zero pixel, so the region has to become the zero
    // part.
    const cv::Mat outside = 255 - region;
    cv::Mat distance;
    cv::distanceTransform(outside, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    // The root makes a step near the region count for more than one far away. The stretch then
    // puts the maps of different regions on one scale, so that they can be subtracted.
    cv::sqrt(distance, distance);
    cv::normalize(distance, distance, 0, 255, cv::NORM_MINMAX);
    cv::Mat result;
    distance.convertTo(result, CV_8U, 1, 0);
    return result;
}

// Only an outer contour is passed in, so holes inside a blob are filled too.
void drawFilled(cv::Mat& picture, const std::vector<cv::Point>& polygon) {
    const std::vector<std::vector<cv::Point>> contours{polygon};
    cv::drawContours(picture, contours, 0, cv::Scalar(255, 255, 255, 0), cv::FILLED, cv::LINE_8,
                     cv::noArray(), INT_MAX, cv::Point(0, 0));
}

double distanceBetween(const cv::Point2d& a, const cv::Point2d& b) {
    return cv::norm(a - b);
}

// OpenCV numbers the regions as its block-wise scan meets them (two rows at a time, so a region
// starting a row lower but more to the left may come first): the numbers of the rows-then-
// columns scan instead, as new[old].
std::vector<int> rasterOrder(const cv::Mat& labels, int count) {
    // Entry 0 stays 0, which keeps the background at 0 when labelBlobs applies the table. If the
    // scan meets OpenCV's region 2 before its region 1, the table becomes {0, 2, 1}.
    std::vector<int> order(count, 0);
    int next = 1;
    // count includes the background, so next reaches it once every region has its number and the
    // remaining rows can be skipped.
    for (int y = 0; y < labels.rows && next < count; ++y) {
        const int* row = labels.ptr<int>(y);
        for (int x = 0; x < labels.cols; ++x) {
            if (row[x] != 0 && order[row[x]] == 0) {
                order[row[x]] = next++;
            }
        }
    }
    return order;
}

}  // namespace

std::vector<Blob> labelBlobs(const cv::Mat& mask, cv::Mat& labels) {
    cv::Mat stats, centroids;
    const int count =
        cv::connectedComponentsWithStats(mask != 0, labels, stats, centroids, 8, CV_32S);
    const std::vector<int> order = rasterOrder(labels, count);
    for (int y = 0; y < labels.rows; ++y) {
        int* row = labels.ptr<int>(y);
        for (int x = 0; x < labels.cols; ++x) {
            row[x] = order[row[x]];
        }
    }
    std::vector<Blob> blobs(count > 0 ? count - 1 : 0);
    for (int label = 1; label < count; ++label) {
        // stats and centroids are still indexed by OpenCV's label; the blob's place and number use
        // the new one, so blobs[i].label is i + 1.
        Blob& blob = blobs[order[label] - 1];
        blob.label = order[label];
        blob.area = stats.at<int>(label, cv::CC_STAT_AREA);
        blob.centroid = cv::Point2d(centroids.at<double>(label, 0), centroids.at<double>(label, 1));
        blob.bounds = cv::Rect(
            stats.at<int>(label, cv::CC_STAT_LEFT), stats.at<int>(label, cv::CC_STAT_TOP),
            stats.at<int>(label, cv::CC_STAT_WIDTH), stats.at<int>(label, cv::CC_STAT_HEIGHT));
    }
    return blobs;
}

std::vector<cv::Point> outerPolygon(const cv::Mat& labels, const Blob& blob) {
    // Comparing labels leaves out other regions that reach into the same bounding box. The offset
    // given to findContours moves the points back into frame coordinates.
    const cv::Mat region = labels(blob.bounds) == blob.label;
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(region, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE,
                     blob.bounds.tl());
    if (contours.empty()) {
        return {};
    }
    // One region gives one outer contour.
    return contours.front();
}

// Each line across the frame is split between the centre of the whole mask and the centre of that
// line's own changed pixels. SeamFilter smooths the split from one line to the next, so the lines
// have to be visited in order.
void seamMask(cv::Mat& mask, bool swappedAxes) {
    const int rows = mask.rows, columns = mask.cols;
    if (rows == 0 || columns == 0) {
        return;
    }
    const cv::Moments moments = cv::moments(mask, false);
    // The centre is weighted by pixel value. An all-zero mask has no weight and takes 0 instead of
    // dividing by it.
    const int cx = moments.m00 != 0 ? static_cast<int>(moments.m10 / moments.m00) : 0;
    const int cy = moments.m00 != 0 ? static_cast<int>(moments.m01 / moments.m00) : 0;
    const cv::Mat values = mask.clone();
    if (swappedAxes) {
        SeamFilter filter(cy);
        for (int c = 0; c < columns; ++c) {
            // 64 bits, because r * v summed over a very tall column can outgrow an int.
            long long total = 0, sum = 0;
            for (int r = 0; r < rows; ++r) {
                const int v = values.at<uchar>(r, c);
                total += v;
                sum += static_cast<long long>(r) * v;
            }
            const int b = total != 0 ? static_cast<int>(sum / total) : 0;
            // The target lies halfway between the two centres: cy = 100 and b = 20 give half = 40,
            // target 60 and a ramp reaching 5 to either side.
            const int half = std::abs(b - cy) / 2;
            const int target = b < cy ? cy - half : cy + half;
            const int t = std::clamp(static_cast<int>(filter(target)), 0, rows - 1);
            const int w = half / 8;
            // Clamping both ends cuts the ramp short at the frame's edge but keeps j0 <= j1, as
            // rampValue needs.
            const int j0 = std::clamp(t - w, 0, rows - 1);
            const int j1 = std::clamp(t + w, 0, rows - 1);
            for (int r = 0; r < rows; ++r) {
                mask.at<uchar>(r, c) = rampValue(r, j0, j1);
            }
        }
    } else {
        SeamFilter filter(cx);
        for (int r = 0; r < rows; ++r) {
            double total = 0, sum = 0;
            const uchar* v = values.ptr<uchar>(r);
            for (int c = 0; c < columns; ++c) {
                total += v[c];
                sum += double(c) * v[c];
            }
            // A row without changed pixels aims at cx and gets a hard step instead of a ramp.
            // Other rows go a third of the way: cx = 100 and b = 40 give third = 20, target 80 and
            // a ramp reaching 2 to either side.
            int third = 0, target = cx;
            if (total > 0) {
                const int b = static_cast<int>(sum / total);
                third = std::abs(b - cx) / 3;
                target = b < cx ? cx - third : cx + third;
            }
            const int t = std::clamp(static_cast<int>(filter(target)), 0, columns - 1);
            const int w = third / 8;
            const int j0 = std::clamp(t - w, 0, columns - 1);
            const int j1 = std::clamp(t + w, 0, columns - 1);
            uchar* out = mask.ptr<uchar>(r);
            for (int c = 0; c < columns; ++c) {
                out[c] = rampValue(c, j0, j1);
            }
        }
    }
}

void partitionByBlobs(cv::Mat& mask, bool swappedAxes) {
    cv::Mat labels;
    const std::vector<Blob> blobs = labelBlobs(mask, labels);
    const Blob* largest = nullptr;
    for (const auto& blob : blobs) {
        // Strictly greater, so among equal areas the first in label order stays. The pointers
        // refer into blobs, which must not change from here on.
        if (!largest || blob.area > largest->area) {
            largest = &blob;
        }
    }
    const Blob* second = nullptr;
    if (largest) {
        for (const auto& blob : blobs) {
            if (blob.area < largest->area && (!second || blob.area > second->area)) {
                second = &blob;
            }
        }
    }
    // The labelling kit this follows numbers at most 255 regions.
    if (largest && largest->label > 255) {
        largest = nullptr;
    }
    if (second && second->label > 255) {
        second = nullptr;
    }
    // The second blob must exceed a quarter of the largest, in integer division: for a largest
    // area of 1003, 250 is too small and 251 is enough.
    if (!largest || !second || second->area <= largest->area / 4) {
        ESLog("single blob detected");
        seamMask(mask, swappedAxes);
        return;
    }
    ESLog("two blobs detected");
    cv::Mat region = cv::Mat::zeros(mask.size(), CV_8UC1);
    drawFilled(region, outerPolygon(labels, *largest));
    const cv::Mat nearLargest = distanceFromRegion(region);

    region.setTo(0);
    for (const auto& blob : blobs) {
        if (blob.label == largest->label) {
            continue;
        }
        // The second blob is at distance 0 from its own centroid, so it joins the group unless
        // both centroids coincide. Smaller blobs go with whichever of the two is nearer.
        if (distanceBetween(blob.centroid, second->centroid) <
            distanceBetween(blob.centroid, largest->centroid)) {
            drawFilled(region, outerPolygon(labels, blob));
        }
    }
    const cv::Mat nearSecond = distanceFromRegion(region);

    // The 8-bit subtraction saturates, so pixels whose scaled distance to the largest blob is no
    // greater than to the other group become 0. After the stretch, values up to 16 are dropped as
    // well, which leaves close calls on the largest blob's side.
    cv::subtract(nearLargest, nearSecond, mask);
    cv::normalize(mask, mask, 0, 255, cv::NORM_MINMAX);
    cv::threshold(mask, mask, 16, 255, cv::THRESH_BINARY);
}

// A match votes only if both its ends lie on changed pixels and fall on different sides; two ends
// on the same side say nothing about a swap. finalMask is read without a bounds check of its own,
// so it has to cover changeMask's size.
FeatureVotes featureVote(const cv::Mat& finalMask, const cv::Mat& changeMask,
                         const SwapEvidence& evidence) {
    FeatureVotes votes;
    const auto inside = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < changeMask.cols && y < changeMask.rows &&
               changeMask.at<uchar>(y, x) != 0;
    };
    for (const auto& match : evidence.matches) {
        if (match.queryIdx < 0 || match.trainIdx < 0 ||
            match.queryIdx >= static_cast<int>(evidence.image2Points.size()) ||
            match.trainIdx >= static_cast<int>(evidence.image1Points.size())) {
            continue;
        }
        const cv::Point2f p2 = evidence.image2Points[match.queryIdx].pt;
        const cv::Point2f p1 = evidence.image1Points[match.trainIdx].pt;
        // Rounding can step out of the frame: x = 639.6 in a mask 640 wide becomes 640, which
        // inside() rejects.
        const int x2 = cvRound(p2.x), y2 = cvRound(p2.y);
        const int x1 = cvRound(p1.x), y1 = cvRound(p1.y);
        if (!inside(x1, y1) || !inside(x2, y2)) {
            continue;
        }
        const bool p = finalMask.at<uchar>(y2, x2) != 0;
        const bool q = finalMask.at<uchar>(y1, x1) != 0;
        if (p && !q) {
            ++votes.white;
        } else if (q && !p) {
            ++votes.black;
        }
    }
    ESLog("whitePixels: %d\n", votes.white);
    ESLog("blackPixels: %d\n", votes.black);
    return votes;
}

int histogramVote(const cv::Mat& finalMask, const cv::Mat& changeMask,
                  const SwapEvidence& evidence) {
    cv::Mat inside, outside;
    cv::bitwise_and(changeMask, finalMask, inside);
    // Ramp pixels from seamMask can count on both sides: where changeMask is 255, a value of 127
    // leaves a nonzero pixel in either mask.
    cv::bitwise_and(changeMask, 255 - finalMask, outside);
    // Hue and saturation of copies: the analysis pictures stay as they are.
    const auto hsv = [](const cv::Mat& picture) {
        cv::Mat result;
        cv::cvtColor(picture, result, cv::COLOR_RGB2HSV);
        return result;
    };
    const cv::Mat image1 = hsv(evidence.image1), image2 = hsv(evidence.image2);
    const int channels[] = {0, 1};
    const int sizes[] = {256, 256};
    const float range0[] = {0, 255};
    const float range1[] = {0, 180};
    const float* ranges[] = {range0, range1};
    const auto histogram = [&](const cv::Mat& picture, const cv::Mat& mask) {
        cv::Mat result;
        cv::calcHist(&picture, 1, channels, mask, result, 2, sizes, ranges, true, false);
        return result;
    };
    const cv::Mat h1in = histogram(image1, inside);
    const cv::Mat h1out = histogram(image1, outside);
    const cv::Mat h2in = histogram(image2, inside);
    const cv::Mat h2out = histogram(image2, outside);
    // Each metric is taken over two crossings: picture 1 inside the white area against picture 2
    // outside it, then picture 1 outside against picture 2 inside. The first being the better
    // match speaks for a swap.
    const double c1 = cv::compareHist(h1in, h2out, cv::HISTCMP_CORREL);
    const double c2 = cv::compareHist(h1out, h2in, cv::HISTCMP_CORREL);
    const double k1 = cv::compareHist(h1in, h2out, cv::HISTCMP_CHISQR);
    const double k2 = cv::compareHist(h1out, h2in, cv::HISTCMP_CHISQR);
    const double b1 = cv::compareHist(h1in, h2out, cv::HISTCMP_BHATTACHARYYA);
    const double b2 = cv::compareHist(h1out, h2in, cv::HISTCMP_BHATTACHARYYA);
    ESLog("histogram metric - correlation (higher value => better match");
    ESLog("histogram compare 1: %f\n", c1);
    ESLog("histogram compare 2: %f\n", c2);
    ESLog("histogram metric - chi square (lower value => better match");
    ESLog("histogram compare 1: %f\n", k1);
    ESLog("histogram compare 2: %f\n", k2);
    ESLog("histogram metric - Bhattacharyya (lower value => better match");
    ESLog("histogram compare 1: %f\n", b1);
    ESLog("histogram compare 2: %f\n", b2);
    int votes = 0;
    const auto vote = [&votes](bool swap, const char* metric) {
        votes += swap ? 1 : 0;
        ESLog("%s indicates: %s", metric, swap ? "swap" : "direct");
    };
    // Correlation grows with likeness while the other two shrink, hence the turned comparison.
    // Equal scores count as direct.
    vote(c1 > c2, "correlation");
    vote(k1 < k2, "chi squared");
    vote(b1 < b2, "Bhattacharyya");
    return votes;
}

bool decideSwap(cv::Mat& finalMask, const cv::Mat& changeMask, const SwapEvidence& evidence) {
    const FeatureVotes features = featureVote(finalMask, changeMask, evidence);
    const int white = features.white, black = features.black;
    // Without black votes the ratio is 0, which is outside the band below, so more than 3 white
    // votes alone leave the mask as it is.
    const float ratio = black != 0 ? float(white) / float(black) : 0.0f;
    bool invert = false;
    // 9 white against 10 black gives 0.9, too even to trust, so two of the three histogram metrics
    // must ask for the inversion. Outside the band the larger count wins: 4 against 10 inverts, 30
    // against 10 does not.
    if ((white <= 3 && black <= 3) || (ratio > 0.8f && ratio < 1.2f)) {
        invert = histogramVote(finalMask, changeMask, evidence) >= 2;
    } else if (black != 0) {
        const int q = white / black;
        ESLog("pixel ratio; %f\n", double(q));
        invert = q < 0.9;
    }
    if (invert) {
        ESLog("inverting the mask!");
        finalMask = 255 - finalMask;
    }
    return invert;
}

}  // namespace nembrix
