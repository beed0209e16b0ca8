#pragma once

#include <opencv2/core.hpp>
#include <optional>

namespace nembrix {

// Alignment of two views of a surface with too little detail for features (a plain wall, a sky)
// from their intensities: the affine warp that maximises the correlation coefficient of the two
// pictures over their overlap (enhanced correlation coefficient maximisation, Gauss-Newton steps
// from coarse to fine on an image pyramid). The correlation coefficient does not change with
// brightness or contrast, so a change of exposure between the pictures does not matter.

struct IntensityFit {
    cv::Mat homography;      // 3x3 double, maps the picture's (column, row) into the reference
    double correlation = 0;  // of the two pictures over their overlap once aligned, -1..1
    double overlap = 0;      // share of the reference covered by the warped picture
    // The correlation on a level of the pyramid smoothed enough that sensor noise no longer
    // counts (a quarter of the size), over the pixels no subject covers: once aligned, with the
    // pictures as they are (identity), and with the start's shift alone. Noise lowers the
    // correlation of the finest level however right the fit is; here only the fit does.
    double smoothedCorrelation = 0;
    double smoothedIdentityCorrelation = 0;
    double smoothedStartCorrelation = 0;
};

// Fits `picture` to `reference` (8-bit grey, same size), starting from `start` (a picture-to-
// reference homography whose affine part is used; identity when empty). Pixels that differ far
// more than the rest (a subject standing in one picture only) are left out of the final steps.
// nullopt when a picture is too small or flat, or the steps diverge.
std::optional<IntensityFit> fitIntensities(const cv::Mat& picture, const cv::Mat& reference,
                                           const cv::Mat& start = cv::Mat());

}  // namespace nembrix
