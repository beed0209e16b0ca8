#pragma once

#include <atomic>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "ImageProcessing/AlignmentStages.h"
#include "ImageProcessing/EngineHooks.h"
#include "ImageProcessing/LaplacianBlending.h"

namespace nembrix {

// The engine record of one image set: aligns the two subject pictures (and the optional empty
// background), finds where the subject stands in each, decides which picture shows where and
// blends the full-size pictures into the result.
//
// Pixel conventions: colour pictures are 8-bit with 4 channels red, green, blue, unused (3
// channels are accepted too); masks are 8-bit single-channel of their picture's size, and in
// every final mask 255 shows picture 2, 0 picture 1, values between mix. Homographies are 3x3
// doubles mapping a subject picture's (column, row) into the reference frame (the background, or
// picture 1 without one). Matrices returned by the accessors share the record's pixels.
//
// Typical use (one job at a time, on one thread; stopProcessing() may come from any thread):
//
//   stitcher.clear();
//   stitcher.setHomographies(h1, h2, h1Full, h2Full);        // stored ones, or empty matrices
//   if (!stitcher.process(receiver, background, picture1, picture2, mask1, mask2, swapped)) ...
//   if (!stitcher.finalizeProcessing(150.0f, true, receiver)) ...
//   cv::Mat mask = stitcher.maskFinal();                     // or selectOptionMask(2 or 1)
//   cv::Mat photo = stitcher.renderWithMask(mask);           // 8-bit RGB, cropped full size
//
// Restore path: when mask1, mask2 and all four homographies are given, process() reuses them
// without any analysis (no progress, analysis copies left empty); finalizeProcessing() then
// warps and crops the full pictures with the stored homographies and rebuilds the blender; the
// option previews (and with them the analysis copies, at the stored masks' size) of a set with a
// background are made only when first asked for, as reopening it for editing shows none.
class ImageStitcher {
  public:
    static constexpr int fastAnalysisResolution = 1000;
    static constexpr int slowAnalysisResolution = 500;
    // Subject pictures ("appearances") a set may have: two-shot sets always have two, sets with a
    // background two to five.
    static constexpr int minAppearances = 2;
    static constexpr int maxAppearances = 5;

    ImageStitcher();
    ~ImageStitcher();
    ImageStitcher(const ImageStitcher&) = delete;
    ImageStitcher& operator=(const ImageStitcher&) = delete;

    // Releases pictures, masks, homographies and the blender's pyramids and resets the stop
    // request. Keeps option previews (except a restored record's, never asked for), keypoints,
    // matches and the feature tools.
    void clear();

    // Stored homographies of a reopened set (any may be empty).
    void setHomographies(const cv::Mat& h1, const cv::Mat& h2, const cv::Mat& h1Full,
                         const cv::Mat& h2Full);

    // Analyses a set (or restores a stored one, see above). background may be empty (two-shot
    // mode); mask1 and mask2 are a stored set's analysis-size masks or empty; swappedAxes says the
    // stored pictures are shown turned by a quarter. ctx receives progress while it runs (may be
    // null). False when a subject picture is missing, sizes differ, or a stop was requested.
    bool process(ProgressReceiver* ctx, cv::Mat background, cv::Mat image1, cv::Mat image2,
                 const cv::Mat& mask1, const cv::Mat& mask2, bool swappedAxes);

    // Whether these masks and the homographies given to setHomographies are a stored set's,
    // complete: process() then restores instead of analysing.
    bool hasStoredData(const cv::Mat& mask1, const cv::Mat& mask2) const;

    // The restore path on its own, for a caller holding a stored set's masks and all four
    // homographies (setHomographies): there only whether the set has a background matters, not
    // its pixels, so the background need not be decoded. False (nothing changed) when a mask or
    // a homography is missing.
    bool restore(bool withBackground, cv::Mat image1, cv::Mat image2, const cv::Mat& mask1,
                 const cv::Mat& mask2, bool swappedAxes);

    // Builds the final mask (full size, cropped), warps and crops the full pictures once (when
    // fullRun), makes the option previews and prepares the full-size blender. Called with 150 and
    // true after process, with 150 and false to recompute the mask of a processed set. ctx
    // receives its progress steps (0.90 to 0.99; may be null). False when a stop was requested.
    bool finalizeProcessing(float maskBlendingFactor, bool fullRun,
                            ProgressReceiver* ctx = nullptr);

    // Gives back the two full-size pictures of a finalized record: the blender's pyramids hold
    // them exactly. Afterwards image1Full() and image2Full() are empty, alignedPicture() rebuilds
    // them from the pyramids and finalizeProcessing (either run) recomputes the mask and the
    // previews on the kept pyramids. A record not finalized just drops them (finalizeProcessing
    // then refuses to run).
    void releaseFullPictures();

    // Picture 1 or 2 (`which`) aligned and cropped to the final mask's frame, as 8-bit RGB: the
    // kept full picture's first three channels, or once released, the same values rebuilt from the
    // blender's pyramids (a render's work). Empty when the record holds neither.
    cv::Mat alignedPicture(int which) const;
    // The size of the aligned, cropped pictures (the final mask's and the renders' size).
    cv::Size alignedSize() const;

    // The full-size result (8-bit RGB) for a mask of the cropped full pictures' size; empty (with
    // a log line) when the engine is not finalized or the mask does not fit. Render buffers are
    // kept between calls; a returned picture is never overwritten while someone still holds it,
    // and must not be written by its holders: the next render copies what the mask's change since
    // the last render does not reach from that render's result.
    cv::Mat renderWithMask(const cv::Mat& mask);

    // Installs option mask `which` (2: the mask of preview 1, anything else: that of preview 2),
    // stretched over the final mask, and returns the final mask.
    cv::Mat selectOptionMask(int which);

    // ---- Sets of two to five subject pictures ------------------------------------------------
    //
    // Pictures are numbered 1..N (index 0 of a vector is picture 1). With N > 2 the set must have a
    // background: every picture is aligned to it and gets its own difference mask against it. The
    // result is one Laplacian blend of all N pictures under layered masks: picture 1 is the base,
    // and mask layer k (k = 2..N, 8-bit, of the final mask's size) shows picture k where it is 255
    // over whatever the layers below it show (values between mix). Layer 2 is maskFinal(), so
    // with N = 2 every operation below is exactly its two-picture form above, byte for byte.
    // A pixel whose subject appears in several pictures shows the later picture unless the masks
    // are painted otherwise.

    // The stored homographies of a reopened set of N: analysis and full size, one per picture
    // (either vector may be empty, an entry may be empty).
    void setHomographies(const std::vector<cv::Mat>& analysis, const std::vector<cv::Mat>& full);
    // process() for N pictures; `masks` are a stored set's analysis-size difference masks, one per
    // picture, or empty. False (with a log line) also when N is outside 2..5 or N > 2 without a
    // background.
    bool process(ProgressReceiver* ctx, cv::Mat background, std::vector<cv::Mat> pictures,
                 const std::vector<cv::Mat>& masks, bool swappedAxes);
    bool hasStoredData(const std::vector<cv::Mat>& masks) const;
    bool restore(bool withBackground, std::vector<cv::Mat> pictures,
                 const std::vector<cv::Mat>& masks, bool swappedAxes);
    // Subject pictures of the last process() or restore() (2 before any).
    int appearanceCount() const;
    // The final mask layers 2..N (N - 1 matrices; [0] shares maskFinal()'s pixels).
    std::vector<cv::Mat> maskLayers() const;
    // The result for the given layers (N - 1 masks of alignedSize()); with one layer exactly
    // renderWithMask(layers[0]). Same buffer rules as renderWithMask; with more than two pictures
    // every render is a whole blend. renderWithMask(mask) of such a set renders `mask` as layer 2
    // over the kept layers 3..N.
    cv::Mat renderWithMasks(const std::vector<cv::Mat>& layers);
    // Picture `which` (1..N): its difference mask, analysis and full-size homography.
    cv::Mat subjectMask(int which) const;
    cv::Mat homography(int which) const;
    cv::Mat homographyFull(int which) const;
    // alignedPicture(which) accepts 1..N.

    // Asks a running job to stop at its next progress step. Safe from any thread.
    void stopProcessing() { _processingStopped.store(true); }
    bool wasStopped() const { return _processingStopped.load(); }

    // Longer side of the analysis copies; 0 (the default) chooses by device (isFastDevice).
    void setAnalysisResolutionOverride(int pixels) { _analysisResolutionOverride = pixels; }
    // The analysis resolution of the last process().
    int analysisResolution() const { return _analysisResX; }

    const cv::Mat& image1Full() const { return _image1Full; }
    const cv::Mat& image2Full() const { return _image2Full; }
    const cv::Mat& maskFinal() const { return _maskFinal; }
    const cv::Mat& mask1() const { return _mask1; }
    const cv::Mat& mask2() const { return _mask2; }
    const cv::Mat& homography1() const { return _homography1; }
    const cv::Mat& homography2() const { return _homography2; }
    const cv::Mat& homography1Full() const { return _homography1Full; }
    const cv::Mat& homography2Full() const { return _homography2Full; }
    // The option previews; a restored record with a background makes them here on first use.
    const cv::Mat& imageOption1() {
        makePendingPreviews();
        return _imageOption1;
    }
    const cv::Mat& imageOption2() {
        makePendingPreviews();
        return _imageOption2;
    }
    // Analysis copies (reference frame after analysis); empty after a restore until the option
    // previews are made.
    const cv::Mat& image1() const { return _image1; }
    const cv::Mat& image2() const { return _image2; }
    cv::Size fullImageSize() const { return _fullImageSize; }
    bool backgroundValid() const { return _backgroundValid; }
    bool featuresValid() const { return _featuresValid; }
    bool rotateToImage1() const { return _rotateToImage1; }

  private:
    // Core (ImageStitcher.cpp).
    void beginJob(ProgressReceiver* ctx, bool withBackground, bool swappedAxes);
    bool analyzeFromScratch(cv::Mat& background, cv::Mat& image1, cv::Mat& image2);
    bool prepareAnalysisImages();
    bool analyzeImages();
    // The engine's progress step: false (and a log line) once a stop was requested.
    bool updateProgress(float fraction);

    // Alignment (ImageStitcherAlignment.cpp).
    void createFeatureTools();
    bool alignImages();
    // Stages of alignImages, in order.
    std::vector<cv::KeyPoint> detectKeypoints(const cv::Mat& grey);
    cv::Mat describeKeypoints(const cv::Mat& grey, std::vector<cv::KeyPoint>& points);
    // Keypoints and descriptors of every picture, a progress step after each picture's detection
    // and each picture's description; false when stopped.
    bool computeFeatures(std::vector<cv::KeyPoint>& backgroundPoints, cv::Mat& backgroundDesc);
    // The filtered matches of picture 1 (background mode) and picture 2 against their reference.
    std::pair<std::vector<cv::DMatch>, std::vector<cv::DMatch>> matchFeatures(
        const std::vector<cv::KeyPoint>& backgroundPoints, const cv::Mat& backgroundDesc);
    // Analysis-resolution homographies with their fallbacks: when there are too few
    // correspondences or the estimate is too distorted, the alignment of the intensities (their
    // shift, else their affine warp); the identity when that is not clear either.
    HomographyPair analysisHomographies(const Correspondences& correspondences);
    std::optional<HomographyPair> intensityHomographies() const;
    HomographyPair intensityOrIdentityHomographies();
    HomographyPair fullHomographies(const Correspondences& correspondences,
                                    const HomographyPair& analysis);
    void logHomographies(const HomographyPair& full) const;
    void warpAnalysisImages();
    bool warpFullImages();

    // Composition (ImageStitcherComposition.cpp): finalizeProcessing with its receiver set.
    bool finalize(float maskBlendingFactor, bool fullRun);
    void makeOptionPreviews();
    void makePendingPreviews();
    void dropPendingPreviews();

    // Masks (ImageStitcherMasks.cpp).
    bool computeDifferenceMasks();
    void computeFinalMask();

    // Pictures 3..N (ImageStitcherAppearances.cpp and the stages above, which take them along
    // where there are any).
    struct ExtraPicture {
        cv::Mat full;      // the full picture; warped and cropped once finalized
        cv::Mat analysis;  // the analysis copy, warped into the background's frame
        cv::Mat mask;      // difference mask against the background (analysis size)
        cv::Mat homography, homographyFull;
        cv::Mat layer;  // final mask layer (the final mask's size)
        std::vector<cv::KeyPoint> points;
        cv::Mat descriptors;
    };
    // Checks a list of pictures and masks for process() and restore(); false with a log line.
    bool acceptsAppearances(size_t pictures, size_t masks, bool withBackground) const;
    // Hands pictures 3..N (and their stored masks) to _extras, keeping set homographies.
    void takeExtraPictures(std::vector<cv::Mat>& pictures, const std::vector<cv::Mat>& masks);
    // Feature alignment of one extra picture to the background, with the fallbacks pictures 1
    // and 2 have; false when the features gave no acceptable alignment. Safe to run for several
    // pictures at once.
    bool alignExtraPicture(ExtraPicture& picture, const std::vector<cv::KeyPoint>& backgroundPoints,
                           const cv::Mat& backgroundDesc) const;
    // The alignment of an analysis picture to the background from their intensities, when
    // acceptable.
    std::optional<cv::Mat> intensityHomography(const cv::Mat& analysis) const;
    bool alignExtraPictures(const std::vector<cv::KeyPoint>& backgroundPoints,
                            const cv::Mat& backgroundDesc);
    void computeExtraDifferenceMasks();
    void computeExtraLayers();
    // The homographies the crop of every picture uses (see finalize).
    std::vector<cv::Mat> cropHomographies(const cv::Mat& a, const cv::Mat& b) const;
    // The crop of finalize for more than two pictures: the full pictures (when cropPictures),
    // the final mask and every extra layer brought to full size, all to the area every picture
    // covers.
    void cropExtraLayers(const std::vector<cv::Mat>& homographies, bool cropPictures,
                         cv::Mat& fullMask);
    bool extrasValid() const;

    cv::Mat _backgroundFull;
    cv::Mat _image1Full, _image2Full;
    cv::Mat _background, _image1, _image2;
    cv::Mat _mask1, _mask2;
    cv::Mat _maskFinal;
    cv::Mat _imageOption1, _imageOption2;
    // The previews (and analysis copies) of a finalized restore, not made yet.
    bool _previewsPending = false;
    cv::Mat _homography1, _homography2;
    cv::Mat _homography1Full, _homography2Full;
    // Pictures 3..N of a set of more than two (empty for two); index 0 is picture 3.
    std::vector<ExtraPicture> _extras;
    int _appearances = 2;
    cv::Size _fullImageSize{0, 0};
    cv::Ptr<cv::Feature2D> _detector;
    cv::Ptr<cv::Feature2D> _extractor;
    cv::Ptr<cv::DescriptorMatcher> _matcher;
    std::vector<cv::KeyPoint> _image1Points, _image2Points;
    cv::Mat _image1Desc, _image2Desc;
    std::vector<cv::DMatch> _matches;
    int _mean1 = 0, _stdDev1 = 0, _mean2 = 0, _stdDev2 = 0, _max1 = 0, _max2 = 0;
    LaplacianBlending _blender{2};
    int _analysisResX = 0, _analysisResY = 0;
    int _analysisResolutionOverride = 0;
    bool _imagesWarped = false;
    // The blender's pyramids are those of the current full pictures.
    bool _blenderCurrent = false;
    // The full pictures were given back; the pyramids hold them.
    bool _fullPicturesReleased = false;
    std::atomic<bool> _processingStopped{false};
    bool _swappedAxes = false;
    bool _backgroundValid = false;
    bool _rotateToImage1 = false;
    bool _featuresValid = true;
    bool _alignedByIntensities = false;  // the homographies come from the intensities
    float _maskBlendingFactor = 80.0f;
    ProgressReceiver* _ctx = nullptr;
    // A kept render buffer nobody else holds (-1 when callers still hold both: render into a fresh
    // one).
    int freeRenderBuffer() const;
    // Two result buffers used in turn, so that a render never overwrites a picture a caller still
    // holds and never needs a fresh large buffer either.
    cv::Mat _renderBuffers[2];
    // The buffer holding the last render (-1: none kept); the next render only redoes what the
    // change of the mask since then reaches.
    int _lastRender = -1;
};

}  // namespace nembrix
