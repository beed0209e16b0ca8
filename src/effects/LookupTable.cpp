#include "effects/LookupTable.h"

#include <array>
#include <cmath>
#include <map>
#include <mutex>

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
    const float position = std::clamp(unit, 0.0f, 1.0f) * 63.0f;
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
    const cv::Vec4b* lattice = lattice_.data();
    cv::Mat out(rgba.size(), rgba.type());
    effects::forEachRowRange(rgba.rows, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const auto* in = rgba.ptr<cv::Vec4b>(y);
            auto* o = out.ptr<cv::Vec4b>(y);
            for (int x = 0; x < rgba.cols; ++x) {
                const LatticeStep& r = steps[in[x][0]];
                const LatticeStep& g = steps[in[x][1]];
                const LatticeStep& b = steps[in[x][2]];
                const size_t rowLowLow = (size_t(b.low) * kTile + g.low) * kTile;
                const size_t rowLowHigh = (size_t(b.low) * kTile + g.high) * kTile;
                const size_t rowHighLow = (size_t(b.high) * kTile + g.low) * kTile;
                const size_t rowHighHigh = (size_t(b.high) * kTile + g.high) * kTile;
                const cv::Vec4b& p000 = lattice[rowLowLow + r.low];
                const cv::Vec4b& p001 = lattice[rowLowLow + r.high];
                const cv::Vec4b& p010 = lattice[rowLowHigh + r.low];
                const cv::Vec4b& p011 = lattice[rowLowHigh + r.high];
                const cv::Vec4b& p100 = lattice[rowHighLow + r.low];
                const cv::Vec4b& p101 = lattice[rowHighLow + r.high];
                const cv::Vec4b& p110 = lattice[rowHighHigh + r.low];
                const cv::Vec4b& p111 = lattice[rowHighHigh + r.high];
                cv::Vec4b result;
                for (int c = 0; c < 3; ++c) {
                    const float a0 = p000[c] + (p001[c] - p000[c]) * r.weight;
                    const float a1 = p010[c] + (p011[c] - p010[c]) * r.weight;
                    const float lower = a0 + (a1 - a0) * g.weight;
                    const float b0 = p100[c] + (p101[c] - p100[c]) * r.weight;
                    const float b1 = p110[c] + (p111[c] - p110[c]) * r.weight;
                    const float upper = b0 + (b1 - b0) * g.weight;
                    result[c] = static_cast<uchar>(lower + (upper - lower) * b.weight + 0.5f);
                }
                result[3] = in[x][3];
                o[x] = result;
            }
        }
    });
    return out;
}

}  // namespace nembrix
