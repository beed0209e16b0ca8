#pragma once

#include <opencv2/core.hpp>
#include <optional>
#include <vector>

namespace nembrix {

// A connected region (8-connected) of nonzero pixels. Labels count from 1 in the order a scan by
// rows from the top, each row from the left, first meets the regions.
struct Blob {
    int label = 0;
    int area = 0;
    cv::Point2d centroid;
    cv::Rect bounds;
};

// The blobs of an 8-bit single-channel mask in label order; `labels` receives the label picture
// (32-bit) that outerPolygon reads.
std::vector<Blob> labelBlobs(const cv::Mat& mask, cv::Mat& labels);

// The blob's outer contour as a polygon (the points where the contour turns).
std::vector<cv::Point> outerPolygon(const cv::Mat& labels, const Blob& blob);

// Splits the frame by a smooth line through the mask's changed region with a linear ramp, in
// place: 0 on one side, 255 on the other. With swappedAxes the line runs across the columns (the
// stored picture is shown turned by a quarter), otherwise down the rows.
void seamMask(cv::Mat& mask, bool swappedAxes);

// Rewrites a thresholded change mask into a partition of the frame: 255 where a pixel is clearly
// nearer to the second-largest region's group than to the largest region; a seam split when only
// one region is usable.
void partitionByBlobs(cv::Mat& mask, bool swappedAxes);

// What the swap decision looks at: the matches of picture 2 (query) against picture 1 (train)
// with their keypoints, and the two analysis pictures (colour; only read).
struct SwapEvidence {
    const std::vector<cv::DMatch>& matches;
    const std::vector<cv::KeyPoint>& image1Points;
    const std::vector<cv::KeyPoint>& image2Points;
    const cv::Mat& image1;
    const cv::Mat& image2;
};

// Matches inside the change mask whose picture 2 point lies in the white area and picture 1
// point in the black one (white), and the other way round (black).
struct FeatureVotes {
    int white = 0;
    int black = 0;
};
FeatureVotes featureVote(const cv::Mat& finalMask, const cv::Mat& changeMask,
                         const SwapEvidence& evidence);

// How many of three histogram comparisons (correlation, chi square, Bhattacharyya of hue and
// saturation inside and outside the white area) say the white area holds picture 1's subject:
// 0 to 3. Works on HSV copies of the pictures.
int histogramVote(const cv::Mat& finalMask, const cv::Mat& changeMask,
                  const SwapEvidence& evidence);

// How each area of the partition compares with the unchanged scene around its changes: in the
// area that should show picture 2, picture 1 shows the empty scene there, so its colours (hue and
// saturation) are nearer to those of the ring of unchanged pixels around the changes than picture
// 2's are; in the other area the other way round. Says whether to invert when both areas agree
// clearly, nothing otherwise (an area without changes or ring, colours that tell nothing apart).
// Unlike the histogram vote it does not need the subject to look alike in both pictures, only
// the scene around it to look like the scene behind it (busy, patterned backgrounds do).
std::optional<bool> surroundingsVote(const cv::Mat& finalMask, const cv::Mat& changeMask,
                                     const SwapEvidence& evidence);

// Decides which area of the partition shows picture 2 and inverts finalMask when the evidence
// says so: the feature vote when it is clear, else the surroundings vote when it is clear, else
// the histogram vote (2 or 3 of 3).
// changeMask is the thresholded change mask before the partition. Returns whether it inverted.
bool decideSwap(cv::Mat& finalMask, const cv::Mat& changeMask, const SwapEvidence& evidence);

}  // namespace nembrix
