#pragma once

#include <opencv2/core.hpp>

namespace nembrix {

// A picture warped by the homography `h` (a 3x3 matrix mapping source pixels to destination
// pixels) into a destination of the source's size, with bicubic interpolation and black outside
// the source: the bytes of
//   cv::warpPerspective(src, dst, h, src.size(), INTER_CUBIC, BORDER_CONSTANT, 0)
// of the OpenCV we link, which a test compares. Three-channel 8-bit pictures take a faster path
// (OpenCV's own bicubic kernel is not vectorized and is most of a full-size warp); every other
// layout goes to OpenCV. `dst` may be `src`. Without `allowVectorKernel` the plain C++ kernel
// runs even where the processor has the vector one (for comparing the two).
void warpPerspectiveCubic(const cv::Mat& src, cv::Mat& dst, const cv::Mat& h,
                          bool allowVectorKernel = true);

}  // namespace nembrix
