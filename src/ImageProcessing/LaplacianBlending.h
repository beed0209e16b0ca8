#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace nembrix {

// Blends two pictures of equal size under an 8-bit mask with Laplacian pyramids: 255 in the mask
// shows the first ("left") picture, 0 the second ("right"), values between mix linearly.
//
// The pictures' pyramids are built once by setImages; every blend only builds the mask pyramid,
// mixes the levels and collapses them, so repeated renders with new masks are cheap. The buffers a
// blend needs are kept between blends (a fresh large buffer costs more to touch than the blend
// itself); clear() gives everything back.
//
// A blend after a small change of the mask (a touch-up stroke) can be redone only where the change
// reaches (reblendTo8Bit): the blender keeps a copy of the last mask it blended and, level by
// level, the mask pyramid, the mixed levels and the partial collapses of that blend.
//
// More than two pictures (setImages with a list): picture 1 is the base and each later picture k
// is mixed over what the pictures below it give, under its own mask ("layer" k): per level
// result = mix(L_k, result, G(layer k)) for k = 2..N, with the two-picture mix rule, so two
// pictures blend exactly as setImages(picture 2, picture 1) and blend(layer 2) do. Such a blend is
// always whole (no partial reblend).
//
// Misuse (pictures of different sizes, a mask of the wrong size, blending without pyramids) is
// refused with a log line and an empty result instead of stopping the host process.
class LaplacianBlending {
  public:
    explicit LaplacianBlending(int levels);

    // Releases the pictures, pyramids and kept buffers; the level count and the size stay.
    void clear();

    // Builds the pyramids of two 8-bit pictures with 3 or 4 channels (a fourth is ignored).
    // Pictures of zero width or height leave the previous pyramids in place. False when refused.
    bool setImages(const cv::Mat& left, const cv::Mat& right);

    // Builds the pyramids of pictures 1..N (index 0 is picture 1, the base), one per thread;
    // two pictures are setImages(pictures[1], pictures[0]). False when refused (fewer than two
    // pictures, sizes or layouts that differ).
    bool setImages(const std::vector<cv::Mat>& pictures);

    // The blend of all pictures under layers 2..N (N - 1 masks of the pictures' size) into `out`
    // as blendTo8Bit does; with two pictures exactly blendTo8Bit(layers[0], out). False and `out`
    // released when refused (a layer count that does not match, a mask that does not fit).
    bool blendTo8Bit(const std::vector<cv::Mat>& layers, cv::Mat& out);

    // Pictures given to setImages: 2, or the list's length.
    int pictureCount() const { return 2 + static_cast<int>(_middle.size()); }

    // Picture `which` (1..pictureCount()) as picture() gives it; empty without pyramids.
    cv::Mat pictureAt(int which) const;

    // The blend as a 16-bit signed three-channel matrix of the pictures' size; empty when refused
    // or when no picture of non-zero size was ever set.
    cv::Mat blend(const cv::Mat& mask);

    // The same blend, each channel clamped to 0..255, as an 8-bit three-channel picture written
    // into `out` (its buffer is reused when it already has the right size and type). False and
    // `out` released when refused.
    bool blendTo8Bit(const cv::Mat& mask, cv::Mat& out);

    // The blend of `mask` after a blend whose 8-bit result is `previous` (the last blendTo8Bit or
    // reblendTo8Bit of this blender, unchanged since), computed only where the mask differs from
    // that blend's mask, with the levels' reach: the rest is `previous`'s. `out` may share
    // `previous`'s pixels (then only the changed area is written) or be another buffer (reused when
    // it has the right size and type). Without a kept earlier blend of the same size it is a whole
    // blend. Gives the same bytes as blendTo8Bit. False and `out` released when refused.
    bool reblendTo8Bit(const cv::Mat& mask, const cv::Mat& previous, cv::Mat& out);

    // The area of the last blend's result that blend recomputed: the whole picture for a whole
    // blend, empty when the mask had not changed.
    cv::Rect lastBlendArea() const { return _lastBlendArea; }

    // One of the pictures given to setImages (true: the first, "left"), its first three channels
    // as 8-bit RGB, rebuilt exactly from its pyramid; empty when there are no pyramids.
    cv::Mat picture(bool left) const;

    int levels() const { return _levels; }
    cv::Size imageSize() const { return _imageSize; }
    bool hasPyramids() const { return !_leftLapPyr.empty(); }

    // Mix rule of one value: (m * left + (255 - m) * right) / 255, truncated toward zero.
    static short mix(short left, short right, int mask) {
        return static_cast<short>((mask * left + (255 - mask) * right) / 255);
    }

  private:
    // The Laplacian levels of one picture and its smallest (Gaussian) level.
    struct Pyramid {
        std::vector<cv::Mat_<cv::Vec3s>> levels;
        cv::Mat smallest;
    };

    void buildLaplacianLevels(const cv::Mat& picture, std::vector<cv::Mat_<cv::Vec3s>>& pyramid,
                              cv::Mat& smallest);
    bool buildGaussianPyramid();
    // Mixes the smallest level.
    void blendLevels();
    // Collapses the levels down to level 1 (_collapsedToLevel1), each level mixed on the fly while
    // the expansion of the smaller one is added (no mixed level is kept); the caller upsamples
    // level 1 a stripe at a time and adds the mixed level 0 while writing its output.
    void collapseLevels();
    // _collapsed[level](area) = pyrUp(the next smaller collapse) + mix of the level, over `area`.
    void collapseArea(int level, const cv::Rect& area);
    bool prepareBlend(const cv::Mat& mask);
    bool acceptsMask(const cv::Mat& mask) const;
    // Partial blend (LaplacianReblending.cpp): the bounding box of the values where `mask`
    // differs from _lastMask, and the redone levels over the areas that box reaches; returns the
    // area of the result to recompute.
    cv::Rect changedArea(const cv::Mat& mask) const;
    cv::Rect reblendLevels(const cv::Mat& mask, const cv::Rect& changed);
    cv::Size levelSize(int level) const;
    // The picture rebuilt from its levels.
    cv::Mat rebuiltPicture(const std::vector<cv::Mat_<cv::Vec3s>>& levels,
                           const cv::Mat& smallest) const;
    // The levels the last picture is mixed over: picture 1's, or with more than two pictures the
    // mix of pictures 1..N-1 (_mixedBase).
    const cv::Mat& baseLevel(int level) const {
        return _middle.empty() ? static_cast<const cv::Mat&>(_rightLapPyr[level])
                               : static_cast<const cv::Mat&>(_mixedBase.levels[level]);
    }
    const cv::Mat& baseSmallestLevel() const {
        return _middle.empty() ? _rightSmallestLevel : _mixedBase.smallest;
    }
    // _mixedBase = pictures 1..N-1 mixed under layers 2..N-1, level by level.
    void mixMiddlePictures(const std::vector<cv::Mat>& layers);

    cv::Mat _left, _right;
    cv::Mat_<uchar> _blendMask;
    cv::Size _imageSize{0, 0};
    std::vector<cv::Mat_<cv::Vec3s>> _leftLapPyr, _rightLapPyr;
    cv::Mat _leftSmallestLevel, _rightSmallestLevel;
    // With more than two pictures: the right pyramids are picture 1's, the left picture N's, and
    // these pictures 2..N-1's; _mixedBase is kept between blends.
    std::vector<Pyramid> _middle;
    Pyramid _mixedBase;
    cv::Mat _resultSmallestLevel;
    std::vector<cv::Mat_<uchar>> _maskGaussianPyramid;
    int _levels;
    // Kept between blends: the partial collapses; _collapsedToLevel1 is the last of them (or the
    // mixed smallest level when there is only one level).
    std::vector<cv::Mat> _collapsed;
    cv::Mat _collapsedToLevel1;
    // A copy of the last mask blended (empty when there is none to build on) and the area of the
    // result the last blend recomputed.
    cv::Mat_<uchar> _lastMask;
    cv::Rect _lastBlendArea;
};

}  // namespace nembrix
