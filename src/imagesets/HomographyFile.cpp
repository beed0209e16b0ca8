#include "imagesets/HomographyFile.h"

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
        bits |= uint64_t(in[i]) << (8 * i);
    }
    return std::bit_cast<double>(bits);
}

}  // namespace

bool isCompleteHomographySet(const HomographySet& homographies) {
    for (const auto& h : homographies) {
        if (h.rows != 3 || h.cols != 3 || h.type() != CV_64FC1) {
            return false;
        }
    }
    return true;
}

std::vector<uint8_t> encodeHomographies(const HomographySet& homographies) {
    if (!isCompleteHomographySet(homographies)) {
        return {};
    }
    std::vector<uint8_t> bytes(kHomographyFileSize);
    uint8_t* out = bytes.data();
    for (const auto& h : homographies) {
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                const double value = h.at<double>(row, col);
                if (!std::isfinite(value)) {
                    return {};
                }
                putDouble(value, out);
                out += 8;
            }
        }
    }
    return bytes;
}

std::optional<HomographySet> decodeHomographies(const uint8_t* data, size_t size) {
    if (size != kHomographyFileSize) {
        return std::nullopt;
    }
    HomographySet homographies;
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

}  // namespace nembrix
