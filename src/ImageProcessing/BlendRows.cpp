#include "ImageProcessing/BlendRows.h"

#include <algorithm>

// Each kernel is built twice, for the baseline and for AVX2, and the loader picks one: the
// baseline has no vector form of the 32-bit division by 255.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define NEMBRIX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define NEMBRIX_VECTOR_CLONES
#endif

namespace nembrix {

namespace {

// Pixels per chunk: the chunk's mask values, one per channel, sit in a small stack buffer so the
// inner loops run over plain arrays of equal stride.
constexpr int kChunkPixels = 256;

inline int16_t saturate16(int value) {
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

inline uint8_t saturate8(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// Repeats each of `pixels` mask values three times.
__attribute__((always_inline)) inline void spreadMask(const uint8_t* mask, int pixels,
                                                      int16_t* weights) {
    for (int x = 0; x < pixels; ++x) {
        weights[3 * x] = weights[3 * x + 1] = weights[3 * x + 2] = mask[x];
    }
}

// Calls store(i, mix) for every value i of the row, the mix a 16-bit value in its own right.
template <typename Store>
__attribute__((always_inline)) inline void mixInChunks(const int16_t* left, const int16_t* right,
                                                       const uint8_t* mask, int cols,
                                                       const Store& store) {
    int16_t weights[3 * kChunkPixels];
    for (int x0 = 0; x0 < cols; x0 += kChunkPixels) {
        const int pixels = std::min(kChunkPixels, cols - x0);
        const int first = 3 * x0, count = 3 * pixels;
        // Most of a mask is all one picture, where the mix is that picture's value exactly
        // ((255 * v) / 255 = v): the other picture's row is then not read at all.
        const uint8_t* chunkMask = mask + x0;
        if (std::all_of(chunkMask, chunkMask + pixels, [](uint8_t m) { return m == 255; })) {
            for (int i = first; i < first + count; ++i) {
                store(i, left[i]);
            }
            continue;
        }
        if (std::all_of(chunkMask, chunkMask + pixels, [](uint8_t m) { return m == 0; })) {
            for (int i = first; i < first + count; ++i) {
                store(i, right[i]);
            }
            continue;
        }
        spreadMask(chunkMask, pixels, weights);
        for (int i = 0; i < count; ++i) {
            const int weight = weights[i];
            const int mixed = (weight * left[first + i] + (255 - weight) * right[first + i]) / 255;
            store(first + i, static_cast<int16_t>(mixed));
        }
    }
}

}  // namespace

NEMBRIX_VECTOR_CLONES
void widenRow(const uint8_t* in, int channels, int16_t* out, int cols) {
    if (channels == 3) {
        for (int i = 0; i < 3 * cols; ++i) {
            out[i] = in[i];
        }
        return;
    }
    for (int x = 0; x < cols; ++x) {
        for (int c = 0; c < 3; ++c) {
            out[3 * x + c] = in[channels * x + c];
        }
    }
}

NEMBRIX_VECTOR_CLONES
void subtractRow(const uint8_t* in, int channels, const int16_t* subtrahend, int16_t* out,
                 int cols) {
    if (channels == 3) {
        for (int i = 0; i < 3 * cols; ++i) {
            out[i] = saturate16(in[i] - subtrahend[i]);
        }
        return;
    }
    for (int x = 0; x < cols; ++x) {
        for (int c = 0; c < 3; ++c) {
            out[3 * x + c] = saturate16(in[channels * x + c] - subtrahend[3 * x + c]);
        }
    }
}

NEMBRIX_VECTOR_CLONES
void mixRow(const int16_t* left, const int16_t* right, const uint8_t* mask, int16_t* out,
            int cols) {
    mixInChunks(left, right, mask, cols, [out](int i, int16_t mixed) { out[i] = mixed; });
}

NEMBRIX_VECTOR_CLONES
void addMixedRow(const int16_t* up, const int16_t* left, const int16_t* right, const uint8_t* mask,
                 int16_t* out, int cols) {
    mixInChunks(left, right, mask, cols,
                [up, out](int i, int16_t mixed) { out[i] = saturate16(up[i] + mixed); });
}

NEMBRIX_VECTOR_CLONES
void addMixedRow(const int16_t* up, const int16_t* left, const int16_t* right, const uint8_t* mask,
                 uint8_t* out, int cols) {
    mixInChunks(left, right, mask, cols,
                [up, out](int i, int16_t mixed) { out[i] = saturate8(up[i] + mixed); });
}

}  // namespace nembrix
