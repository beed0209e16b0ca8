// The blender with more than two pictures: every picture's pyramid, the pictures below the last
// one mixed level by level under their layers, and the last picture blended over that mix by the
// two-picture code.

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "ImageProcessing/BlendRows.h"
#include "ImageProcessing/LaplacianBlending.h"
#include "common/Log.h"

namespace nembrix {

namespace {

// out = mix(left, right, mask) for every value of one level; out may be right itself (each value
// is read before the same value is written).
void mixLevelInto(const cv::Mat& left, const cv::Mat& right, const cv::Mat& mask, cv::Mat& out) {
    out.create(left.size(), CV_16SC3);
    cv::parallel_for_(cv::Range(0, left.rows), [&](const cv::Range& range) {
        for (int y = range.start; y < range.end; ++y) {
            mixRow(left.ptr<int16_t>(y), right.ptr<int16_t>(y), mask.ptr<uchar>(y),
                   out.ptr<int16_t>(y), left.cols);
        }
    });
}

bool sameLayout(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.depth() == CV_8U && b.depth() == CV_8U &&
           (a.channels() == 3 || a.channels() == 4) && (b.channels() == 3 || b.channels() == 4);
}

}  // namespace

bool LaplacianBlending::setImages(const std::vector<cv::Mat>& pictures) {
    if (pictures.size() < 2) {
        ESLog("LaplacianBlending::setImages: refused, at least two pictures are needed");
        return false;
    }
    if (pictures.size() == 2) {
        return setImages(pictures[1], pictures[0]);
    }
    for (const cv::Mat& picture : pictures) {
        if (!sameLayout(picture, pictures[0]) || picture.empty()) {
            ESLog("LaplacianBlending::setImages: refused, pictures must be 8-bit colour of one size");
            return false;
        }
    }
    clear();
    _imageSize = pictures[0].size();
    const int count = static_cast<int>(pictures.size());
    _middle.resize(count - 2);
    // Each picture's pyramid is independent of the others': one picture per thread.
    cv::parallel_for_(
        cv::Range(0, count),
        [&](const cv::Range& range) {
            for (int i = range.start; i < range.end; ++i) {
                if (i == 0) {
                    buildLaplacianLevels(pictures[i], _rightLapPyr, _rightSmallestLevel);
                } else if (i == count - 1) {
                    buildLaplacianLevels(pictures[i], _leftLapPyr, _leftSmallestLevel);
                } else {
                    Pyramid& middle = _middle[i - 1];
                    buildLaplacianLevels(pictures[i], middle.levels, middle.smallest);
                }
            }
        },
        count);
    return true;
}

void LaplacianBlending::mixMiddlePictures(const std::vector<cv::Mat>& layers) {
    _mixedBase.levels.resize(_levels);
    for (size_t m = 0; m < _middle.size(); ++m) {
        const Pyramid& picture = _middle[m];
        // The layer's Gaussian pyramid, a level at a time: only the current level is kept.
        cv::Mat mask = layers[m];
        for (int level = 0; level <= _levels; ++level) {
            if (level > 0) {
                cv::Mat down;
                cv::pyrDown(mask, down, levelSize(level));
                mask = down;
            }
            const bool smallest = level == _levels;
            const cv::Mat& left = smallest ? picture.smallest : picture.levels[level];
            // Picture 2 is mixed over picture 1, every later one over the mix so far.
            const cv::Mat& right =
                m == 0 ? (smallest ? _rightSmallestLevel : _rightLapPyr[level])
                       : (smallest ? _mixedBase.smallest : _mixedBase.levels[level]);
            cv::Mat& out = smallest ? _mixedBase.smallest : _mixedBase.levels[level];
            mixLevelInto(left, right, mask, out);
        }
    }
}

bool LaplacianBlending::blendTo8Bit(const std::vector<cv::Mat>& layers, cv::Mat& out) {
    if (static_cast<int>(layers.size()) != pictureCount() - 1) {
        ESLog("LaplacianBlending::blend: refused, %d pictures need %d layers, not %d",
              pictureCount(), pictureCount() - 1, static_cast<int>(layers.size()));
        out.release();
        return false;
    }
    if (_middle.empty()) {
        return blendTo8Bit(layers[0], out);
    }
    for (const cv::Mat& layer : layers) {
        if (!acceptsMask(layer)) {
            out.release();
            return false;
        }
    }
    mixMiddlePictures(layers);
    const bool blended = blendTo8Bit(layers.back(), out);
    // A partial reblend would build on the mix of the middle pictures, which the next layers may
    // change: the next blend is whole.
    _lastMask.release();
    return blended;
}

cv::Mat LaplacianBlending::pictureAt(int which) const {
    if (_leftLapPyr.empty() || which < 1 || which > pictureCount()) {
        return cv::Mat();
    }
    if (which == 1) {
        return picture(false);
    }
    if (which == pictureCount()) {
        return picture(true);
    }
    const Pyramid& middle = _middle[which - 2];
    return rebuiltPicture(middle.levels, middle.smallest);
}

}  // namespace nembrix
