#pragma once

#include <array>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

namespace nembrix {

// Homographies are 3x3 matrices of doubles mapping pixel coordinates (column, row) of a picture
// into its reference frame.

cv::Mat identityHomography();

// The 3x3 double product a * b.
cv::Mat multiplyHomographies(const cv::Mat& a, const cv::Mat& b);

// Inverse by LU decomposition (all zeros for a singular matrix, as OpenCV gives it).
cv::Mat invertHomography(const cv::Mat& h);

// Non-empty, 3x3, single-channel float or double, every element finite.
bool isHomographyValid(const cv::Mat& h);

// The corners (0, 0), (C, 0), (C, R), (0, R) of a C x R picture projected by h.
std::array<cv::Point2d, 4> projectCorners(cv::Size size, const cv::Mat& h);

// Whether warping a picture of this size with h keeps it plausible: the projected width and
// height within half to twice the original and the top edge turned by at most 20 degrees. An
// empty or non-finite homography is not acceptable. Logs its measurements.
bool isHomographyAcceptable(cv::Size size, const cv::Mat& h);

// Logs the projected corners of a picture of this size.
void logCorners(cv::Size size, const cv::Mat& h);

// Counts the nonzero (inliers) and zero (outliers) bytes of an inlier mask from findHomography.
void countInliers(const cv::Mat& mask, int& inliers, int& outliers);

// The even-sized rectangle of a frame of this size that the pictures warped by both homographies
// cover, without the pixels their interpolation blends with the uncovered outside (an edge
// between pixels or slanted moves one pixel inward). nullopt when empty or not computable.
std::optional<cv::Rect> commonArea(cv::Size size, const cv::Mat& a, const cv::Mat& b);
// The same for any number of homographies: the area all the warped pictures cover.
std::optional<cv::Rect> commonArea(cv::Size size, const std::vector<cv::Mat>& homographies);

// commonArea of a C x R matrix as a copy; the matrix itself (shared) when there is none.
cv::Mat cropToCommonArea(const cv::Mat& matrix, const cv::Mat& a, const cv::Mat& b);

}  // namespace nembrix
