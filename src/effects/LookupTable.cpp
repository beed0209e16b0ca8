/*
 * Turns a table picture into colour lookups by interpolating between 64 steps per channel.
 * Building unpacks the tiles into a plain lattice, then widens its red axis to all 256 input
 * values; the table is handed out as const once both arrays are filled. Whole pictures are looked
 * up in the widened array, in fixed point where vectors are available, while a single colour reads
 * the plain lattice in floating point. Both take their positions from the same step calculation.
 * Resource tables stay in a process-wide map guarded by a mutex.
 */
#include "effects/LookupTable.h"

#include <array>
#include <cmath>
#include <map>
#include <mutex>

#include <opencv2/core/hal/intrin.hpp>

#include "common/Log.h"
#include "common/Resources.h"
#include "effects/EffectSampling.h"
#include "imageio/PngCodec.h"

namespace nembrix {

namespace {

// Lattice position of an 8-bit channel value: index of the lower neighbour, index of the upper
// one and the weight of the upper one.
// Fixed-point unit of the red-interpolated table: one level is 64.
constexpr float kFixedOne = 64.0f;

struct LatticeStep {
    int low;
    int high;
    float weight;
};

// Scales 0..1 to lattice positions 0..63. NaN is caught first because the clamp would let it
// through to the integer cast. 128 / 255 lands on 31.62, giving low 31, high 32 and weight 0.62;
// 1.0 gives 63, 63 and 0, so the upper index stays inside the lattice.
LatticeStep latticeStep(float unit) {
    const float position = std::isnan(unit) ? 0.0f : std::clamp(unit, 0.0f, 1.0f) * 63.0f;
    const int low = std::min(static_cast<int>(std::floor(position)), 63);
    return {low, std::min(low + 1, 63), position - static_cast<float>(low)};
}

const std::array<LatticeStep, 256>& latticeSteps() {
    // Built on first use; the language initialises a local static once even if several threads
    // arrive together.
    static const std::array<LatticeStep, 256> steps = [] {
        std::array<LatticeStep, 256> built{};
        for (int v = 0; v < 256; ++v) {
            built[v] = latticeStep(static_cast<float>(v) / 255.0f);
        }
        return built;
    }();
    return steps;
}

}  // namespace

std::shared_ptr<const LookupTable> LookupTable::fromPicture(const cv::Mat& rgba) {
    if (rgba.rows != kSide || rgba.cols != kSide || rgba.type() != CV_8UC4) {
        return nullptr;
    }
    auto table = std::shared_ptr<LookupTable>(new LookupTable());
    table->lattice_.resize(size_t(kTile) * kTile * kTile);
    for (int blue = 0; blue < kTile; ++blue) {
        // Blue 10, for example, is the tile in column 2 of row 1, with its top-left pixel at x
        // 128, y 64.
        const int tileColumn = blue % 8;
        const int tileRow = blue / 8;
        for (int green = 0; green < kTile; ++green) {
            const auto* row = rgba.ptr<cv::Vec4b>(tileRow * kTile + green) + tileColumn * kTile;
            for (int red = 0; red < kTile; ++red) {
                const cv::Vec4b& p = row[red];
                // The picture's alpha is dropped; the zero only keeps entries four values wide.
                table->lattice_[(size_t(blue) * kTile + green) * kTile + red] =
                    cv::Vec4b(p[0], p[1], p[2], 0);
            }
        }
    }
    const auto& steps = latticeSteps();
    table->redInterpolated_.resize(size_t(kTile) * kTile * 256 * 4);
    for (size_t row = 0; row < size_t(kTile) * kTile; ++row) {
        const cv::Vec4b* lattice = table->lattice_.data() + row * kTile;
        int16_t* out = table->redInterpolated_.data() + row * 256 * 4;
        for (int red = 0; red < 256; ++red) {
            const LatticeStep& r = steps[red];
            for (int c = 0; c < 4; ++c) {
                const float low = lattice[r.low][c];
                const float value = low + (lattice[r.high][c] - low) * r.weight;
                // The largest entry is 255 * 64 = 16320. Between neighbours 120 and 124, red 128
                // gives 122.494, stored as 7840.
                out[red * 4 + c] = static_cast<int16_t>(std::lround(value * kFixedOne));
            }
        }
    }
    return table;
}

std::shared_ptr<const LookupTable> LookupTable::loadResource(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const LookupTable>> loaded;
    const std::string path = resourcePath(name);
    // The lock is held through reading and decoding, so two callers asking for the same table
    // cannot both load it; callers for other tables wait as well.
    std::lock_guard<std::mutex> lock(mutex);
    if (const auto found = loaded.find(path); found != loaded.end()) {
        return found->second;
    }
    const auto picture = readPngFile(path);
    std::shared_ptr<const LookupTable> table;
    if (picture) {
        table = fromPicture(picture->CVMat());
    }
    if (!table) {
        // A failure is not remembered: the next call for this name reads the file again.
        ESLog("Lookup table %s can't be loaded", path.c_str());
        noteMissingResource(name);
        return nullptr;
    }
    loaded.emplace(path, table);
    return table;
}

cv::Mat LookupTable::identityPicture() {
    cv::Mat picture(kSide, kSide, CV_8UC4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // At x 130, y 70 this is tile 10, with red step 2 and green step 6, which gives the
            // colour (8, 24, 40).
            const int n = (y / kTile) * 8 + x / kTile;
            const auto channel = [](int i) {
                return static_cast<uchar>(std::lround(i * 255.0 / 63.0));
            };
            picture.at<cv::Vec4b>(y, x) =
                cv::Vec4b(channel(x % kTile), channel(y % kTile), channel(n), 255);
        }
    }
    return picture;
}

// Works from lattice_ because its inputs need not fall on the 256 red levels that redInterpolated_
// holds. Within a tile it blends along red on two green rows, then along green; blue blends the
// two tiles.
cv::Vec3f LookupTable::lookup(float red, float green, float blue) const {
    const LatticeStep r = latticeStep(red), g = latticeStep(green), b = latticeStep(blue);
    const auto at = [&](int bi, int gi, int ri) {
        return lattice_[(size_t(bi) * kTile + gi) * kTile + ri];
    };
    cv::Vec3f result;
    for (int c = 0; c < 3; ++c) {
        const auto tileRead = [&](int tile) {
            const float top = at(tile, g.low, r.low)[c] +
                              (at(tile, g.low, r.high)[c] - at(tile, g.low, r.low)[c]) * r.weight;
            const float bottom =
                at(tile, g.high, r.low)[c] +
                (at(tile, g.high, r.high)[c] - at(tile, g.high, r.low)[c]) * r.weight;
            return top + (bottom - top) * g.weight;
        };
        const float lower = tileRead(b.low);
        const float upper = tileRead(b.high);
        result[c] = (lower + (upper - lower) * b.weight) / 255.0f;
    }
    return result;
}

// The picture must be CV_8UC4, since its rows are read as Vec4b. The result is a new picture and
// the input stays unchanged.
cv::Mat LookupTable::apply(const cv::Mat& rgba) const {
    // Per 8-bit green or blue value: the element offsets of its two lattice neighbours in
    // redInterpolated_ and the upper neighbour's weight in 1/32768, repeated for four lanes.
    struct AxisSteps {
        std::array<uint32_t, 256> low, high;
        std::array<std::array<int16_t, 4>, 256> weight;
    };
    static const auto makeSteps = [](uint32_t stride) {
        AxisSteps steps{};
        for (int v = 0; v < 256; ++v) {
            const LatticeStep& step = latticeSteps()[v];
            steps.low[v] = step.low * stride;
            steps.high[v] = step.high * stride;
            // The largest weight is 84/85, at v = 4, and becomes 32382, which fits signed 16 bits;
            // a full 1.0 would be 32768 and would not.
            const auto w = static_cast<int16_t>(std::lround(step.weight * 32768.0f));
            steps.weight[v] = {w, w, w, w};
        }
        return steps;
    };
    // One green step skips 256 red entries of four channels, and one blue step skips 64 such rows.
    // The offsets add up, with the highest sum ending on the table's last element.
    static const AxisSteps green = makeSteps(256 * 4);
    static const AxisSteps blue = makeSteps(kTile * 256 * 4);
    const int16_t* table = redInterpolated_.data();

    // One pixel in floating point (the last one of an odd row, or without vector support).
    const auto single = [&](const cv::Vec4b& in, cv::Vec4b& out) {
        const int16_t* red = table + size_t(in[0]) * 4;
        const uint32_t g0 = green.low[in[1]], g1 = green.high[in[1]];
        const uint32_t b0 = blue.low[in[2]], b1 = blue.high[in[2]];
        const float wg = latticeSteps()[in[1]].weight, wb = latticeSteps()[in[2]].weight;
        for (int c = 0; c < 3; ++c) {
            const float lower = red[b0 + g0 + c] + (red[b0 + g1 + c] - red[b0 + g0 + c]) * wg;
            const float upper = red[b1 + g0 + c] + (red[b1 + g1 + c] - red[b1 + g0 + c]) * wg;
            out[c] = cv::saturate_cast<uchar>((lower + (upper - lower) * wb) / kFixedOne);
        }
        out[3] = in[3];
    };

    cv::Mat out(rgba.size(), rgba.type());
    effects::forEachRowRange(rgba.rows, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const auto* in = rgba.ptr<cv::Vec4b>(y);
            auto* o = out.ptr<cv::Vec4b>(y);
            int x = 0;
#if CV_SIMD128
            // Two pixels per vector, four 16-bit channels each; a lerp is
            // a + 2 * mulhi(b - a, w) with w in 1/32768.
            for (; x + 2 <= rgba.cols; x += 2) {
                const cv::Vec4b& p = in[x];
                const cv::Vec4b& q = in[x + 1];
                const int16_t* redP = table + size_t(p[0]) * 4;
                const int16_t* redQ = table + size_t(q[0]) * 4;
                // Loads four 16-bit values for each of the two pixels, which is why table entries
                // carry a fourth channel.
                const auto pair = [](const int16_t* a, const int16_t* b) {
                    return cv::v_load_halves(a, b);
                };
                const uint32_t pb0 = blue.low[p[2]], pb1 = blue.high[p[2]];
                const uint32_t qb0 = blue.low[q[2]], qb1 = blue.high[q[2]];
                const uint32_t pg0 = green.low[p[1]], pg1 = green.high[p[1]];
                const uint32_t qg0 = green.low[q[1]], qg1 = green.high[q[1]];
                const cv::v_int16x8 lowLow = pair(redP + pb0 + pg0, redQ + qb0 + qg0);
                const cv::v_int16x8 lowHigh = pair(redP + pb0 + pg1, redQ + qb0 + qg1);
                const cv::v_int16x8 highLow = pair(redP + pb1 + pg0, redQ + qb1 + qg0);
                const cv::v_int16x8 highHigh = pair(redP + pb1 + pg1, redQ + qb1 + qg1);
                const cv::v_int16x8 wg = pair(green.weight[p[1]].data(), green.weight[q[1]].data());
                const cv::v_int16x8 wb = pair(blue.weight[p[2]].data(), blue.weight[q[2]].data());
                const auto lerp = [](const cv::v_int16x8& a, const cv::v_int16x8& b,
                                     const cv::v_int16x8& w) {
                    // mulhi keeps the top 16 bits of the product, which is half the wanted step,
                    // so it is added twice: a difference of 640 at weight 16384 gives 160, or 320
                    // in total.
                    const cv::v_int16x8 step = cv::v_mul_hi(b - a, w);
                    return a + step + step;
                };
                const cv::v_int16x8 lower = lerp(lowLow, lowHigh, wg);
                const cv::v_int16x8 upper = lerp(highLow, highHigh, wg);
                const cv::v_int16x8 value = lerp(lower, upper, wb);
                // Adding 32, half a level, makes the shift round to nearest: 7850 becomes 7882 >>
                // 6 = 123.
                const cv::v_int16x8 levels = (value + cv::v_setall_s16(32)) >> 6;
                // Bytes 0 to 2 are the first pixel's colour and 4 to 6 the second's. Bytes 3 and 7
                // hold the unused channel, so alpha is taken from the input.
                const uint64_t bytes =
                    cv::v_reinterpret_as_u64(cv::v_pack_u(levels, levels)).get0();
                o[x] = cv::Vec4b(static_cast<uchar>(bytes), static_cast<uchar>(bytes >> 8),
                                 static_cast<uchar>(bytes >> 16), p[3]);
                o[x + 1] =
                    cv::Vec4b(static_cast<uchar>(bytes >> 32), static_cast<uchar>(bytes >> 40),
                              static_cast<uchar>(bytes >> 48), q[3]);
            }
#endif
            // x carries on from the vector loop, so a width of 5 leaves one pixel here.
            for (; x < rgba.cols; ++x) {
                single(in[x], o[x]);
            }
        }
    });
    return out;
}

}  // namespace nembrix
