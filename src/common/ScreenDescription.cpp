#include "common/ScreenDescription.h"

#include <cmath>
#include <cstdio>

#include "common/Log.h"
#include "common/Settings.h"

namespace nembrix {

namespace {

constexpr const char* kScreenSetting = "screen";

// The smallest side that leaves room for three framed pictures across (6 points of frame margin
// on each side of every picture, plus the gaps); smaller screens would give empty thumbnails.
constexpr double kMinimumSidePoints = 48;
constexpr double kMaximumSidePoints = 100000;
constexpr double kMaximumScale = 16;

}  // namespace

std::optional<ScreenDescription> ScreenDescription::parse(const std::string& text) {
    double width = 0, height = 0, scale = 0;
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%lfx%lf@%lf%n", &width, &height, &scale, &consumed) != 3 ||
        consumed != static_cast<int>(text.size())) {
        return std::nullopt;
    }
    const auto sideOk = [](double side) {
        return std::isfinite(side) && side >= kMinimumSidePoints && side <= kMaximumSidePoints;
    };
    if (!sideOk(width) || !sideOk(height) || !std::isfinite(scale) || scale < 1 ||
        scale > kMaximumScale) {
        return std::nullopt;
    }
    return ScreenDescription{width, height, scale};
}

ScreenDescription ScreenDescription::current() {
    const auto text = Settings::shared().getString(kScreenSetting);
    if (!text) {
        return {};
    }
    if (auto screen = parse(*text)) {
        return *screen;
    }
    ESLog("Ignoring screen setting \"%s\": expected WIDTHxHEIGHT@SCALE", text->c_str());
    return {};
}

}  // namespace nembrix
