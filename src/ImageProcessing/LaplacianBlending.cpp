#include "ImageProcessing/LaplacianBlending.h"

#include <algorithm>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "ImageProcessing/BlendRows.h"
#include "ImageProcessing/PyramidStripes.h"
#include "common/Log.h"

namespace nembrix {

namespace {

// Rows per parallel stripe: large enough that scheduling costs nothing next to the work.
constexpr int kRowsPerStripe = 32;

int stripesFor(int rows) {
    return std::max(1, rows / kRowsPerStripe);
}

// out = mix(left, right, mask) for every value of one level.
void mixLevel(const cv::Mat& left, const cv::Mat& right, const cv::Mat& mask, cv::Mat& out) {
    out.create(left.size(), CV_16SC3);
    cv::parallel_for_(
        cv::Range(0, left.rows),
        [&](const cv::Range& range) {
            for (int y = range.start; y < range.end; ++y) {
                mixRow(left.ptr<int16_t>(y), right.ptr<int16_t>(y), mask.ptr<uchar>(y),
                       out.ptr<int16_t>(y), left.cols);
            }
        },
        stripesFor(left.rows));
}

// out = pyrUp(collapsed) + mix(left, right, mask) over `area`, saturated to T; 16-bit saturation
// followed by the clamp to 0..255 is the same as clamping the sum once.
template <typename T>
void addUpsampledAndMixed(const cv::Mat& collapsed, const cv::Mat& left, const cv::Mat& right,
                          const cv::Mat& mask, cv::Mat& out, const cv::Rect& area) {
    pyramid::forEachUpsampledRow(
        collapsed, left.size(), area, [&](int y, const int16_t* upsampled) {
            addMixedRow(upsampled, left.ptr<int16_t>(y, area.x), right.ptr<int16_t>(y, area.x),
                        mask.ptr<uchar>(y, area.x), out.ptr<T>(y, area.x), area.width);
        });
}

// The picture's first three channels widened to 16-bit signed, in one pass.
cv::Mat widenedColour(const cv::Mat& picture) {
    cv::Mat wide(picture.size(), CV_16SC3);
    for (int y = 0; y < picture.rows; ++y) {
        widenRow(picture.ptr<uchar>(y), picture.channels(), wide.ptr<int16_t>(y), picture.cols);
    }
    return wide;
}

}  // namespace

// At least one level: the last level is always mixed on the fly while the result is written.
LaplacianBlending::LaplacianBlending(int levels) : _levels(std::max(1, levels)) {}

void LaplacianBlending::clear() {
    _left.release();
    _right.release();
    _blendMask.release();
    _leftSmallestLevel.release();
    _rightSmallestLevel.release();
    _resultSmallestLevel.release();
    _leftLapPyr.clear();
    _rightLapPyr.clear();
    _middle.clear();
    _mixedBase = Pyramid();
    _maskGaussianPyramid.clear();
    _collapsed.clear();
    _collapsedToLevel1.release();
    _lastMask.release();
    _lastBlendArea = cv::Rect();
}

bool LaplacianBlending::setImages(const cv::Mat& left, const cv::Mat& right) {
    _middle.clear();
    _mixedBase = Pyramid();
    _left = left;
    _right = right;
    bool accepted = true;
    if (_left.size() != _right.size()) {
        ESLog("LaplacianBlending::setImages: refused, _left.size() == _right.size() does not hold");
        accepted = false;
    } else if (_left.empty()) {
        // Nothing to build: the previous pyramids stay.
    } else if (_left.depth() != CV_8U || _right.depth() != CV_8U ||
               (_left.channels() != 3 && _left.channels() != 4) ||
               (_right.channels() != 3 && _right.channels() != 4)) {
        ESLog("LaplacianBlending::setImages: refused, pictures must be 8-bit with 3 or 4 channels");
        accepted = false;
    } else if (_left.cols > 0 && _left.rows > 0) {
        _imageSize = _left.size();
        // Nothing of an earlier blend applies to new pictures.
        _lastMask.release();
        // The two pyramids are independent: one per thread.
        cv::parallel_for_(
            cv::Range(0, 2),
            [&](const cv::Range& range) {
                for (int i = range.start; i < range.end; ++i) {
                    if (i == 0) {
                        buildLaplacianLevels(_left, _leftLapPyr, _leftSmallestLevel);
                    } else {
                        buildLaplacianLevels(_right, _rightLapPyr, _rightSmallestLevel);
                    }
                }
            },
            2);
    }
    _left.release();
    _right.release();
    return accepted;
}

void LaplacianBlending::buildLaplacianLevels(const cv::Mat& picture,
                                             std::vector<cv::Mat_<cv::Vec3s>>& pyramid,
                                             cv::Mat& smallest) {
    pyramid.clear();
    // Level 0 straight from the 8-bit picture: pyrDown rounds the same way for 8 and 16 bits, so
    // reducing first and widening the half-size result gives the same values as widening first,
    // without a widened copy of the whole picture.
    cv::Mat down8;
    cv::pyrDown(picture, down8);
    cv::Mat current = widenedColour(down8);
    cv::Mat levelZero(picture.size(), CV_16SC3);
    pyramid::forEachUpsampledRow(current, picture.size(), [&](int y, const int16_t* upsampled) {
        subtractRow(picture.ptr<uchar>(y), picture.channels(), upsampled, levelZero.ptr<int16_t>(y),
                    picture.cols);
    });
    pyramid.emplace_back(levelZero);
    for (int level = 1; level < _levels; ++level) {
        cv::Mat down, up;
        cv::pyrDown(current, down);
        cv::pyrUp(down, up, current.size());
        cv::subtract(current, up, up);  // in place: no second buffer of the level's size
        pyramid.emplace_back(up);
        current = down;
    }
    smallest = current;  // the last reduction's own matrix, shared with nothing else
}

bool LaplacianBlending::buildGaussianPyramid() {
    if (_leftLapPyr.empty()) {
        ESLog(
            "LaplacianBlending::buildGaussianPyramid: refused, _leftLapPyr.size()>0 does not "
            "hold");
        return false;
    }
    // The kept levels are reused; only level 0 follows the caller's mask.
    _maskGaussianPyramid.resize(_levels + 1);
    _maskGaussianPyramid[0] = _blendMask;
    const int leftLevels = static_cast<int>(_leftLapPyr.size());
    for (int i = 1; i <= _levels; ++i) {
        const cv::Size size = i < leftLevels ? _leftLapPyr[i].size() : _leftSmallestLevel.size();
        cv::Mat down = _maskGaussianPyramid[i];
        cv::pyrDown(_maskGaussianPyramid[i - 1], down, size);
        _maskGaussianPyramid[i] = down;
    }
    return true;
}

void LaplacianBlending::blendLevels() {
    mixLevel(_leftSmallestLevel, baseSmallestLevel(), _maskGaussianPyramid[_levels],
             _resultSmallestLevel);
}

void LaplacianBlending::collapseArea(int level, const cv::Rect& area) {
    const cv::Mat& smaller = level + 1 < _levels ? _collapsed[level + 1] : _resultSmallestLevel;
    const cv::Mat& left = _leftLapPyr[level];
    const cv::Mat& right = baseLevel(level);
    const cv::Mat& mask = _maskGaussianPyramid[level];
    cv::Mat& out = _collapsed[level];
    pyramid::forEachUpsampledRow(smaller, out.size(), area, [&](int y, const int16_t* upsampled) {
        addMixedRow(upsampled, left.ptr<int16_t>(y, area.x), right.ptr<int16_t>(y, area.x),
                    mask.ptr<uchar>(y, area.x), out.ptr<int16_t>(y, area.x), area.width);
    });
}

void LaplacianBlending::collapseLevels() {
    _collapsed.resize(_levels);
    for (int level = _levels - 1; level >= 1; --level) {
        _collapsed[level].create(levelSize(level), CV_16SC3);
        collapseArea(level, cv::Rect(cv::Point(0, 0), levelSize(level)));
    }
    _collapsedToLevel1 = _levels > 1 ? _collapsed[1] : _resultSmallestLevel;
}

bool LaplacianBlending::acceptsMask(const cv::Mat& mask) const {
    if (mask.size() != _imageSize) {
        ESLog("LaplacianBlending::blend: refused, _imageSize == blendMask.size() does not hold");
        return false;
    }
    if (mask.type() != CV_8UC1) {
        ESLog("LaplacianBlending::blend: refused, the mask must be 8-bit single-channel");
        return false;
    }
    return _imageSize.width != 0 && _imageSize.height != 0;
}

bool LaplacianBlending::prepareBlend(const cv::Mat& mask) {
    if (!acceptsMask(mask)) {
        return false;
    }
    if (!_middle.empty() && _mixedBase.levels.empty()) {
        ESLog("LaplacianBlending::blend: refused, more than two pictures need all their layers");
        return false;
    }
    _blendMask = mask;
    if (!buildGaussianPyramid()) {
        return false;
    }
    blendLevels();
    collapseLevels();
    mask.copyTo(_lastMask);
    _lastBlendArea = cv::Rect(cv::Point(0, 0), _imageSize);
    return true;
}

cv::Mat LaplacianBlending::blend(const cv::Mat& mask) {
    if (!prepareBlend(mask)) {
        return cv::Mat(0, 0, CV_16SC3);
    }
    cv::Mat result(_imageSize, CV_16SC3);
    addUpsampledAndMixed<short>(_collapsedToLevel1, _leftLapPyr[0], baseLevel(0),
                                _maskGaussianPyramid[0], result, _lastBlendArea);
    _blendMask.release();
    _maskGaussianPyramid[0].release();
    return result;
}

bool LaplacianBlending::blendTo8Bit(const cv::Mat& mask, cv::Mat& out) {
    if (!prepareBlend(mask)) {
        out.release();
        return false;
    }
    out.create(_imageSize, CV_8UC3);
    addUpsampledAndMixed<uchar>(_collapsedToLevel1, _leftLapPyr[0], baseLevel(0),
                                _maskGaussianPyramid[0], out, _lastBlendArea);
    _blendMask.release();
    _maskGaussianPyramid[0].release();
    return true;
}

bool LaplacianBlending::reblendTo8Bit(const cv::Mat& mask, const cv::Mat& previous, cv::Mat& out) {
    if (_lastMask.empty() || _lastMask.size() != _imageSize || previous.size() != _imageSize ||
        previous.type() != CV_8UC3 || _leftLapPyr.empty()) {
        return blendTo8Bit(mask, out);
    }
    if (!acceptsMask(mask)) {
        out.release();
        return false;
    }
    const cv::Rect changed = changedArea(mask);
    // A change over most of the picture costs no more blended whole, without the copy.
    if (changed.area() * 10 > _imageSize.area() * 6 && previous.data != out.data) {
        return blendTo8Bit(mask, out);
    }
    const cv::Rect area = changed.empty() ? cv::Rect() : reblendLevels(mask, changed);
    if (previous.data != out.data) {
        out.create(_imageSize, CV_8UC3);
        previous.copyTo(out);
    }
    if (!area.empty()) {
        addUpsampledAndMixed<uchar>(_collapsedToLevel1, _leftLapPyr[0], baseLevel(0), mask, out,
                                    area);
        mask(changed).copyTo(_lastMask(changed));
    }
    _lastBlendArea = area;
    return true;
}

}  // namespace nembrix
