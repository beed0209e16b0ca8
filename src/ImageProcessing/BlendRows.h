#pragma once

#include <cstdint>

namespace nembrix {

// The per-row arithmetic of the Laplacian blender, on rows of `cols` pixels with three interleaved
// 16-bit channels. Each function gives exactly what the plain per-value formula gives; they are
// written so the compiler can vectorize them (a wider instruction set is chosen at run time).

// out = the first three channels of `in` (3 or 4 channels per pixel), widened.
void widenRow(const uint8_t* in, int channels, int16_t* out, int cols);

// out = widened(in) - subtrahend, saturated to 16 bits; `in` has 3 or 4 channels per pixel.
void subtractRow(const uint8_t* in, int channels, const int16_t* subtrahend, int16_t* out,
                 int cols);

// out = (m * left + (255 - m) * right) / 255 truncated toward zero, m the pixel's mask value.
void mixRow(const int16_t* left, const int16_t* right, const uint8_t* mask, int16_t* out, int cols);

// out = up + the mix above, saturated to 16 bits or clamped to 0..255.
void addMixedRow(const int16_t* up, const int16_t* left, const int16_t* right, const uint8_t* mask,
                 int16_t* out, int cols);
void addMixedRow(const int16_t* up, const int16_t* left, const int16_t* right, const uint8_t* mask,
                 uint8_t* out, int cols);

}  // namespace nembrix
