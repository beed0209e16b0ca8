#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace nembrix {

// A colour lookup table held as a 512x512 picture of 8x8 tiles of 64x64 pixels: tile n carries
// blue n / 63, red runs left to right and green top to bottom inside a tile.
//
// Looking up a colour reads the table bilinearly inside the tiles of the two blue neighbours and
// mixes the two reads by the blue fraction. For 8-bit inputs the red and green positions fall on
// 63 r and 63 g within a tile, so the read is trilinear interpolation over a 64x64x64 lattice,
// which is how it is computed here.
class LookupTable {
  public:
    static constexpr int kSide = 512;
    static constexpr int kTile = 64;

    // From a 512x512 red-green-blue-alpha picture; nullptr when it has another size or type.
    static std::shared_ptr<const LookupTable> fromPicture(const cv::Mat& rgba);

    // Loads a resource picture once per process and shares it; nullptr (and a log line) when it
    // cannot be read or has the wrong layout.
    static std::shared_ptr<const LookupTable> loadResource(const std::string& name);

    // A table that maps every colour to itself.
    static cv::Mat identityPicture();

    // Looks up every pixel's colour; alpha passes through.
    cv::Mat apply(const cv::Mat& rgba) const;

    // Looks up one colour given in 0..1 (values outside are clamped); result in 0..1.
    cv::Vec3f lookup(float red, float green, float blue) const;

  private:
    LookupTable() = default;

    // lattice_[(blue * 64 + green) * 64 + red] as red, green, blue, 0 (8 bits each).
    std::vector<cv::Vec4b> lattice_;
    // The lattice already interpolated along red for every 8-bit red input:
    // redInterpolated_[((blue * 64 + green) * 256 + R) * 4 + channel], in 1/64 levels (so that
    // differences fit signed 16 bits). With it a pixel needs four reads instead of eight, which
    // keeps looks close to the cost of a copy.
    std::vector<int16_t> redInterpolated_;
};

}  // namespace nembrix
