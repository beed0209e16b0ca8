#pragma once

#include <optional>
#include <vector>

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

// The same for a set of two to five pictures with layered masks: `layers` are the mask layers
// 2..N (index 0 is layer 2; each shows its picture over the layers below it where it is 255).
// A stroke for picture `picture` (1..N) makes it show there: layer `picture` rises to at least
// the stroke's strength and every layer above it falls to at most 255 minus it (for picture 1
// all layers fall). `fullStrength` is the grey value of a fully painted pixel of the brush's
// colour; weaker pixels (the soft edge) count in proportion, as above.
//
// Returns the largest strength seen, or nullopt when no pixel was painted. Every layer must be
// 8-bit single-channel of the stroke's size.
std::optional<int> blendStrokeIntoLayers(const cv::Mat& stroke, std::vector<cv::Mat>& layers,
                                         int picture, int fullStrength);

// The grey value a fully painted pixel of an opaque brush of this red, green and blue (0..1)
// has in the stroke bitmap.
int strokeStrengthOfColour(double red, double green, double blue);

}  // namespace nembrix
