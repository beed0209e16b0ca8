#pragma once

#include <cstdint>

#include "effects/ESEffect.h"

// Effects that change each pixel on its own.
namespace nembrix {

class PassThroughEffect final : public ESEffect {
  public:
    const char* storedName() const override { return "PassThroughEffect"; }
    cv::Mat filter(const cv::Mat& rgba) const override;
};

// Every channel c, alpha included, becomes (c - d) / (1 - d).
class HazeEffect final : public ESEffect {
  public:
    const char* storedName() const override { return "HazeEffect"; }
    cv::Mat filter(const cv::Mat& rgba) const override;
    // A table only without slope (the slope makes the mapping depend on the row).
    cv::Mat channelTable() const override;
    void setDistance(float distance) { distance_ = distance; }
    float distance() const { return distance_; }
    void setSlope(float slope) { slope_ = slope; }

  private:
    float distance_ = 0.2f;
    float slope_ = 0.0f;
};

class SepiaEffect final : public ESEffect {
  public:
    const char* storedName() const override { return "SepiaEffect"; }
    cv::Mat filter(const cv::Mat& rgba) const override;
    void setIntensity(float intensity) { intensity_ = intensity; }
    float intensity() const { return intensity_; }

  private:
    float intensity_ = 1.0f;
};

class ColorInvertEffect final : public ESEffect {
  public:
    const char* storedName() const override { return "ColorInvertEffect"; }
    cv::Mat filter(const cv::Mat& rgba) const override;
};

// RGB becomes grey + s (RGB - grey), grey being the luminance.
class SaturationEffect final : public ESEffect {
  public:
    const char* storedName() const override { return "SaturationEffect"; }
    cv::Mat filter(const cv::Mat& rgba) const override;
    void setSaturation(float saturation) { saturation_ = saturation; }
    float saturation() const { return saturation_; }

  private:
    float saturation_ = 1.0f;
};

// Every channel, alpha included, becomes floor(c L + 0.5) / L.
class PosterizeEffect final : public ESEffect {
  public:
    const char* storedName() const override { return "PosterizeEffect"; }
    cv::Mat filter(const cv::Mat& rgba) const override;
    cv::Mat channelTable() const override;
    void setLevels(uint32_t levels) { levels_ = levels; }
    uint32_t levels() const { return levels_; }

  private:
    uint32_t levels_ = 10;
};

// RGB mixed towards the vignette colour by smoothstep(start, end, distance from the centre).
class VignetteEffect final : public ESEffect {
  public:
    const char* storedName() const override { return "VignetteEffect"; }
    cv::Mat filter(const cv::Mat& rgba) const override;
    void setVignetteEnd(float end) { end_ = end; }
    float vignetteEnd() const { return end_; }

  private:
    float centreX_ = 0.5f;
    float centreY_ = 0.5f;
    cv::Vec3f colour_{0.0f, 0.0f, 0.0f};
    float start_ = 0.3f;
    float end_ = 0.75f;
};

}  // namespace nembrix
