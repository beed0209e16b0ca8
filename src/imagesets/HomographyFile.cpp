/*
 * Converts a set's alignment matrices to and from a headerless run of bytes whose length alone
 * tells how many pictures the set has. The list functions do the real work in both directions, and
 * the fixed four-matrix functions wrap them for a set of two. Both directions refuse a value that
 * is not finite, so whatever encodes also decodes. No state is kept between calls.
 */
#include "imagesets/HomographyFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace nembrix {

namespace {

// Byte order is fixed to little-endian so files move between machines unchanged.
void putDouble(double value, uint8_t* out) {
    uint64_t bits = std::bit_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<uint8_t>(bits >> (8 * i));
    }
}

double getDouble(const uint8_t* in) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
        // The byte is widened to 64 bits before the shift; as a plain int, shifting it by 32 or
        // more would be undefined.
        bits |= uint64_t(in[i]) << (8 * i);
    }
    return std::bit_cast<double>(bits);
}

bool isHomographyMatrix(const cv::Mat& h) {
    return h.rows == 3 && h.cols == 3 && h.type() == CV_64FC1;
}

}  // namespace

std::optional<int> picturesOfHomographyFileSize(size_t size) {
    for (int pictures = kMinHomographyPictures; pictures <= kMaxHomographyPictures; ++pictures) {
        if (size == homographyFileSize(pictures)) {
            return pictures;
        }
    }
    return std::nullopt;
}

size_t analysisHomographyIndex(int which) {
    // Pictures 1 and 2 sit at 0 and 1; from 3 on each picture takes a pair of slots, so 3, 4 and 5
    // give 4, 6 and 8.
    return which <= 2 ? static_cast<size_t>(which - 1) : static_cast<size_t>(4 + 2 * (which - 3));
}

size_t fullHomographyIndex(int which) {
    // The full-size matrix lies two slots on for pictures 1 and 2 (2 and 3), but right after the
    // analysis one from picture 3 on (5, 7, 9).
    return analysisHomographyIndex(which) + (which <= 2 ? 2 : 1);
}

bool isCompleteHomographySet(const HomographySet& homographies) {
    for (const auto& h : homographies) {
        if (!isHomographyMatrix(h)) {
            return false;
        }
    }
    return true;
}

bool isCompleteHomographyList(const HomographyList& homographies) {
    // Checking the byte size also checks the count: 4, 6, 8 or 10 matrices pass, while 5 (360
    // bytes) or an empty list fail.
    const size_t bytes = homographies.size() * kHomographyBytes;
    if (!picturesOfHomographyFileSize(bytes)) {
        return false;
    }
    for (const auto& h : homographies) {
        if (!isHomographyMatrix(h)) {
            return false;
        }
    }
    return true;
}

std::vector<uint8_t> encodeHomographies(const HomographySet& homographies) {
    return encodeHomographyList(HomographyList(homographies.begin(), homographies.end()));
}

std::vector<uint8_t> encodeHomographyList(const HomographyList& homographies) {
    if (!isCompleteHomographyList(homographies)) {
        return {};
    }
    std::vector<uint8_t> bytes(homographies.size() * kHomographyBytes);
    uint8_t* out = bytes.data();
    for (const auto& h : homographies) {
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                const double value = h.at<double>(row, col);
                if (!std::isfinite(value)) {
                    // Drops what was already written. An empty result is unmistakable, since a
                    // valid one has at least 288 bytes.
                    return {};
                }
                putDouble(value, out);
                out += 8;
            }
        }
    }
    return bytes;
}

std::optional<HomographyList> decodeHomographyList(const uint8_t* data, size_t size) {
    if (!data || !picturesOfHomographyFileSize(size)) {
        return std::nullopt;
    }
    HomographyList homographies(size / kHomographyBytes);
    const uint8_t* in = data;
    for (auto& h : homographies) {
        h.create(3, 3, CV_64FC1);
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                const double value = getDouble(in);
                in += 8;
                if (!std::isfinite(value)) {
                    return std::nullopt;
                }
                h.at<double>(row, col) = value;
            }
        }
    }
    return homographies;
}

std::optional<HomographySet> decodeHomographies(const uint8_t* data, size_t size) {
    // Refuses a larger set, such as 432 bytes, and guarantees that the copy below puts exactly
    // four matrices into the array.
    if (size != kHomographyFileSize) {
        return std::nullopt;
    }
    const auto list = decodeHomographyList(data, size);
    if (!list) {
        return std::nullopt;
    }
    HomographySet homographies;
    std::copy(list->begin(), list->end(), homographies.begin());
    return homographies;
}

}  // namespace nembrix
