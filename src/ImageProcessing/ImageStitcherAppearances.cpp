// Sets of more than two subject pictures: the entry points taking lists of pictures, and the
// alignment, difference masks and mask layers of pictures 3..N. Pictures 1 and 2 always go through
// the two-picture code, so a set of two is handled exactly as before.

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "ImageProcessing/DifferenceMasks.h"
#include "ImageProcessing/Homography.h"
#include "ImageProcessing/ImageStitcher.h"
#include "ImageProcessing/MatchFilter.h"
#include "common/Log.h"

namespace nembrix {

namespace {

// Four channels are read as RGBA and anything else as RGB, so a single-channel picture must not
// come here: cvtColor throws on it.
cv::Mat greyPicture(const cv::Mat& picture) {
    cv::Mat grey;
    cv::cvtColor(picture, grey, picture.channels() == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
    return grey;
}

// An index past the end gives an empty Mat, so callers can pass lists that are shorter than the
// set, or empty ones. A returned entry shares its pixels with the list.
cv::Mat entryOrEmpty(const std::vector<cv::Mat>& list, size_t index) {
    return index < list.size() ? list[index] : cv::Mat();
}

// The same homography for both places of a pair: an extra picture goes through the pair stages
// as a pair of itself, which aligns it to the background as pictures 1 and 2 are aligned.
HomographyPair pairOf(const cv::Mat& h) {
    HomographyPair pair;
    // Both places share one matrix buffer, as copying a Mat copies only its header: changing one
    // in place would change the other.
    pair.homography1 = h;
    pair.homography2 = h;
    return pair;
}

}  // namespace

void ImageStitcher::setHomographies(const std::vector<cv::Mat>& analysis,
                                    const std::vector<cv::Mat>& full) {
    setHomographies(entryOrEmpty(analysis, 0), entryOrEmpty(analysis, 1), entryOrEmpty(full, 0),
                    entryOrEmpty(full, 1));
    const size_t count = std::max(analysis.size(), full.size());
    // The longer list sets the count, and every extra starts anew. Four analysis and three full
    // homographies give two extras, the second with an empty full homography, which
    // hasStoredData() later refuses.
    _extras.assign(count > 2 ? count - 2 : 0, ExtraPicture());
    for (size_t i = 0; i < _extras.size(); ++i) {
        _extras[i].homography = entryOrEmpty(analysis, i + 2);
        _extras[i].homographyFull = entryOrEmpty(full, i + 2);
    }
}

// Masks come either not at all or one per picture; empty entries still count here, and
// hasStoredData() looks into them. More than two pictures need the background because extras are
// aligned and compared against nothing else.
bool ImageStitcher::acceptsAppearances(size_t pictures, size_t masks, bool withBackground) const {
    if (pictures < size_t(minAppearances) || pictures > size_t(maxAppearances)) {
        ESLog("a set has %d to %d subject pictures, not %d", minAppearances, maxAppearances,
              static_cast<int>(pictures));
        return false;
    }
    if (masks != 0 && masks != pictures) {
        ESLog("%d subject pictures need %d stored masks, not %d", static_cast<int>(pictures),
              static_cast<int>(pictures), static_cast<int>(masks));
        return false;
    }
    if (pictures > 2 && !withBackground) {
        ESLog("a set of %d subject pictures needs a background", static_cast<int>(pictures));
        return false;
    }
    return true;
}

// Needs at least two pictures, as the size minus 2 would wrap around, and the first two must
// already be moved out, since the list is cleared at the end. Four pictures give two extras and an
// _appearances of 4.
void ImageStitcher::takeExtraPictures(std::vector<cv::Mat>& pictures,
                                      const std::vector<cv::Mat>& masks) {
    // Resizing instead of assigning keeps the homographies that setHomographies() stored in the
    // extras; the loop below replaces or clears the other per-picture data but leaves these alone.
    _extras.resize(pictures.size() - 2);
    for (size_t i = 0; i < _extras.size(); ++i) {
        ExtraPicture& extra = _extras[i];
        extra.full = std::move(pictures[i + 2]);
        extra.analysis.release();
        extra.mask = entryOrEmpty(masks, i + 2);
        extra.layer.release();
        extra.points.clear();
        extra.descriptors.release();
    }
    pictures.clear();
    _appearances = 2 + static_cast<int>(_extras.size());
}

bool ImageStitcher::process(ProgressReceiver* ctx, cv::Mat background,
                            std::vector<cv::Mat> pictures, const std::vector<cv::Mat>& masks,
                            bool swappedAxes) {
    const bool withBackground = background.data != nullptr && !background.empty();
    if (!acceptsAppearances(pictures.size(), masks.size(), withBackground)) {
        return false;
    }
    // Without masks the two-picture code gets two empty Mats, its form of having nothing stored.
    if (pictures.size() == 2) {
        return process(ctx, std::move(background), std::move(pictures[0]), std::move(pictures[1]),
                       entryOrEmpty(masks, 0), entryOrEmpty(masks, 1), swappedAxes);
    }
    // Asked before takeExtraPictures() changes _extras, because the answer depends on the extras'
    // stored homographies. An incomplete record is no error: the set is then analysed from
    // scratch.
    if (hasStoredData(masks)) {
        return restore(true, std::move(pictures), masks, swappedAxes);
    }
    beginJob(ctx, true, swappedAxes);
    cv::Mat image1 = std::move(pictures[0]);
    cv::Mat image2 = std::move(pictures[1]);
    // The extras must be in place before the analysis, as feature detection, alignment and warping
    // walk over _extras. The empty mask list leaves their masks to be computed, even when the
    // caller passed some.
    takeExtraPictures(pictures, {});
    const bool result = analyzeFromScratch(background, image1, image2);
    // Cleared on success and on failure alike, so no pointer to the caller's receiver outlives the
    // job.
    _ctx = nullptr;
    return result;
}

bool ImageStitcher::hasStoredData(const std::vector<cv::Mat>& masks) const {
    if (masks.size() < 2 || !hasStoredData(masks[0], masks[1])) {
        return false;
    }
    // With two extras left from a longer set, two masks still make a full record of a two-picture
    // set, while three masks match neither and are refused.
    if (masks.size() - 2 != _extras.size()) {
        return masks.size() == 2;
    }
    for (size_t i = 0; i < _extras.size(); ++i) {
        if (masks[i + 2].empty() || _extras[i].homography.empty() ||
            _extras[i].homographyFull.empty()) {
            return false;
        }
    }
    return true;
}

bool ImageStitcher::restore(bool withBackground, std::vector<cv::Mat> pictures,
                            const std::vector<cv::Mat>& masks, bool swappedAxes) {
    // Both checks come before anything is moved, as hasStoredData() reads the extras'
    // homographies. It also demands at least two masks, and the count check then ties them to the
    // pictures, so the indexing below stays in range.
    if (!acceptsAppearances(pictures.size(), masks.size(), withBackground) ||
        !hasStoredData(masks)) {
        return false;
    }
    // The two-picture restore starts a new record of two: the extras' stored homographies are
    // kept aside meanwhile.
    std::vector<ExtraPicture> extras = std::move(_extras);
    if (!restore(withBackground, std::move(pictures[0]), std::move(pictures[1]), masks[0], masks[1],
                 swappedAxes)) {
        return false;
    }
    // Put back before takeExtraPictures(), whose resize keeps the homographies. For a set of two
    // it shrinks the list to nothing, which drops extras of an earlier, larger set.
    _extras = std::move(extras);
    takeExtraPictures(pictures, masks);
    return true;
}

int ImageStitcher::appearanceCount() const {
    return _appearances;
}

// Pictures 1 and 2 share the first layer and each extra adds one, so N pictures give N - 1 layers,
// in the order and number renderWithMasks() expects.
std::vector<cv::Mat> ImageStitcher::maskLayers() const {
    std::vector<cv::Mat> layers{_maskFinal};
    for (const ExtraPicture& extra : _extras) {
        layers.push_back(extra.layer);
    }
    return layers;
}

cv::Mat ImageStitcher::subjectMask(int which) const {
    if (which == 1) {
        return _mask1;
    }
    if (which == 2) {
        return _mask2;
    }
    // Pictures count from 1, so picture 3 is the first extra. Zero, negative and too high numbers
    // give an empty Mat.
    return which >= 3 && which <= _appearances ? _extras[which - 3].mask : cv::Mat();
}

cv::Mat ImageStitcher::homography(int which) const {
    if (which == 1) {
        return _homography1;
    }
    if (which == 2) {
        return _homography2;
    }
    // Bounded by the extras themselves and not by _appearances, so homographies given to
    // setHomographies() can be read before their pictures arrive.
    return which >= 3 && which - 3 < int(_extras.size()) ? _extras[which - 3].homography
                                                         : cv::Mat();
}

cv::Mat ImageStitcher::homographyFull(int which) const {
    if (which == 1) {
        return _homography1Full;
    }
    if (which == 2) {
        return _homography2Full;
    }
    return which >= 3 && which - 3 < int(_extras.size()) ? _extras[which - 3].homographyFull
                                                         : cv::Mat();
}

// True when there are no extras. The masks must have the size of _mask2 because
// computeExtraLayers() takes pixel-by-pixel maxima across them.
bool ImageStitcher::extrasValid() const {
    for (const ExtraPicture& extra : _extras) {
        if (!isHomographyValid(extra.homography) || !isHomographyValid(extra.homographyFull) ||
            extra.mask.empty() || extra.mask.type() != CV_8UC1 ||
            extra.mask.size() != _mask2.size()) {
            return false;
        }
    }
    return true;
}

// Does for one extra what intensityHomographies() does for pictures 1 and 2: the shift, when
// found, is the starting point of the affine estimate and also the fallback when that estimate
// fails. An implausible result gives nullopt, and the caller then uses the identity.
std::optional<cv::Mat> ImageStitcher::intensityHomography(const cv::Mat& analysis) const {
    const cv::Mat reference = greyPicture(_background);
    const cv::Mat grey = greyPicture(analysis);
    const auto shift = estimateShift(grey, reference);
    auto warp = estimateIntensityWarp(grey, reference, shift ? *shift : cv::Mat());
    if (!warp) {
        warp = shift;
    }
    if (warp && isPairAcceptable(analysis.size(), pairOf(*warp), true)) {
        ESLog("the pictures' intensities give their alignment: it replaces the identity");
        return warp;
    }
    return std::nullopt;
}

// Writes only to the given picture and returns its verdict instead of touching _featuresValid;
// alignExtraPictures() relies on this to run several at once. The result comes from features, else
// from intensities, else it is the identity.
bool ImageStitcher::alignExtraPicture(ExtraPicture& picture,
                                      const std::vector<cv::KeyPoint>& backgroundPoints,
                                      const cv::Mat& backgroundDesc) const {
    std::vector<cv::DMatch> matches;
    if (!picture.descriptors.empty() && !backgroundDesc.empty()) {
        _matcher->match(picture.descriptors, backgroundDesc, matches);
    }
    filterMatches(picture.points, backgroundPoints, matches);
    // The same matches fill both halves, so the pair stages estimate this picture twice against
    // the background and either homography would serve; the first is read at the end.
    const Correspondences correspondences = correspondencesOf(
        matches, picture.points, backgroundPoints, matches, picture.points, backgroundPoints);
    const cv::Size size = picture.analysis.size();
    bool featuresValid = true, byIntensities = false;
    HomographyPair analysis;
    if (!hasEnoughCorrespondences(correspondences, true)) {
        ESLog("not enough feature points - we will use identity homography");
        featuresValid = false;
    } else {
        analysis = estimateAnalysisPair(correspondences, true, size);
        if (!isPairAcceptable(size, analysis, true)) {
            ESLog("Homography matrix is too distorted. We will use identity homography");
            featuresValid = false;
        } else if (!restsOnEnoughInliers(analysis, true)) {
            ESLog("too few feature points agree - we will use identity homography");
            featuresValid = false;
        }
    }
    if (!featuresValid) {
        // Plain walls and skies have too few features; their intensities may still tell how the
        // camera moved.
        const auto aligned = intensityHomography(picture.analysis);
        byIntensities = aligned.has_value();
        analysis = aligned ? pairOf(*aligned) : identityPair();
    }
    // The axes are scaled separately, since rounding the analysis size can make their factors
    // differ slightly. An analysis width of 1000 for a full width of 4000 gives an sx of 4.
    const float sx = float(picture.full.cols) / float(size.width);
    const float sy = float(picture.full.rows) / float(size.height);
    HomographyPair full;
    if (byIntensities) {
        // Intensities leave no correspondences to estimate from again at full size, so the
        // analysis homography itself is scaled up.
        full = pairOf(scaledHomography(analysis.homography1, sx, sy));
    } else if (!featuresValid) {
        full = identityPair();
    } else {
        // The threshold is a distance in analysis pixels and must grow with the picture: 3 becomes
        // 12 at an sx of 4.
        full = estimateFullPair(scaledCorrespondences(correspondences, sx, sy), true,
                                sx * analysis.threshold);
    }
    const Alignment checked =
        checkedFullAlignment({analysis, full, featuresValid}, picture.full.size(), true);
    // Both levels and the verdict are taken from the checked alignment, not from the estimates
    // above, so that they stay consistent with each other.
    picture.homography = checked.analysis.homography1;
    picture.homographyFull = checked.full.homography1;
    return checked.featuresValid;
}

bool ImageStitcher::alignExtraPictures(const std::vector<cv::KeyPoint>& backgroundPoints,
                                       const cv::Mat& backgroundDesc) {
    // Each picture's matching and estimates are its own (the matcher matches against a given
    // train set on a copy of itself): one picture per thread.
    std::vector<char> featuresValid(_extras.size(), 1);
    // The flags are chars because threads write neighbouring entries at the same time, which the
    // packed bits of a vector<bool> would not allow. The stripe count equals the number of extras,
    // so each can get its own thread.
    cv::parallel_for_(
        cv::Range(0, static_cast<int>(_extras.size())),
        [&](const cv::Range& range) {
            for (int i = range.start; i < range.end; ++i) {
                if (_processingStopped.load()) {
                    return;  // reported by the progress step below
                }
                ESLog("aligning picture %d", i + 3);
                featuresValid[i] = alignExtraPicture(_extras[i], backgroundPoints, backgroundDesc);
                // Nothing needs the features once the picture is aligned, so their memory is freed
                // before the full-size work.
                _extras[i].points.clear();
                _extras[i].descriptors.release();
            }
        },
        static_cast<double>(_extras.size()));
    // Runs after all threads have finished, so _featuresValid and the progress are touched by the
    // calling thread alone. One picture without valid features clears the flag for the whole set.
    // Two extras report 0.72 and 0.74.
    for (size_t i = 0; i < _extras.size(); ++i) {
        _featuresValid = _featuresValid && featuresValid[i] != 0;
        if (!updateProgress(0.70f + 0.04f * float(i + 1) / float(_extras.size())))
            return false;
    }
    return true;
}

// Expects the analysis pictures already warped by warpAnalysisImages(), so that they lie in the
// background's frame. The same mask passes through every step, so their order matters.
void ImageStitcher::computeExtraDifferenceMasks() {
    for (ExtraPicture& extra : _extras) {
        extra.mask = cv::Mat::zeros(extra.analysis.size(), CV_8UC1);
        markUncoveredArea(extra.mask, extra.homography);
        differenceMask(_background, extra.analysis, extra.mask);
        openMaskKeepingThinParts(extra.mask, kStrongDifference);
    }
}

void ImageStitcher::computeExtraLayers() {
    // Layer k shows picture k where its difference is at least the strongest difference of the
    // pictures below it, as layer 2 does against picture 1; but where picture k's own subject
    // stands (a strong difference of its own) it shows over any subject below: the later
    // picture wins where subjects overlap.
    cv::Mat strongest = cv::max(_mask1, _mask2);
    for (size_t i = 0; i < _extras.size(); ++i) {
        ExtraPicture& extra = _extras[i];
        const MaskStatistics statistics = maskStatistics(extra.mask);
        ESLog("mean%d = %d, stdev%d = %d, max%d = %d\n", int(i) + 3, statistics.mean, int(i) + 3,
              statistics.stdDev, int(i) + 3, statistics.max);
        // A copy, because the zeroing below holds for this picture only; the next one must still
        // meet the full strength of all pictures under it.
        cv::Mat below = strongest.clone();
        // Where this picture's own difference reaches kStrongDifference, even a 255 below becomes
        // 0 and cannot win. Elsewhere the stronger difference decides.
        below.setTo(0, extra.mask >= kStrongDifference);
        extra.layer = extra.mask.clone();
        combineMasks(extra.layer, below, _maskBlendingFactor);
        // The maximum takes the plain mask, not the layer, and is skipped after the last extra as
        // no picture follows. A 40 so far and a 90 here leave 90 for the next picture to reach.
        if (i + 1 < _extras.size()) {
            strongest = cv::max(strongest, extra.mask);
        }
    }
}

std::vector<cv::Mat> ImageStitcher::cropHomographies(const cv::Mat& a, const cv::Mat& b) const {
    std::vector<cv::Mat> homographies{a, b};
    for (const ExtraPicture& extra : _extras) {
        // The right factor applies first: the extra goes into the background's frame and from
        // there through a. This is the order warpFullImages() uses, and _rotateToImage1 holds the
        // choice made there.
        homographies.push_back(_rotateToImage1 ? multiplyHomographies(a, extra.homographyFull)
                                               : extra.homographyFull);
    }
    return homographies;
}

cv::Mat ImageStitcher::renderWithMasks(const std::vector<cv::Mat>& layers) {
    if (static_cast<int>(layers.size()) != _appearances - 1) {
        ESLog("renderWithMasks: %d subject pictures need %d layers, not %d", _appearances,
              _appearances - 1, static_cast<int>(layers.size()));
        return cv::Mat();
    }
    if (_appearances == 2) {
        return renderWithMask(layers[0]);
    }
    const int target = freeRenderBuffer();
    cv::Mat fresh;
    // Writing through the reference fills the free buffer in place. Without a free one the local
    // Mat is used, and the returned header keeps its pixels alive.
    cv::Mat& out = target >= 0 ? _renderBuffers[target] : fresh;
    // Every layer may have changed: the blend is whole, and the next one is too.
    _lastRender = -1;
    // _lastRender is already reset at this point, so a failed blend also leaves no earlier render
    // to build on.
    if (!_blender.blendTo8Bit(layers, out)) {
        ESLog("renderWithMasks: nothing to render for layers of %d x %d", layers[0].cols,
              layers[0].rows);
        return cv::Mat();
    }
    return out;
}

}  // namespace nembrix
