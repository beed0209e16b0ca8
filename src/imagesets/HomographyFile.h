#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace nembrix {

// The four homographies of a set, in file order: picture 1 and picture 2 at analysis resolution,
// then both at full resolution.
using HomographySet = std::array<cv::Mat, 4>;

// Exactly four row-major 3x3 matrices of little-endian IEEE-754 doubles, no header.
constexpr size_t kHomographyFileSize = 4 * 9 * sizeof(double);

// True when every matrix is a 3x3 matrix of doubles.
bool isCompleteHomographySet(const HomographySet& homographies);

// The file's bytes; empty when the set is not complete or holds a value that is not finite.
std::vector<uint8_t> encodeHomographies(const HomographySet& homographies);

// The four matrices, or nullopt when the bytes are not exactly 288 or a value is not finite.
std::optional<HomographySet> decodeHomographies(const uint8_t* data, size_t size);

}  // namespace nembrix
