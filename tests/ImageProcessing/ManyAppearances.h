#pragma once

#include <nlohmann/json.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ImageProcessing/CameraTraits.h"
#include "common/ImageOrientation.h"
#include "imageio/PngCodec.h"

namespace nembrix {

// The plant sample as a set of N appearances (pictures 1..N of samples/plant-aloe with its
// background) and its truth in picture 1's frame. Pixels stay as stored (sideways), as `nembrix
// compose` hands them to the engine, which is told that their axes are swapped. Colour pictures
// are red, green, blue, unused; the truth is RGB.
struct ManyAppearanceSet {
    std::vector<cv::Mat> pictures;  // 1..N
    cv::Mat background;
    bool swappedAxes = false;
    cv::Mat truth;                // every plant where it stands, in picture 1's frame
    std::vector<cv::Mat> mattes;  // each picture's plant in picture 1's frame, 0..255
};

// A file of samples/plant-aloe as stored: colour (4 channels) or its first channel.
inline cv::Mat manyAppearancesPicture(const std::string& name, bool grey) {
    const auto picture = readPictureFile(std::string(NEMBRIX_SAMPLES_DIR) + "/plant-aloe/" + name);
    if (!picture) {
        return cv::Mat();
    }
    if (grey) {
        cv::Mat grey = picture->pixels();
        if (grey.channels() > 1) {
            cv::extractChannel(grey, grey, 0);
        }
        return grey;
    }
    return picture->CVMat();
}

inline nlohmann::json manyAppearancesScene() {
    std::ifstream in(std::string(NEMBRIX_SAMPLES_DIR) + "/plant-aloe/truth/scene.json");
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    return nlohmann::json::parse(text, nullptr, false);
}

inline cv::Mat shiftedBy(const cv::Mat& image, cv::Point by) {
    const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, by.x, 0, 1, by.y);
    cv::Mat result;
    cv::warpAffine(image, result, move, image.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT);
    return result;
}

// Pictures 1..n with the background and the truth; no pictures when a file is missing. Plants A
// and B (pictures 1 and 2) are in the sample's composite; the plant of picture k >= 3 is the
// composite shifted by the scene's shift_k under mask_a shifted alike (mask_c, ...), laid over
// the earlier ones.
inline ManyAppearanceSet loadManyAppearanceSet(int n) {
    const auto back = readPictureFile(std::string(NEMBRIX_SAMPLES_DIR) + "/plant-aloe/back.jpg");
    const cv::Mat composite = manyAppearancesPicture("truth/composite.png", false);
    const nlohmann::json scene = manyAppearancesScene();
    if (!back || composite.empty() || scene.is_discarded()) {
        return ManyAppearanceSet();
    }
    ManyAppearanceSet set;
    set.background = back->CVMat();
    set.swappedAxes = areCoordinatesSwapped(back->imageOrientation());
    cv::Mat plants;
    cv::cvtColor(composite, plants, cv::COLOR_RGBA2RGB);
    set.truth = plants.clone();
    const char* matteNames[] = {"mask_a", "mask_b", "mask_c", "mask_d", "mask_e"};
    for (int k = 1; k <= n; ++k) {
        const cv::Mat picture = manyAppearancesPicture(std::to_string(k) + ".jpg", false);
        const cv::Mat matte =
            manyAppearancesPicture(std::string("truth/") + matteNames[k - 1] + ".png", true);
        if (picture.empty() || matte.empty()) {
            return ManyAppearanceSet();
        }
        set.pictures.push_back(picture);
        set.mattes.push_back(matte);
        if (k > 2) {
            const nlohmann::json& shift = scene.at("shift_" + std::to_string(k));
            shiftedBy(plants, {shift.at(0).get<int>(), shift.at(1).get<int>()})
                .copyTo(set.truth, matte > 0);
        }
    }
    return set;
}

// A picture's homography to picture 1's frame as the scene records it: "H_2_to_1", ...,
// "H_back_to_1"; the identity for picture 1. Empty when the scene lacks it.
inline cv::Mat sceneHomography(const nlohmann::json& scene, const std::string& picture) {
    if (picture == "1") {
        return cv::Mat::eye(3, 3, CV_64F);
    }
    const auto entry = scene.find("H_" + picture + "_to_1");
    if (entry == scene.end()) {
        return cv::Mat();
    }
    cv::Mat h(3, 3, CV_64F);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            h.at<double>(r, c) = entry->at(r).at(c).get<double>();
        }
    }
    return h;
}

// A dark, busy texture in picture 1's frame: the plant's own dense leaves (a stretch of the
// composite below the clip), mirrored into tiles over the frame and kept at `brightness` of their
// light, as a hedge in deep shade looks.
inline cv::Mat shadedLeaves(const cv::Mat& composite, cv::Size frame, double brightness) {
    const cv::Mat tile = composite(cv::Rect(620, 1180, 200, 220));
    cv::Mat across, tiles;
    cv::Mat flipped;
    cv::flip(tile, flipped, 1);
    cv::hconcat(tile, flipped, across);
    cv::Mat upsideDown;
    cv::flip(across, upsideDown, 0);
    cv::vconcat(across, upsideDown, tiles);
    cv::Mat texture;
    cv::repeat(tiles, frame.height / tiles.rows + 1, frame.width / tiles.cols + 1, texture);
    cv::Mat dark;
    texture(cv::Rect(cv::Point(), frame)).convertTo(dark, -1, brightness);
    return dark;
}

// The set with a dark, busy part of the room: inside `patch` (picture 1's frame, soft edged) the
// room shows shadedLeaves instead of the cloth, in the background and in every picture, behind the
// plants (each picture's own plant stands in front of it). Each picture then goes through a
// camera of its own (cameras: pictures 1..N, then the background). The truth shows it alike.
// False when the scene lacks a homography.
inline bool darkPatch(ManyAppearanceSet& set, const cv::Rect& patch, double brightness,
                      const std::vector<CameraTraits>& cameras) {
    const nlohmann::json scene = manyAppearancesScene();
    const cv::Mat composite = manyAppearancesPicture("truth/composite.png", false);
    if (scene.is_discarded() || composite.empty() || cameras.size() < set.pictures.size() + 1) {
        return false;
    }
    const cv::Size frame = set.truth.size();
    const cv::Mat leaves = shadedLeaves(composite, frame, brightness);
    cv::Mat weight = cv::Mat::zeros(frame, CV_32F);
    weight(patch & cv::Rect(cv::Point(), frame)).setTo(1.0f);
    cv::GaussianBlur(weight, weight, cv::Size(), 4);
    // `picture` with `patchSeen` laid in by `weightSeen`, except where `cover` (0..1) stands.
    const auto laidIn = [](const cv::Mat& picture, const cv::Mat& patchSeen,
                           const cv::Mat& weightSeen, const cv::Mat& cover) {
        const cv::Mat w = weightSeen.mul(1.0 - cover);
        std::vector<cv::Mat> copies(picture.channels(), w);
        cv::Mat weights, a, b, result;
        cv::merge(copies, weights);
        picture.convertTo(a, CV_32FC(picture.channels()));
        patchSeen.convertTo(b, CV_32FC(picture.channels()));
        cv::Mat(a + (b - a).mul(weights)).convertTo(result, picture.type());
        return result;
    };
    // The patch as a picture sees it whose (column, row) `h` takes into picture 1's frame; past
    // the frame's edge the room goes on as it is at the edge.
    const auto seenThrough = [&frame](const cv::Mat& image, const cv::Mat& h) {
        cv::Mat seen;
        cv::warpPerspective(image, seen, h, frame, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                            cv::BORDER_REFLECT);
        return seen;
    };
    cv::Mat allPlants = cv::Mat::zeros(frame, CV_32F);
    for (size_t k = 0; k <= set.pictures.size(); ++k) {
        const bool background = k == set.pictures.size();
        const cv::Mat h = sceneHomography(scene, background ? "back" : std::to_string(k + 1));
        if (h.empty()) {
            return false;
        }
        // The pictures' plants are laid in with their soft mattes over the cloth, and the truth's
        // from picture 1's: where a matte is partly open the two hold different cloth. The patch
        // stays behind the whole plant, so that both keep what they had there.
        cv::Mat plant = cv::Mat::zeros(frame, CV_32F);
        if (!background) {
            cv::Mat(set.mattes[k] > 25).convertTo(plant, CV_32F, 1.0 / 255);
            allPlants = cv::max(allPlants, plant);
        }
        cv::Mat& picture = background ? set.background : set.pictures[k];
        picture = throughCamera(
            laidIn(picture, seenThrough(leaves, h), seenThrough(weight, h), seenThrough(plant, h)),
            cameras[k]);
    }
    cv::Mat leavesRgb;
    cv::cvtColor(leaves, leavesRgb, cv::COLOR_RGBA2RGB);
    set.truth = laidIn(set.truth, leavesRgb, weight, allPlants);
    return true;
}

// The homography from a composed result's (column, row) to the truth's frame, fitted to the
// pictures' own features (the patterned cloth fills the frame), so that the check does not rely
// on the engine's frame or crop. Empty when fewer than `minInliers` matches agree.
inline cv::Mat fitResultToTruth(const cv::Mat& result, const cv::Mat& truth, int minInliers) {
    cv::Mat resultGrey, truthGrey;
    cv::cvtColor(result, resultGrey, cv::COLOR_RGB2GRAY);
    cv::cvtColor(truth, truthGrey, cv::COLOR_RGB2GRAY);
    const cv::Ptr<cv::SIFT> sift = cv::SIFT::create(4000);
    std::vector<cv::KeyPoint> resultPoints, truthPoints;
    cv::Mat resultDescriptors, truthDescriptors;
    sift->detectAndCompute(resultGrey, cv::noArray(), resultPoints, resultDescriptors);
    sift->detectAndCompute(truthGrey, cv::noArray(), truthPoints, truthDescriptors);
    if (resultPoints.empty() || truthPoints.empty()) {
        return cv::Mat();
    }
    std::vector<cv::DMatch> matches;
    cv::BFMatcher(cv::NORM_L2, true).match(resultDescriptors, truthDescriptors, matches);
    std::vector<cv::Point2f> from, to;
    for (const cv::DMatch& match : matches) {
        from.push_back(resultPoints[match.queryIdx].pt);
        to.push_back(truthPoints[match.trainIdx].pt);
    }
    if (from.size() < 4) {
        return cv::Mat();
    }
    cv::Mat inliers;
    const cv::Mat h = cv::findHomography(from, to, cv::RANSAC, 1.0, inliers);
    return !h.empty() && cv::countNonZero(inliers) >= minInliers ? h : cv::Mat();
}

// `image` (in the truth's frame) as the result's frame of `size` sees it.
inline cv::Mat intoResultFrame(const cv::Mat& image, const cv::Mat& resultToTruth, cv::Size size,
                               int interpolation) {
    cv::Mat moved;
    cv::warpPerspective(image, moved, resultToTruth, size, interpolation | cv::WARP_INVERSE_MAP,
                        cv::BORDER_CONSTANT);
    return moved;
}

// Peak signal-to-noise ratio (dB) of `result` against `truth` (same frame and size) over the
// pixels of `region`.
inline double regionPsnr(const cv::Mat& result, const cv::Mat& truth, const cv::Mat& region) {
    if (cv::countNonZero(region) == 0) {
        return 0;
    }
    cv::Mat resultWide, truthWide;
    result.convertTo(resultWide, CV_32F);
    truth.convertTo(truthWide, CV_32F);
    const cv::Mat difference = resultWide - truthWide;
    const cv::Scalar meanSquare = cv::mean(difference.mul(difference), region);
    const double mse = (meanSquare[0] + meanSquare[1] + meanSquare[2]) / 3;
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

}  // namespace nembrix
