#include "effects/LookupTable.h"

#include <array>
#include <cmath>
#include <map>
#include <mutex>

#include <opencv2/core/hal/intrin.hpp>

#include "common/Log.h"
#include "common/Paths.h"
#include "effects/EffectSampling.h"
#include "imageio/PngCodec.h"

namespace nembrix {

namespace {

// Lattice position of an 8-bit channel value: index of the lower neighbour, index of the upper
// one and the weight of the upper one.
struct LatticeStep {
    int low;
    int high;
    float weight;
};

LatticeStep latticeStep(float unit) {
    const float position = std::isnan(unit) ? 0.0f : std::clamp(unit, 0.0f, 1.0f) * 63.0f;
    const int low = std::min(static_cast<int>(std::floor(position)), 63);
    return {low, std::min(low + 1, 63), position - static_cast<float>(low)};
}

const std::array<LatticeStep, 256>& latticeSteps() {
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
        const int tileColumn = blue % 8;
        const int tileRow = blue / 8;
        for (int green = 0; green < kTile; ++green) {
            const auto* row = rgba.ptr<cv::Vec4b>(tileRow * kTile + green) + tileColumn * kTile;
            for (int red = 0; red < kTile; ++red) {
                const cv::Vec4b& p = row[red];
                table->lattice_[(size_t(blue) * kTile + green) * kTile + red] =
                    cv::Vec4b(p[0], p[1], p[2], 0);
            }
        }
    }
    const auto& steps = latticeSteps();
    table->redInterpolated_.resize(size_t(kTile) * kTile * 256 * 4);
    for (size_t row = 0; row < size_t(kTile) * kTile; ++row) {
        const cv::Vec4b* lattice = table->lattice_.data() + row * kTile;
        uint16_t* out = table->redInterpolated_.data() + row * 256 * 4;
        for (int red = 0; red < 256; ++red) {
            const LatticeStep& r = steps[red];
            for (int c = 0; c < 4; ++c) {
                const float low = lattice[r.low][c];
                const float value = low + (lattice[r.high][c] - low) * r.weight;
                out[red * 4 + c] = static_cast<uint16_t>(std::lround(value * 256.0f));
            }
        }
    }
    return table;
}

std::shared_ptr<const LookupTable> LookupTable::loadResource(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const LookupTable>> loaded;
    const std::string path = resourcePath(name);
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
        ESLog("Lookup table %s can't be loaded", path.c_str());
        return nullptr;
    }
    loaded.emplace(path, table);
    return table;
}

cv::Mat LookupTable::identityPicture() {
    cv::Mat picture(kSide, kSide, CV_8UC4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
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

cv::Mat LookupTable::apply(const cv::Mat& rgba) const {
    const auto& steps = latticeSteps();
    const uint16_t* table = redInterpolated_.data();
    const auto entry = [table](int blue, int green, int red) {
        return table + ((size_t(blue) * kTile + green) * 256 + red) * 4;
    };
    cv::Mat out(rgba.size(), rgba.type());
    effects::forEachRowRange(rgba.rows, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const auto* in = rgba.ptr<cv::Vec4b>(y);
            auto* o = out.ptr<cv::Vec4b>(y);
            for (int x = 0; x < rgba.cols; ++x) {
                const LatticeStep& g = steps[in[x][1]];
                const LatticeStep& b = steps[in[x][2]];
                const int red = in[x][0];
                const uint16_t* lowLow = entry(b.low, g.low, red);
                const uint16_t* lowHigh = entry(b.low, g.high, red);
                const uint16_t* highLow = entry(b.high, g.low, red);
                const uint16_t* highHigh = entry(b.high, g.high, red);
#if CV_SIMD128
                // The four channels of an entry in one vector: three lerps per pixel.
                const auto load = [](const uint16_t* p) {
                    return cv::v_cvt_f32(cv::v_reinterpret_as_s32(cv::v_load_expand(p)));
                };
                const cv::v_float32x4 ll = load(lowLow), lh = load(lowHigh);
                const cv::v_float32x4 hl = load(highLow), hh = load(highHigh);
                const cv::v_float32x4 wg = cv::v_setall_f32(g.weight);
                const cv::v_float32x4 lower = ll + (lh - ll) * wg;
                const cv::v_float32x4 upper = hl + (hh - hl) * wg;
                const cv::v_float32x4 value =
                    (lower + (upper - lower) * cv::v_setall_f32(b.weight)) *
                    cv::v_setall_f32(1.0f / 256.0f);
                const cv::v_int32x4 rounded = cv::v_round(value);
                const cv::v_uint8x16 bytes =
                    cv::v_pack_u(cv::v_pack(rounded, rounded), cv::v_pack(rounded, rounded));
                uchar packed[16];
                cv::v_store(packed, bytes);
                o[x] = cv::Vec4b(packed[0], packed[1], packed[2], in[x][3]);
#else
                cv::Vec4b result;
                for (int c = 0; c < 3; ++c) {
                    const float lower = lowLow[c] + (lowHigh[c] - lowLow[c]) * g.weight;
                    const float upper = highLow[c] + (highHigh[c] - highLow[c]) * g.weight;
                    result[c] = cv::saturate_cast<uchar>((lower + (upper - lower) * b.weight) /
                                                         256.0f);
                }
                result[3] = in[x][3];
                o[x] = result;
#endif
            }
        }
    });
    return out;
}

}  // namespace nembrix
