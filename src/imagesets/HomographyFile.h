#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace nembrix {

// The four homographies of a set of two pictures, in file order: picture 1 and picture 2 at
// analysis resolution, then both at full resolution.
using HomographySet = std::array<cv::Mat, 4>;

// The homographies of a set of two to five pictures, in file order: the four of a set of two
// (HomographySet order), then for each picture 3..N its analysis and then its full-size one.
using HomographyList = std::vector<cv::Mat>;

// Row-major 3x3 matrices of little-endian IEEE-754 doubles, no header: exactly four for a set of
// two (288 bytes, the file every set of two has always had), two more for each further picture.
constexpr size_t kHomographyBytes = 9 * sizeof(double);
constexpr size_t kHomographyFileSize = 4 * kHomographyBytes;
constexpr int kMinHomographyPictures = 2;
constexpr int kMaxHomographyPictures = 5;

// The file's size for a set of `pictures` (2..5).
constexpr size_t homographyFileSize(int pictures) {
    return kHomographyFileSize + 2 * kHomographyBytes * static_cast<size_t>(pictures - 2);
}
// The pictures of a set whose homography file has `size` bytes; nullopt for any other size.
std::optional<int> picturesOfHomographyFileSize(size_t size);

// Where picture `which` (1..5)'s homography sits in a HomographyList.
size_t analysisHomographyIndex(int which);
size_t fullHomographyIndex(int which);

// True when every matrix is a 3x3 matrix of doubles.
bool isCompleteHomographySet(const HomographySet& homographies);
bool isCompleteHomographyList(const HomographyList& homographies);

// The file's bytes; empty when a matrix is missing or holds a value that is not finite, or the
// list is not that of 2..5 pictures. A set of two gives the same 288 bytes either way.
std::vector<uint8_t> encodeHomographies(const HomographySet& homographies);
std::vector<uint8_t> encodeHomographyList(const HomographyList& homographies);

// The four matrices, or nullopt when the bytes are not exactly 288 or a value is not finite.
std::optional<HomographySet> decodeHomographies(const uint8_t* data, size_t size);
// Every matrix of a file of 288, 432, 576 or 720 bytes (2..5 pictures); nullopt for any other
// size or a value that is not finite.
std::optional<HomographyList> decodeHomographyList(const uint8_t* data, size_t size);

}  // namespace nembrix
