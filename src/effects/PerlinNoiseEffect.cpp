/*
 * Paints a two-colour gradient noise pattern; the input picture supplies only size and type, not
 * colours. Each pixel is placed on a grid of scale_ cells in both directions, the noise hashes the
 * four surrounding corners into gradients and blends their contributions, and the result sets the
 * mix of start and finish colours.
 */
#include "effects/PerlinNoiseEffect.h"

#include <cmath>

#include "effects/EffectSampling.h"

namespace nembrix {

namespace {

using effects::glslMod;

double mod289(double x) {
    return glslMod(x, 289.0);
}

// The lattice hash: ((34 x + 1) x) mod 289.
double permute(double x) {
    return mod289((34.0 * x + 1.0) * x);
}

// Runs from 0 to 1 with zero slope and curvature at both ends, so neighbouring cells join without
// a crease; 0.5 stays 0.5.
double fade(double t) {
    return t * t * t * (t * (6.0 * t - 15.0) + 10.0);
}

double fract(double x) {
    return x - std::floor(x);
}

struct Gradient {
    double x;
    double y;
};

// Pseudo-random unit gradient of a lattice corner from its hash.
Gradient gradientFor(double hash) {
    double gx = fract(hash * (1.0 / 41.0)) * 2.0 - 1.0;
    // Must be taken before gx is wrapped into -0.5..0.5. The pair then satisfies |gx| + |gy| =
    // 0.5, so the length cannot be zero.
    const double gy = std::abs(gx) - 0.5;
    gx -= std::floor(gx + 0.5);
    const double length = std::sqrt(gx * gx + gy * gy);
    return {gx / length, gy / length};
}

}  // namespace

double PerlinNoiseEffect::noise(double x, double y) {
    const double cellX = std::floor(x), cellY = std::floor(y);
    const double fx = x - cellX, fy = y - cellY;
    // Both corners are wrapped, so the pattern repeats every 289 cells without a seam.
    const double ix0 = mod289(cellX), ix1 = mod289(cellX + 1.0);
    const double iy0 = mod289(cellY), iy1 = mod289(cellY + 1.0);

    const auto corner = [](double ix, double iy, double dx, double dy) {
        const Gradient g = gradientFor(permute(permute(ix) + iy));
        return g.x * dx + g.y * dy;
    };
    const double n00 = corner(ix0, iy0, fx, fy);
    const double n10 = corner(ix1, iy0, fx - 1.0, fy);
    const double n01 = corner(ix0, iy1, fx, fy - 1.0);
    const double n11 = corner(ix1, iy1, fx - 1.0, fy - 1.0);

    const double u = fade(fx), v = fade(fy);
    const double bottom = n00 + (n10 - n00) * u;
    const double top = n01 + (n11 - n01) * u;
    return 2.3 * (bottom + (top - bottom) * v);
}

cv::Mat PerlinNoiseEffect::filter(const cv::Mat& rgba) const {
    cv::Mat out(rgba.size(), rgba.type());
    effects::forEachRowRange(rgba.rows, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const double v = effects::pixelCentre(y, rgba.rows) * scale_;
            auto* o = out.ptr<cv::Vec4b>(y);
            for (int x = 0; x < rgba.cols; ++x) {
                const double u = effects::pixelCentre(x, rgba.cols) * scale_;
                // Noise of 0, as at every lattice corner, gives t = 0.5, halfway between the two
                // colours.
                const float t = static_cast<float>((noise(u, v) + 1.0) * 0.5);
                o[x] = effects::toPixel(colorStart_ + (colorFinish_ - colorStart_) * t);
            }
        }
    });
    return out;
}

}  // namespace nembrix
