#include "effects/CellGridEffects.h"

#include <cmath>

#include "effects/EffectSampling.h"

namespace nembrix {

using effects::BilinearReader;
using effects::pixelCentre;

namespace {

// Cell geometry of one picture in texture units: width across, height down (square in pixels),
// and the height-to-width ratio that makes distances round in pixels.
struct CellGrid {
    double width;
    double height;
    double ratio;

    CellGrid(float requestedWidth, const cv::Mat& picture) {
        const double onePixel = 1.0 / picture.cols;
        // A NaN width compares false and also ends up at one pixel.
        width = requestedWidth >= onePixel ? double(requestedWidth) : onePixel;
        ratio = double(picture.rows) / picture.cols;
        height = width / ratio;
    }

    double centreU(double u) const { return std::floor(u / width) * width + 0.5 * width; }
    double centreV(double v) const { return std::floor(v / height) * height + 0.5 * height; }

    // Whether two points lie within `radius` of each other (a point on the circle counts as
    // inside) after the vertical coordinate is scaled about the centre line. Squares are compared,
    // which avoids a square root per pixel.
    bool within(double u1, double v1, double u2, double v2, double radius) const {
        const double a1 = v1 * ratio + 0.5 - 0.5 * ratio;
        const double a2 = v2 * ratio + 0.5 - 0.5 * ratio;
        const double du = u1 - u2, dv = a1 - a2;
        return radius >= 0.0 && du * du + dv * dv <= radius * radius;
    }
};

// Runs pixel(u, v, centreU, centreV, centreColour) -> colour for every pixel. The colour at a
// cell centre is read once per cell and row.
template <typename PixelFunction>
cv::Mat forEachCellPixel(const cv::Mat& rgba, const CellGrid& grid, PixelFunction pixel) {
    const BilinearReader reader(rgba);
    cv::Mat out(rgba.size(), rgba.type());
    effects::forEachRowRange(rgba.rows, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const double v = pixelCentre(y, rgba.rows);
            const double sampleV = grid.centreV(v);
            auto* o = out.ptr<cv::Vec4b>(y);
            double sampleU = -1.0;
            cv::Vec4f centre;
            for (int x = 0; x < rgba.cols; ++x) {
                const double u = pixelCentre(x, rgba.cols);
                const double cellU = grid.centreU(u);
                if (cellU != sampleU) {
                    sampleU = cellU;
                    centre = reader.read(sampleU, sampleV);
                }
                o[x] = effects::toPixel(pixel(u, v, sampleU, sampleV, centre));
            }
        }
    });
    return out;
}

}  // namespace

cv::Mat PixellateEffect::filter(const cv::Mat& rgba) const {
    const CellGrid grid(cellWidth(), rgba);
    return forEachCellPixel(
        rgba, grid, [](double, double, double, double, const cv::Vec4f& centre) { return centre; });
}

cv::Mat PolkaDotEffect::filter(const cv::Mat& rgba) const {
    const CellGrid grid(cellWidth(), rgba);
    const double radius = 0.5 * grid.width * dotScaling_;
    return forEachCellPixel(rgba, grid,
                            [&](double u, double v, double su, double sv, const cv::Vec4f& centre) {
                                cv::Vec4f colour = centre;
                                if (!grid.within(su, sv, u, v, radius)) {
                                    colour = cv::Vec4f(0.0f, 0.0f, 0.0f, colour[3]);
                                }
                                return colour;
                            });
}

cv::Mat HalftoneEffect::filter(const cv::Mat& rgba) const {
    const CellGrid grid(cellWidth(), rgba);
    return forEachCellPixel(
        rgba, grid, [&](double u, double v, double su, double sv, const cv::Vec4f& centre) {
            const double radius =
                0.5 * grid.width * (1.0 - effects::luminance(centre[0], centre[1], centre[2]));
            const float shade = grid.within(su, sv, u, v, radius) ? 0.0f : 1.0f;
            return cv::Vec4f(shade, shade, shade, 1.0f);
        });
}

}  // namespace nembrix
