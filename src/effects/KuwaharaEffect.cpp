#include "effects/KuwaharaEffect.h"

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include <opencv2/core/hal/intrin.hpp>

#include "effects/EffectSampling.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define NEMBRIX_KUWAHARA_AVX2 1
#else
#define NEMBRIX_KUWAHARA_AVX2 0
#endif

namespace nembrix {

namespace {

std::atomic<bool> wideVectorsAllowed{true};

#if NEMBRIX_KUWAHARA_AVX2
// Checked once: the wide path runs only on processors that have it.
bool hasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return has;
}
#endif

constexpr int kRadius = 3;
constexpr int kTaps = 2 * kRadius + 1;  // sample offsets -3..3 in each direction
constexpr int kWindows = 4;
constexpr double kStepsAcross = 768.0;
constexpr double kStepsDown = 1024.0;
constexpr int kChunk = 256;    // pixels of a row filtered together
constexpr int kLanes = 4;      // floats per vector
constexpr int kWideLanes = 8;  // floats per vector where the processor has AVX2

// The picture is read with bilinear interpolation at x + i * stepX. Because x is a whole pixel,
// every sample of offset i has the same fractional part, so a row can be sampled with two fixed
// weights over a copy of the row padded with its edge values (which is what clamping gives).
struct HorizontalTap {
    int shift;      // whole-pixel part of the offset
    float weight1;  // weight of the right neighbour
};

// Sums of the samples and of their squares for the four windows, in the windows' order:
// (x -3..0, y -3..0), (x -3..0, y 0..3), (x 0..3, y 0..3), (x 0..3, y -3..0).
struct WindowSums {
    std::array<std::array<float, kChunk>, kWindows> sum;
    std::array<std::array<float, kChunk>, kWindows> square;
};

class RowFilter {
  public:
    RowFilter(const cv::Mat& rgba, double stepX, double stepY)
        : in_(rgba), width_(rgba.cols), stepY_(stepY) {
#if NEMBRIX_KUWAHARA_AVX2
        wide_ = hasAvx2() && wideVectorsAllowed.load();
#endif
        pad_ = static_cast<int>(std::ceil(kRadius * stepX)) + 2;
        // The right side also covers the last vector of a piece reaching past the row's end.
        paddedWidth_ = static_cast<size_t>(width_ + 2 * pad_ + kWideLanes);
        for (int t = 0; t < kTaps; ++t) {
            const double offset = (t - kRadius) * stepX;
            const double whole = std::floor(offset);
            taps_[t] = {static_cast<int>(whole), static_cast<float>(offset - whole)};
        }
        for (auto& plane : rows_) {
            plane.assign(paddedWidth_ * 3, 0.0f);
        }
    }

    void filterRow(int y, cv::Vec4b* out) {
        for (int t = 0; t < kTaps; ++t) {
            interpolateRow(y + (t - kRadius) * stepY_, rows_[t]);
        }
        for (int start = 0; start < width_; start += kChunk) {
            const int count = std::min(kChunk, width_ - start);
            for (int c = 0; c < 3; ++c) {
#if NEMBRIX_KUWAHARA_AVX2
                if (wide_) {
                    sumWindowsAvx2(c, start, count, sums_[c]);
                    continue;
                }
#endif
                sumWindows(c, start, count, sums_[c]);
            }
            choose(out + start, count);
        }
    }

  private:
    // Vertical bilinear read at pixel row `position` (clamped), into three padded planes.
    void interpolateRow(double position, std::vector<float>& planes) {
        const double clamped = std::clamp(position, 0.0, double(in_.rows - 1));
        const int y0 = static_cast<int>(clamped);
        const int y1 = std::min(y0 + 1, in_.rows - 1);
        const float fy = static_cast<float>(clamped - y0);
        const uchar* top = in_.ptr<uchar>(y0);
        const uchar* bottom = in_.ptr<uchar>(y1);
        for (int c = 0; c < 3; ++c) {
            float* plane = planes.data() + c * paddedWidth_ + pad_;
            for (int x = 0; x < width_; ++x) {
                const float a = top[4 * x + c];
                const float b = bottom[4 * x + c];
                plane[x] = a + (b - a) * fy;
            }
            std::fill(plane - pad_, plane, plane[0]);
            std::fill(plane + width_, plane + (paddedWidth_ - pad_), plane[width_ - 1]);
        }
    }

    // All 49 samples of one channel for `count` pixels from `start`, four pixels at a time, with
    // the window sums kept in registers.
    void sumWindows(int channel, int start, int count, WindowSums& sums) const {
        using cv::v_float32x4;
        for (int x = 0; x < count; x += kLanes) {
            v_float32x4 s0 = cv::v_setzero_f32(), s1 = s0, s2 = s0, s3 = s0;
            v_float32x4 q0 = s0, q1 = s0, q2 = s0, q3 = s0;
            for (int tj = 0; tj < kTaps; ++tj) {
                const float* row = rows_[tj].data() + channel * paddedWidth_ + pad_ + start + x;
                v_float32x4 v[kTaps];
                for (int ti = 0; ti < kTaps; ++ti) {
                    const float* p = row + taps_[ti].shift;
                    const v_float32x4 a = cv::v_load(p);
                    const v_float32x4 b = cv::v_load(p + 1);
                    v[ti] = a + (b - a) * cv::v_setall_f32(taps_[ti].weight1);
                }
                const v_float32x4 left = v[0] + v[1] + v[2] + v[3];
                const v_float32x4 right = v[3] + v[4] + v[5] + v[6];
                const v_float32x4 leftSquares =
                    v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3];
                const v_float32x4 rightSquares =
                    v[3] * v[3] + v[4] * v[4] + v[5] * v[5] + v[6] * v[6];
                if (tj <= kRadius) {  // sample rows -3..0: the upper windows 0 and 3
                    s0 += left;
                    q0 += leftSquares;
                    s3 += right;
                    q3 += rightSquares;
                }
                if (tj >= kRadius) {  // sample rows 0..3: the lower windows 1 and 2
                    s1 += left;
                    q1 += leftSquares;
                    s2 += right;
                    q2 += rightSquares;
                }
            }
            cv::v_store(sums.sum[0].data() + x, s0);
            cv::v_store(sums.sum[1].data() + x, s1);
            cv::v_store(sums.sum[2].data() + x, s2);
            cv::v_store(sums.sum[3].data() + x, s3);
            cv::v_store(sums.square[0].data() + x, q0);
            cv::v_store(sums.square[1].data() + x, q1);
            cv::v_store(sums.square[2].data() + x, q2);
            cv::v_store(sums.square[3].data() + x, q3);
        }
    }

#if NEMBRIX_KUWAHARA_AVX2
    // The same sums eight pixels at a time with fused multiply-adds.
    __attribute__((target("avx2,fma"))) void sumWindowsAvx2(int channel, int start, int count,
                                                            WindowSums& sums) const {
        for (int x = 0; x < count; x += kWideLanes) {
            __m256 s0 = _mm256_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
            __m256 q0 = s0, q1 = s0, q2 = s0, q3 = s0;
            for (int tj = 0; tj < kTaps; ++tj) {
                const float* row = rows_[tj].data() + channel * paddedWidth_ + pad_ + start + x;
                __m256 v[kTaps];
                for (int ti = 0; ti < kTaps; ++ti) {
                    const float* p = row + taps_[ti].shift;
                    const __m256 a = _mm256_loadu_ps(p);
                    const __m256 b = _mm256_loadu_ps(p + 1);
                    v[ti] =
                        _mm256_fmadd_ps(_mm256_sub_ps(b, a), _mm256_set1_ps(taps_[ti].weight1), a);
                }
                const __m256 left =
                    _mm256_add_ps(_mm256_add_ps(v[0], v[1]), _mm256_add_ps(v[2], v[3]));
                const __m256 right =
                    _mm256_add_ps(_mm256_add_ps(v[3], v[4]), _mm256_add_ps(v[5], v[6]));
                const __m256 leftSquares = _mm256_fmadd_ps(
                    v[0], v[0],
                    _mm256_fmadd_ps(v[1], v[1],
                                    _mm256_fmadd_ps(v[2], v[2], _mm256_mul_ps(v[3], v[3]))));
                const __m256 rightSquares = _mm256_fmadd_ps(
                    v[6], v[6],
                    _mm256_fmadd_ps(v[5], v[5],
                                    _mm256_fmadd_ps(v[4], v[4], _mm256_mul_ps(v[3], v[3]))));
                if (tj <= kRadius) {
                    s0 = _mm256_add_ps(s0, left);
                    q0 = _mm256_add_ps(q0, leftSquares);
                    s3 = _mm256_add_ps(s3, right);
                    q3 = _mm256_add_ps(q3, rightSquares);
                }
                if (tj >= kRadius) {
                    s1 = _mm256_add_ps(s1, left);
                    q1 = _mm256_add_ps(q1, leftSquares);
                    s2 = _mm256_add_ps(s2, right);
                    q2 = _mm256_add_ps(q2, rightSquares);
                }
            }
            _mm256_storeu_ps(sums.sum[0].data() + x, s0);
            _mm256_storeu_ps(sums.sum[1].data() + x, s1);
            _mm256_storeu_ps(sums.sum[2].data() + x, s2);
            _mm256_storeu_ps(sums.sum[3].data() + x, s3);
            _mm256_storeu_ps(sums.square[0].data() + x, q0);
            _mm256_storeu_ps(sums.square[1].data() + x, q1);
            _mm256_storeu_ps(sums.square[2].data() + x, q2);
            _mm256_storeu_ps(sums.square[3].data() + x, q3);
        }
    }
#endif

    void choose(cv::Vec4b* out, int count) const {
        constexpr float kInverseCount = 1.0f / 16.0f;
        for (int x = 0; x < count; ++x) {
            int best = 0;
            float bestVariance = 0.0f;
            for (int w = 0; w < kWindows; ++w) {
                float variance = 0.0f;
                for (int c = 0; c < 3; ++c) {
                    const float mean = sums_[c].sum[w][x] * kInverseCount;
                    const float meanOfSquares = sums_[c].square[w][x] * kInverseCount;
                    variance += std::abs(meanOfSquares - mean * mean);
                }
                // The earlier window wins a tie.
                if (w == 0 || variance < bestVariance) {
                    best = w;
                    bestVariance = variance;
                }
            }
            cv::Vec4b pixel(0, 0, 0, 255);
            for (int c = 0; c < 3; ++c) {
                pixel[c] = cv::saturate_cast<uchar>(sums_[c].sum[best][x] * kInverseCount);
            }
            out[x] = pixel;
        }
    }

    const cv::Mat& in_;
    bool wide_ = false;
    int width_;
    double stepY_;
    int pad_ = 0;
    size_t paddedWidth_ = 0;
    std::array<HorizontalTap, kTaps> taps_{};
    std::array<std::vector<float>, kTaps> rows_;  // 3 padded planes per vertical tap
    std::array<WindowSums, 3> sums_{};            // per channel
};

}  // namespace

void KuwaharaRadius3Effect::allowWideVectors(bool allowed) {
    wideVectorsAllowed = allowed;
}

cv::Mat KuwaharaRadius3Effect::filter(const cv::Mat& rgba) const {
    cv::Mat out(rgba.size(), rgba.type());
    const double stepX = rgba.cols / kStepsAcross;  // in pixels
    const double stepY = rgba.rows / kStepsDown;
    effects::forEachRowRange(rgba.rows, [&](int first, int end) {
        auto rows = std::make_unique<RowFilter>(rgba, stepX, stepY);
        for (int y = first; y < end; ++y) {
            rows->filterRow(y, out.ptr<cv::Vec4b>(y));
        }
    });
    return out;
}

}  // namespace nembrix
