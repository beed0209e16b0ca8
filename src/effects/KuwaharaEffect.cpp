#include "effects/KuwaharaEffect.h"

#include <array>
#include <cmath>
#include <vector>

#include "effects/EffectSampling.h"

namespace nembrix {

namespace {

constexpr int kRadius = 3;
constexpr int kTaps = 2 * kRadius + 1;  // sample offsets -3..3 in each direction
constexpr int kWindows = 4;
constexpr double kStepsAcross = 768.0;
constexpr double kStepsDown = 1024.0;
constexpr int kChunk = 256;  // pixels of a row filtered together

// Which windows a sample at offsets (i, j) belongs to, in the windows' order: (-x, -y), (-x, +y),
// (+x, +y), (+x, -y). Offsets of 0 belong to both sides.
constexpr bool inWindow(int window, int i, int j) {
    const bool left = i <= 0, right = i >= 0, up = j <= 0, down = j >= 0;
    switch (window) {
        case 0:
            return left && up;
        case 1:
            return left && down;
        case 2:
            return right && down;
        default:
            return right && up;
    }
}

// The picture is read with bilinear interpolation at x + i * stepX. Because x is a whole pixel,
// every sample of offset i has the same fractional part, so a row can be sampled with two fixed
// weights over a copy of the row padded with its edge values (which is what clamping gives).
struct HorizontalTap {
    int shift;      // whole-pixel part of the offset
    float weight1;  // weight of the right neighbour
};

class RowFilter {
  public:
    RowFilter(const cv::Mat& rgba, double stepX, double stepY)
        : in_(rgba), width_(rgba.cols), stepY_(stepY) {
        pad_ = static_cast<int>(std::ceil(kRadius * stepX)) + 2;
        for (int t = 0; t < kTaps; ++t) {
            const double offset = (t - kRadius) * stepX;
            const double whole = std::floor(offset);
            taps_[t] = {static_cast<int>(whole), static_cast<float>(offset - whole)};
        }
        const size_t paddedWidth = static_cast<size_t>(width_ + 2 * pad_);
        for (auto& plane : rows_) {
            plane.assign(paddedWidth * 3, 0.0f);
        }
        for (auto& v : sample_) {
            v.assign(kChunk, 0.0f);
        }
        for (auto& s : sums_) {
            s.assign(kChunk, 0.0f);
        }
        for (auto& s : squares_) {
            s.assign(kChunk, 0.0f);
        }
    }

    void filterRow(int y, cv::Vec4b* out) {
        for (int t = 0; t < kTaps; ++t) {
            interpolateRow(y + (t - kRadius) * stepY_, rows_[t]);
        }
        // Pieces of a row keep the sums of all windows in the first-level cache.
        for (int start = 0; start < width_; start += kChunk) {
            const int count = std::min(kChunk, width_ - start);
            for (auto& s : sums_) {
                std::fill(s.begin(), s.end(), 0.0f);
            }
            for (auto& s : squares_) {
                std::fill(s.begin(), s.end(), 0.0f);
            }
            for (int tj = 0; tj < kTaps; ++tj) {
                for (int ti = 0; ti < kTaps; ++ti) {
                    sampleRow(rows_[tj], taps_[ti], start, count);
                    for (int w = 0; w < kWindows; ++w) {
                        if (inWindow(w, ti - kRadius, tj - kRadius)) {
                            accumulate(w, count);
                        }
                    }
                }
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
        const size_t paddedWidth = static_cast<size_t>(width_ + 2 * pad_);
        for (int c = 0; c < 3; ++c) {
            float* plane = planes.data() + c * paddedWidth + pad_;
            for (int x = 0; x < width_; ++x) {
                const float a = top[4 * x + c];
                const float b = bottom[4 * x + c];
                plane[x] = a + (b - a) * fy;
            }
            std::fill(plane - pad_, plane, plane[0]);
            std::fill(plane + width_, plane + width_ + pad_, plane[width_ - 1]);
        }
    }

    // Horizontal bilinear read of one interpolated row at every x + offset, per channel.
    void sampleRow(const std::vector<float>& planes, const HorizontalTap& tap, int start,
                   int count) {
        const size_t paddedWidth = static_cast<size_t>(width_ + 2 * pad_);
        const float w1 = tap.weight1;
        for (int c = 0; c < 3; ++c) {
            const float* plane = planes.data() + c * paddedWidth + pad_ + tap.shift + start;
            float* out = sample_[c].data();
            for (int x = 0; x < count; ++x) {
                out[x] = plane[x] + (plane[x + 1] - plane[x]) * w1;
            }
        }
    }

    void accumulate(int window, int count) {
        for (int c = 0; c < 3; ++c) {
            const float* v = sample_[c].data();
            float* sum = sums_[window * 3 + c].data();
            float* square = squares_[window * 3 + c].data();
            for (int x = 0; x < count; ++x) {
                sum[x] += v[x];
                square[x] += v[x] * v[x];
            }
        }
    }

    void choose(cv::Vec4b* out, int count) const {
        constexpr float kInverseCount = 1.0f / 16.0f;
        for (int x = 0; x < count; ++x) {
            int best = 0;
            float bestVariance = 0.0f;
            for (int w = 0; w < kWindows; ++w) {
                float variance = 0.0f;
                for (int c = 0; c < 3; ++c) {
                    const float mean = sums_[w * 3 + c][x] * kInverseCount;
                    const float meanOfSquares = squares_[w * 3 + c][x] * kInverseCount;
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
                pixel[c] = cv::saturate_cast<uchar>(sums_[best * 3 + c][x] * kInverseCount);
            }
            out[x] = pixel;
        }
    }

    const cv::Mat& in_;
    int width_;
    double stepY_;
    int pad_ = 0;
    std::array<HorizontalTap, kTaps> taps_{};
    std::array<std::vector<float>, kTaps> rows_;         // 3 padded planes per vertical tap
    std::array<std::vector<float>, 3> sample_;           // one horizontal sample, per channel
    std::array<std::vector<float>, kWindows * 3> sums_;  // per window and channel
    std::array<std::vector<float>, kWindows * 3> squares_;
};

}  // namespace

cv::Mat KuwaharaRadius3Effect::filter(const cv::Mat& rgba) const {
    cv::Mat out(rgba.size(), rgba.type());
    const double stepX = rgba.cols / kStepsAcross;  // in pixels
    const double stepY = rgba.rows / kStepsDown;
    effects::forEachRowRange(rgba.rows, [&](int first, int end) {
        RowFilter rows(rgba, stepX, stepY);
        for (int y = first; y < end; ++y) {
            rows.filterRow(y, out.ptr<cv::Vec4b>(y));
        }
    });
    return out;
}

}  // namespace nembrix
