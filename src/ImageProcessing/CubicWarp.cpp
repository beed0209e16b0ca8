#include "ImageProcessing/CubicWarp.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#if defined(__SSE2__)
#include <immintrin.h>
#endif
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define NEMBRIX_SSSE3_KERNEL 1
#endif

namespace nembrix {

namespace {

// Source positions are kept in 1/32 pixel. Each of the 32 x 32 fractional positions has its 4 x 4
// weights in fixed point with 15 fractional bits, summing to exactly one.
constexpr int kFractionBits = 5;
constexpr int kFractions = 1 << kFractionBits;
constexpr int kWeightBits = 15;
constexpr int kWeightOne = 1 << kWeightBits;

struct CubicWeights {
    int16_t w[kFractions * kFractions][16];
};

// The four 1-D cubic convolution weights (a = -0.75) around the fraction x, in single precision.
void cubicTaps(float x, float* taps) {
    const float a = -0.75f;
    taps[0] = ((a * (x + 1) - 5 * a) * (x + 1) + 8 * a) * (x + 1) - 4 * a;
    taps[1] = ((a + 2) * x - (a + 3)) * x * x + 1;
    taps[2] = ((a + 2) * (1 - x) - (a + 3)) * (1 - x) * (1 - x) + 1;
    taps[3] = 1.f - taps[0] - taps[1] - taps[2];
}

// Rounding leaves some sums off one by a little; the difference goes to the largest (or smallest)
// of the lower right 2 x 2 weights, the one OpenCV's table corrects, so the bytes match.
void correctSum(int16_t* w, int sum) {
    const int diff = sum - kWeightOne;
    if (diff == 0)
        return;
    int largest = 2 * 4 + 2, smallest = largest;
    for (int r = 2; r < 4; ++r) {
        for (int c = 2; c < 4; ++c) {
            const int k = r * 4 + c;
            if (w[k] < w[smallest])
                smallest = k;
            else if (w[k] > w[largest])
                largest = k;
        }
    }
    const int k = diff < 0 ? largest : smallest;
    w[k] = static_cast<int16_t>(w[k] - diff);
}

CubicWeights makeWeights() {
    CubicWeights table{};
    float taps[kFractions][4];
    const float step = 1.f / kFractions;
    for (int i = 0; i < kFractions; ++i)
        cubicTaps(i * step, taps[i]);
    for (int fy = 0; fy < kFractions; ++fy) {
        for (int fx = 0; fx < kFractions; ++fx) {
            int16_t* w = table.w[fy * kFractions + fx];
            int sum = 0;
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) {
                    const float v = taps[fy][r] * taps[fx][c];
                    w[r * 4 + c] = cv::saturate_cast<int16_t>(v * kWeightOne);
                    sum += w[r * 4 + c];
                }
            }
            correctSum(w, sum);
        }
    }
    return table;
}

const CubicWeights& cubicWeights() {
    static const CubicWeights table = makeWeights();
    return table;
}

// Where a destination pixel reads: the top left of its 4 x 4 source neighbourhood, its
// fractional position's weights, and whether the whole neighbourhood is inside the source.
struct SourcePosition {
    int x, y;
    const int16_t* weights;
    bool inside;
};

// Fixed-point source coordinates (1/32 pixel) of `count` pixels from a block's first one, whose
// homogeneous coordinates are (x0, y0, w0); `m` is the inverse homography. Clamped to the int
// range and rounded to nearest, ties to even (as cvRound).
void fixedPointCoordinates(const double* m, double x0, double y0, double w0, int count, int* X,
                           int* Y) {
    int i = 0;
#ifdef __SSE2__
    // Two pixels at a time with the same operations in the same order, so the same doubles.
    const __m128d m0 = _mm_set1_pd(m[0]), m3 = _mm_set1_pd(m[3]), m6 = _mm_set1_pd(m[6]);
    const __m128d vx0 = _mm_set1_pd(x0), vy0 = _mm_set1_pd(y0), vw0 = _mm_set1_pd(w0);
    const __m128d fractions = _mm_set1_pd(kFractions), zero = _mm_setzero_pd();
    const __m128d intMin = _mm_set1_pd(double(INT_MIN)), intMax = _mm_set1_pd(double(INT_MAX));
    for (; i + 2 <= count; i += 2) {
        const __m128d x = _mm_setr_pd(i, i + 1);
        __m128d w = _mm_add_pd(vw0, _mm_mul_pd(m6, x));
        w = _mm_and_pd(_mm_cmpneq_pd(w, zero), _mm_div_pd(fractions, w));
        const __m128d fx = _mm_max_pd(
            _mm_min_pd(_mm_mul_pd(_mm_add_pd(vx0, _mm_mul_pd(m0, x)), w), intMax), intMin);
        const __m128d fy = _mm_max_pd(
            _mm_min_pd(_mm_mul_pd(_mm_add_pd(vy0, _mm_mul_pd(m3, x)), w), intMax), intMin);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(X + i), _mm_cvtpd_epi32(fx));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(Y + i), _mm_cvtpd_epi32(fy));
    }
#endif
    for (; i < count; ++i) {
        double w = w0 + m[6] * i;
        w = w != 0 ? kFractions / w : 0;
        X[i] = cvRound(std::max(double(INT_MIN), std::min(double(INT_MAX), (x0 + m[0] * i) * w)));
        Y[i] = cvRound(std::max(double(INT_MIN), std::min(double(INT_MAX), (y0 + m[3] * i) * w)));
    }
}

// The positions of destination row y. The inverse homography `m` is applied block by block
// (blocks `blockWidth` pixels wide from column 0, at most 1024) with each block's first column in
// the sum, in the order OpenCV's warp does it, so the doubles round the same way.
void sourcePositions(const double* m, int y, int width, int blockWidth, cv::Size source,
                     SourcePosition* out) {
    const CubicWeights& table = cubicWeights();
    const unsigned insideWidth = static_cast<unsigned>(std::max(source.width - 3, 0));
    const unsigned insideHeight = static_cast<unsigned>(std::max(source.height - 3, 0));
    int X[1024], Y[1024];
    for (int bx = 0; bx < width; bx += blockWidth) {
        const int count = std::min(blockWidth, width - bx);
        fixedPointCoordinates(m, m[0] * bx + m[1] * y + m[2], m[3] * bx + m[4] * y + m[5],
                              m[6] * bx + m[7] * y + m[8], count, X, Y);
        for (int i = 0; i < count; ++i) {
            SourcePosition& p = out[bx + i];
            p.x = cv::saturate_cast<int16_t>(X[i] >> kFractionBits) - 1;
            p.y = cv::saturate_cast<int16_t>(Y[i] >> kFractionBits) - 1;
            p.weights = table.w[(Y[i] & (kFractions - 1)) * kFractions + (X[i] & (kFractions - 1))];
            p.inside = static_cast<unsigned>(p.x) < insideWidth &&
                       static_cast<unsigned>(p.y) < insideHeight;
        }
    }
}

inline uchar descale(int sum) {
    return cv::saturate_cast<uchar>((sum + (kWeightOne >> 1)) >> kWeightBits);
}

// A pixel whose neighbourhood leaves the source: the taps outside count as black.
void interpolateAtEdge(const cv::Mat& src, const SourcePosition& p, uchar* out) {
    int sum[3] = {0, 0, 0};
    for (int r = 0; r < 4; ++r) {
        const int y = p.y + r;
        if (y < 0 || y >= src.rows)
            continue;
        const uchar* row = src.ptr<uchar>(y);
        for (int c = 0; c < 4; ++c) {
            const int x = p.x + c;
            if (x < 0 || x >= src.cols)
                continue;
            for (int k = 0; k < 3; ++k)
                sum[k] += row[x * 3 + k] * p.weights[r * 4 + c];
        }
    }
    for (int k = 0; k < 3; ++k)
        out[k] = descale(sum[k]);
}

using InterpolateRow = void (*)(const cv::Mat&, const SourcePosition*, int, uchar*);

void interpolateRowPortable(const cv::Mat& src, const SourcePosition* positions, int count,
                            uchar* out) {
    for (int i = 0; i < count; ++i, out += 3) {
        const SourcePosition& p = positions[i];
        if (!p.inside) {
            interpolateAtEdge(src, p, out);
            continue;
        }
        int sum[3] = {0, 0, 0};
        const uchar* s = src.ptr<uchar>(p.y) + p.x * 3;
        for (int r = 0; r < 4; ++r, s += src.step)
            for (int c = 0; c < 4; ++c)
                for (int k = 0; k < 3; ++k)
                    sum[k] += s[c * 3 + k] * p.weights[r * 4 + c];
        for (int k = 0; k < 3; ++k)
            out[k] = descale(sum[k]);
    }
}

#ifdef NEMBRIX_SSSE3_KERNEL
// Per source row, the twelve bytes of four pixels are spread into two vectors of 16-bit
// (tap, tap + 1) pairs per channel, so one multiply-add per pair gives the three channels' sums.
__attribute__((target("ssse3"))) void interpolateRowSsse3(const cv::Mat& src,
                                                          const SourcePosition* positions,
                                                          int count, uchar* out) {
    const __m128i firstTaps =
        _mm_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
    const __m128i lastTaps =
        _mm_setr_epi8(6, -1, 9, -1, 7, -1, 10, -1, 8, -1, 11, -1, -1, -1, -1, -1);
    const __m128i half = _mm_set1_epi32(kWeightOne >> 1);
    // A 16-byte load may not pass the end of the last row's pixels.
    const uchar* end = src.ptr<uchar>(src.rows - 1) + src.cols * 3;
    for (int i = 0; i < count; ++i, out += 3) {
        const SourcePosition& p = positions[i];
        if (!p.inside) {
            interpolateAtEdge(src, p, out);
            continue;
        }
        const uchar* s = src.ptr<uchar>(p.y) + p.x * 3;
        const int16_t* w = p.weights;
        __m128i sum = _mm_setzero_si128();
        for (int r = 0; r < 4; ++r, s += src.step, w += 4) {
            __m128i pixels;
            if (end - s >= 16) {
                pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            } else {
                uchar copy[16] = {};
                std::memcpy(copy, s, 12);
                pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy));
            }
            int32_t firstWeights, lastWeights;
            std::memcpy(&firstWeights, w, 4);
            std::memcpy(&lastWeights, w + 2, 4);
            sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_shuffle_epi8(pixels, firstTaps),
                                                    _mm_set1_epi32(firstWeights)));
            sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_shuffle_epi8(pixels, lastTaps),
                                                    _mm_set1_epi32(lastWeights)));
        }
        sum = _mm_srai_epi32(_mm_add_epi32(sum, half), kWeightBits);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sum, sum), sum);
        const uint32_t channels = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
        std::memcpy(out, &channels, 3);
    }
}
#endif

InterpolateRow fastestKernel() {
#ifdef NEMBRIX_SSSE3_KERNEL
    if (__builtin_cpu_supports("ssse3"))
        return interpolateRowSsse3;
#endif
    return interpolateRowPortable;
}

}  // namespace

void warpPerspectiveCubic(const cv::Mat& src, cv::Mat& dst, const cv::Mat& h,
                          bool allowVectorKernel) {
    if (src.type() != CV_8UC3 || src.empty()) {
        cv::warpPerspective(src, dst, h, src.size(), cv::INTER_CUBIC | cv::WARP_FILL_OUTLIERS,
                            cv::BORDER_CONSTANT, cv::Scalar::all(0));
        return;
    }
    CV_Assert(h.rows == 3 && h.cols == 3 && (h.type() == CV_32F || h.type() == CV_64F));
    double m[9];
    cv::Mat inverse(3, 3, CV_64F, m);
    h.convertTo(inverse, CV_64F);
    cv::invert(inverse, inverse);

    // The source header keeps its pixels alive whatever happens to `dst`.
    const cv::Mat source = dst.data == src.data ? src.clone() : src;
    dst.create(source.size(), CV_8UC3);
    const int width = source.cols, height = source.rows;
    const int blockHeight = std::min(16, height);
    const int blockWidth = std::min(1024 / blockHeight, width);  // as OpenCV's blocks
    static const InterpolateRow fastest = fastestKernel();
    const InterpolateRow interpolate = allowVectorKernel ? fastest : interpolateRowPortable;
    cv::parallel_for_(
        cv::Range(0, height),
        [&](const cv::Range& rows) {
            std::vector<SourcePosition> positions(static_cast<size_t>(width));
            for (int y = rows.start; y < rows.end; ++y) {
                sourcePositions(m, y, width, blockWidth, source.size(), positions.data());
                interpolate(source, positions.data(), width, dst.ptr<uchar>(y));
            }
        },
        static_cast<double>(dst.total()) / (1 << 16));
}

}  // namespace nembrix
