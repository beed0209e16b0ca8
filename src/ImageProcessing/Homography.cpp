/*
 * Does the matrix and corner arithmetic for aligning pictures and finds the rectangle that warped
 * pictures share. isHomographyAcceptable and commonArea both work by projecting a picture's four
 * corners and measuring them. They check the matrix first, since projectCorners reads nine
 * elements unchecked, and the corners afterwards, since its division can give infinity or NaN.
 */
#include "ImageProcessing/Homography.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/Log.h"

namespace nembrix {

namespace {

// Catches what isHomographyValid can't: an all-zero matrix has finite elements and passes there,
// but its corners project to 0 / 0, which is NaN.
bool allFinite(const std::array<cv::Point2d, 4>& corners) {
    return std::all_of(corners.begin(), corners.end(), [](const cv::Point2d& p) {
        return std::isfinite(p.x) && std::isfinite(p.y);
    });
}

}  // namespace

cv::Mat identityHomography() {
    return cv::Mat::eye(3, 3, CV_64F);
}

cv::Mat multiplyHomographies(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat a64, b64;
    // OpenCV multiplies only matrices of one type, so float operands are widened. The product maps
    // a point through b first, then a.
    a.convertTo(a64, CV_64F);
    b.convertTo(b64, CV_64F);
    cv::Mat product = a64 * b64;
    return product;
}

cv::Mat invertHomography(const cv::Mat& h) {
    cv::Mat h64;
    h.convertTo(h64, CV_64F);
    cv::Mat inverse;
    cv::invert(h64, inverse, cv::DECOMP_LU);
    return inverse;
}

bool isHomographyValid(const cv::Mat& h) {
    if (h.empty() || h.rows != 3 || h.cols != 3 || h.channels() != 1 ||
        (h.depth() != CV_32F && h.depth() != CV_64F)) {
        return false;
    }
    return cv::checkRange(h);
}

std::array<cv::Point2d, 4> projectCorners(cv::Size size, const cv::Mat& h) {
    cv::Mat h64;
    // The converted copy has no gaps between rows, so one pointer reaches all nine elements even
    // if h is a view into a larger matrix.
    h.convertTo(h64, CV_64F);
    const double* m = h64.ptr<double>();
    const double c = size.width, r = size.height;
    const std::array<cv::Point2d, 4> corners{cv::Point2d(0, 0), cv::Point2d(c, 0),
                                             cv::Point2d(c, r), cv::Point2d(0, r)};
    std::array<cv::Point2d, 4> projected;
    for (size_t i = 0; i < corners.size(); ++i) {
        const double x = corners[i].x, y = corners[i].y;
        // Perspective divisor: 1 everywhere when the last row is 0, 0, 1. With 0.001, 0, 1 it is 2
        // at x = 1000, which halves that corner's coordinates.
        const double w = m[6] * x + m[7] * y + m[8];
        projected[i] =
            cv::Point2d((m[0] * x + m[1] * y + m[2]) / w, (m[3] * x + m[4] * y + m[5]) / w);
    }
    return projected;
}

bool isHomographyAcceptable(cv::Size size, const cv::Mat& h) {
    if (!isHomographyValid(h)) {
        ESLog("isHomographyAcceptable(): the homography is empty or not finite");
        return false;
    }
    const auto q = projectCorners(size, h);
    if (!allFinite(q)) {
        ESLog("isHomographyAcceptable(): the projected corners are not finite");
        return false;
    }
    // Means of opposite sides, signed: a mirrored picture gets a negative width, so its ratio
    // fails the range test below.
    const double newWidth = ((q[1].x - q[0].x) + (q[2].x - q[3].x)) / 2;
    const double newHeight = ((q[3].y - q[0].y) + (q[2].y - q[1].y)) / 2;
    ESLogDebug("isHomographyAcceptable(): new width: %f, new height: %f\n", newWidth, newHeight);
    const double widthRatio = newWidth == 0 ? 1.0 : size.width / newWidth;
    const double heightRatio = newHeight == 0 ? 1.0 : size.height / newHeight;
    ESLogDebug("isHomographyAcceptable(): width ratio: %f, height ratio: %f\n", widthRatio,
               heightRatio);
    // The ratios are original over projected: a width of 1000 that becomes 400 gives 2.5, one that
    // becomes 2500 gives 0.4, and both are turned down.
    if (widthRatio > 2 || widthRatio < 0.5 || heightRatio > 2 || heightRatio < 0.5) {
        ESLog("isHomographyAcceptable(): ratio is out of range!");
        return false;
    }
    const double rise = q[1].y - q[0].y;
    // Rows grow downward, so a positive angle is clockwise. A rise of 100 over 1000 columns is
    // about 5.7 degrees and passes; 400 over 1000 is about 21.8 and doesn't.
    const double angle = rise == 0 ? 0.0 : std::atan2(rise, q[1].x - q[0].x) * 180.0 / M_PI;
    ESLogDebug("isHomographyAcceptable(): angleA = %f degrees\n", angle);
    return angle >= -20 && angle <= 20;
}

void logCorners(cv::Size size, const cv::Mat& h) {
    if (!isHomographyValid(h)) {
        return;
    }
    const auto q = projectCorners(size, h);
    ESLogDebug("corners: %f x %f, %f x %f, %f x %f, %f x %f\n", q[0].x, q[0].y, q[1].x, q[1].y,
               q[2].x, q[2].y, q[3].x, q[3].y);
}

void countInliers(const cv::Mat& mask, int& inliers, int& outliers) {
    // Set before the type check, so that a mask of another type leaves zeros, not the caller's old
    // values.
    inliers = 0;
    outliers = 0;
    if (mask.type() != CV_8UC1) {
        ESLog("countInliers: required matrix type is CV_8U");
        return;
    }
    // findHomography's mask is one column: one byte per row.
    for (int row = 0; row < mask.rows; ++row) {
        if (mask.ptr<uchar>(row)[0] != 0) {
            ++inliers;
        } else {
            ++outliers;
        }
    }
}

namespace {

// Within this distance of a whole pixel, an edge's blend with the outside stays below 2 % (one or
// two grey levels).
constexpr double kWholePixel = 0.02;

// A warped picture's edge that falls between pixels, or runs slanted, is blended with the black
// outside by the cubic interpolation; one more pixel inward is clear of it. An edge along whole
// pixels is not blended.
double innerEdge(double edge, bool straight, bool fromBelow) {
    // A straight left edge at 12.01 gives 12, one at 12.4 gives 13 + 1 = 14; a right edge at 987.6
    // gives 987 - 1 = 986. A slanted edge moves inward even from a whole pixel.
    if (straight && std::abs(edge - std::round(edge)) < kWholePixel) {
        return std::round(edge);
    }
    return fromBelow ? std::ceil(edge) + 1 : std::floor(edge) - 1;
}

}  // namespace

std::optional<cv::Rect> commonArea(cv::Size size, const cv::Mat& a, const cv::Mat& b) {
    return commonArea(size, std::vector<cv::Mat>{a, b});
}

std::optional<cv::Rect> commonArea(cv::Size size, const std::vector<cv::Mat>& homographies) {
    const int columns = size.width, rows = size.height;
    if (homographies.empty()) {
        return std::nullopt;
    }
    std::vector<std::array<cv::Point2d, 4>> corners;
    for (const cv::Mat& h : homographies) {
        if (!isHomographyValid(h)) {
            return std::nullopt;
        }
        corners.push_back(projectCorners(size, h));
        if (!allFinite(corners.back())) {
            return std::nullopt;
        }
    }
    // Far outside any picture, so that rounding stays within integers.
    constexpr double kLimit = 1e9;
    for (auto& pictureCorners : corners) {
        for (auto& p : pictureCorners) {
            p.x = std::clamp(p.x, -kLimit, kLimit);
            p.y = std::clamp(p.y, -kLimit, kLimit);
        }
    }
    for (const auto& p : corners) {
        ESLogDebug("corners: %f x %f, %f x %f, %f x %f, %f x %f\n", p[0].x, p[0].y, p[1].x, p[1].y,
                   p[2].x, p[2].y, p[3].x, p[3].y);
    }
    // Per side the inner one of the pictures' edges, each a line between two corners (c0, c1);
    // of equally inner edges the first picture's.
    const auto side = [&corners](int c0, int c1, bool horizontal, bool fromBelow) {
        const auto value = [horizontal](const cv::Point2d& p) { return horizontal ? p.x : p.y; };
        double innerValue = 0, innerA = 0, innerB = 0;
        for (size_t i = 0; i < corners.size(); ++i) {
            const double v0 = value(corners[i][c0]), v1 = value(corners[i][c1]);
            // The inner corner of a slanted edge counts, as no part of the edge lies further in:
            // left corners at 3.2 and 7.5 give 7.5, which innerEdge moves to 9.
            const double edge = fromBelow ? std::max(v0, v1) : std::min(v0, v1);
            if (i == 0 || (fromBelow ? edge > innerValue : edge < innerValue)) {
                innerValue = edge;
                innerA = v0;
                innerB = v1;
            }
        }
        return innerEdge(innerValue, std::abs(innerA - innerB) < kWholePixel, fromBelow);
    };
    // Corners run clockwise from the top left (0) to the bottom left (3). Clamping keeps the area
    // within the frame where pictures reach beyond it.
    const double left = std::clamp(side(0, 3, true, true), 0.0, double(columns));
    const double top = std::clamp(side(0, 1, false, true), 0.0, double(rows));
    const double right = std::clamp(side(1, 2, true, false), 0.0, double(columns));
    const double bottom = std::clamp(side(3, 2, false, false), 0.0, double(rows));
    ESLogDebug("bounds: %f x %f, %f x %f\n", left, top, right, bottom);
    // Clearing the lowest bit rounds down to even: 987 becomes 986. Pictures that don't overlap
    // give a difference of zero or less, which the test below turns into nullopt.
    const int width = static_cast<int>(right - left) & ~1;
    const int height = static_cast<int>(bottom - top) & ~1;
    if (right - left <= 0 || bottom - top <= 0 || width == 0 || height == 0) {
        // An even size of 0 would be an empty picture.
        return std::nullopt;
    }
    // left and top are whole numbers by now, so the casts lose nothing; an odd column or row is
    // dropped at the right or bottom.
    return cv::Rect(static_cast<int>(left), static_cast<int>(top), width, height);
}

cv::Mat cropToCommonArea(const cv::Mat& matrix, const cv::Mat& a, const cv::Mat& b) {
    const auto area = commonArea(matrix.size(), a, b);
    if (!area) {
        ESLog("image bounds are incorrect, we will not create a subimage!");
        // This result shares the caller's pixels, so writing to it changes the input; the clone
        // below is independent.
        return matrix;
    }
    return matrix(*area).clone();
}

}  // namespace nembrix
