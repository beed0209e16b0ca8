// The blender's partial blend (after a local change of the mask only the areas of each level the
// change reaches are mixed and collapsed again) and the pictures rebuilt from their pyramids.

#include <cstring>

#include "ImageProcessing/BlendRows.h"
#include "ImageProcessing/LaplacianBlending.h"
#include "ImageProcessing/PyramidStripes.h"

namespace nembrix {

namespace {

// out(area) = mix(left, right, mask) over `area` of one level.
void mixArea(const cv::Mat& left, const cv::Mat& right, const cv::Mat& mask, cv::Mat& out,
             const cv::Rect& area) {
    for (int y = area.y; y < area.br().y; ++y) {
        mixRow(left.ptr<int16_t>(y, area.x), right.ptr<int16_t>(y, area.x),
               mask.ptr<uchar>(y, area.x), out.ptr<int16_t>(y, area.x), area.width);
    }
}

}  // namespace

cv::Mat LaplacianBlending::picture(bool left) const {
    if (_leftLapPyr.empty()) {
        return cv::Mat();
    }
    return left ? rebuiltPicture(_leftLapPyr, _leftSmallestLevel)
                : rebuiltPicture(_rightLapPyr, _rightSmallestLevel);
}

cv::Mat LaplacianBlending::rebuiltPicture(const std::vector<cv::Mat_<cv::Vec3s>>& levels,
                                          const cv::Mat& smallest) const {
    // Each level is the difference to the expansion of the next, smaller one (no value of an 8-bit
    // picture's levels saturates), so adding the levels back up gives the picture's values.
    cv::Mat current = smallest;
    for (int level = _levels - 1; level >= 1; --level) {
        cv::Mat expanded;
        cv::pyrUp(current, expanded, levels[level].size());
        cv::add(expanded, levels[level], expanded);
        current = expanded;
    }
    cv::Mat out(_imageSize, CV_8UC3);
    const cv::Mat& finest = levels[0];
    pyramid::forEachUpsampledRow(current, _imageSize, [&](int y, const int16_t* upsampled) {
        const int16_t* detail = finest.ptr<int16_t>(y);
        uchar* row = out.ptr<uchar>(y);
        for (int i = 0; i < 3 * _imageSize.width; ++i) {
            row[i] = cv::saturate_cast<uchar>(upsampled[i] + detail[i]);
        }
    });
    return out;
}

cv::Size LaplacianBlending::levelSize(int level) const {
    return level < static_cast<int>(_leftLapPyr.size()) ? _leftLapPyr[level].size()
                                                        : _leftSmallestLevel.size();
}

cv::Rect LaplacianBlending::changedArea(const cv::Mat& mask) const {
    int top = -1, bottom = -1, leftmost = mask.cols, rightmost = -1;
    for (int y = 0; y < mask.rows; ++y) {
        const uchar* now = mask.ptr<uchar>(y);
        const uchar* before = _lastMask.ptr<uchar>(y);
        if (std::memcmp(now, before, mask.cols) == 0) {
            continue;
        }
        if (top < 0) {
            top = y;
        }
        bottom = y;
        int x = 0;
        while (now[x] == before[x]) {
            ++x;
        }
        leftmost = std::min(leftmost, x);
        x = mask.cols - 1;
        while (now[x] == before[x]) {
            --x;
        }
        rightmost = std::max(rightmost, x);
    }
    if (top < 0) {
        return {};
    }
    return cv::Rect(cv::Point(leftmost, top), cv::Point(rightmost + 1, bottom + 1));
}

cv::Rect LaplacianBlending::reblendLevels(const cv::Mat& mask, const cv::Rect& changed) {
    // The area of each level whose mask values, and so mixed values, change.
    std::vector<cv::Rect> mixedArea(_levels + 1);
    mixedArea[0] = changed;
    for (int level = 1; level <= _levels; ++level) {
        mixedArea[level] = pyramid::reducedReach(mixedArea[level - 1], levelSize(level));
        pyramid::reduceArea(level == 1 ? mask : _maskGaussianPyramid[level - 1],
                            _maskGaussianPyramid[level], mixedArea[level]);
    }
    mixArea(_leftSmallestLevel, baseSmallestLevel(), _maskGaussianPyramid[_levels],
            _resultSmallestLevel, mixedArea[_levels]);
    // Each partial collapse changes where its level's mix changed and where the expansion of the
    // smaller collapse reaches.
    cv::Rect reach = mixedArea[_levels];
    for (int level = _levels - 1; level >= 1; --level) {
        reach = pyramid::expandedReach(reach, levelSize(level)) | mixedArea[level];
        collapseArea(level, reach);
    }
    return pyramid::expandedReach(reach, _imageSize) | changed;
}

}  // namespace nembrix
