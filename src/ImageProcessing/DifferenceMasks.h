#pragma once

#include <array>
#include <cstdint>
#include <opencv2/core.hpp>

namespace nembrix {

// Difference masks are 8-bit single-channel: 0 no difference or not covered, 1..254 the strength
// of the difference. 255 marks uncovered pixels while a mask is built.

using MaskHistogram = std::array<uint32_t, 256>;

struct MaskStatistics {
    int mean = 0;
    int stdDev = 0;
    int max = 0;
};

// Brightness difference plus red and green chromaticity difference of two colour pixels (their
// first three channels), 0..255. A pixel with all channels 0 has no chromaticity: a pair with one
// differs by brightness alone.
int pixelDifference(const uchar* a, const uchar* b);

// Sets to 255 the pixels of the mask's frame that the picture warped by h does not cover.
void markUncoveredArea(cv::Mat& mask, const cv::Mat& h);

// Fills the mask with the pixel differences of a and b, except where it holds 255 (uncovered),
// which becomes 0. A difference of 255 is stored as 254.
void differenceMask(const cv::Mat& a, const cv::Mat& b, cv::Mat& mask);

// Morphological opening with a 5x5 rectangle, in place.
void openMask(cv::Mat& mask);

// The 5x5 opening, which takes away every part narrower than 5 pixels (legs, a pole, a tape at
// the analysis resolution), after which the regions that were at least strongLevel before it get
// their values back where the opening lowered them, when part of the region survived the opening
// (the body thin parts belong to), or the region covers a thousandth of the mask or reaches over
// a 24th of its longer side (a thin part on its own). Specks, small and alone, stay removed.
void openMaskKeepingThinParts(cv::Mat& mask, int strongLevel);

// The difference above which a pixel of a difference mask belongs to a subject rather than to
// noise, for openMaskKeepingThinParts.
constexpr int kStrongDifference = 40;

// Quantises the mask to three levels with k-means (fixed seed, so the same input always gives
// the same levels), in place.
void quantizeDifference(cv::Mat& mask);

// Mean, standard deviation and maximum with every 255 counted as 0.
MaskStatistics maskStatistics(const cv::Mat& mask);

// Histogram of the values other than 255.
MaskHistogram validHistogram(const cv::Mat& mask);

// The square root of the largest between-class variance of the histogram (not the level where it
// is reached), with pixelCount counting every pixel of the mask.
int otsuValue(const MaskHistogram& histogram, int pixelCount);

// Background-mode final mask: where the difference of picture 2 (finalMask, in/out), weighted by
// the blending factor (percent) and the two masks' otsu values, is at least that of picture 1
// (mask1), picture 2 shows. Opened at the end, keeping the thin parts that show picture 2
// (openMaskKeepingThinParts at 128).
void combineMasks(cv::Mat& finalMask, const cv::Mat& mask1, float maskBlendingFactor);

}  // namespace nembrix
