#pragma once

#include <optional>

#include <opencv2/core.hpp>

namespace nembrix {

// Writes a painted stroke into a final blend mask (255 shows the second capture, 0 the first).
//
// `stroke` holds the stroke as Cairo keeps it: 8-bit blue, green, red, alpha in memory order,
// premultiplied, so that transparent pixels read as black. Its grey value N (OpenCV's
// 0.299 R + 0.587 G + 0.114 B) says how strongly a pixel was painted: a full red stroke gives 76,
// a full blue one 29. The red brush (`inverted`) raises the mask to at least N * 255 / 76; the
// blue brush lowers it to at most 255 - N * 255 / 29. Both are clamped to 0..255, which matters
// only for colours other than the two brushes'.
//
// Returns the largest strength seen, or nullopt when no pixel was painted. `mask` must be 8-bit
// single-channel of the stroke's size.
std::optional<int> blendStrokeIntoMask(const cv::Mat& stroke, cv::Mat& mask, bool inverted);

}  // namespace nembrix
