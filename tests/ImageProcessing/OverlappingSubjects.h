#pragma once

#include <opencv2/imgproc.hpp>

#include "ImageProcessing/CameraTraits.h"
#include "ImageProcessing/FeaturelessWall.h"

namespace nembrix {

// A two-shot set whose two appearances stand close together, made from the samples: the plant
// sample's empty scene (a busy patterned cloth, a large plant) is the place, and the subject is
// a person's silhouette (known matte) filled with the plant sample's cut-out subject. In picture
// 1 the person stands on the left reaching to the right, in picture 2 on the right reaching to
// the left, taken from a slightly moved camera. Their boxes overlap by more than a third, their
// bodies do not touch. Colour pictures are red, green, blue, unused; everything else is in
// picture 1's frame.
struct OverlappingSet {
    cv::Mat picture1, picture2;
    cv::Mat truth;           // the scene with both people
    cv::Mat matteA, matteB;  // where each person stands (255 inside)
    cv::Rect boxA, boxB;     // the people's boxes
    cv::Mat homography2;     // picture 2 -> picture 1
};

// A person standing at the box's left side with one arm reaching out to the right edge at
// shoulder height: head, body, legs side by side, the arm. 255 inside; the box is the matte's
// size. `mirrored` stands at the right side reaching to the left.
inline cv::Mat reachingPersonMatte(cv::Size box, bool mirrored) {
    cv::Mat matte = cv::Mat::zeros(box, CV_8UC1);
    const int w = box.width, h = box.height;
    const cv::Scalar in(255);
    const int centre = w / 5;
    cv::circle(matte, {centre, h / 10}, h / 13, in, cv::FILLED, cv::LINE_AA);
    cv::ellipse(matte, {centre, h * 36 / 100}, {w * 17 / 100, h * 18 / 100}, 0, 0, 360, in,
                cv::FILLED, cv::LINE_AA);
    const int limb = std::max(3, h / 22);
    cv::line(matte, {centre - w / 14, h / 2}, {centre - w / 12, h * 97 / 100}, in, limb + 4,
             cv::LINE_AA);
    cv::line(matte, {centre + w / 14, h / 2}, {centre + w / 12, h * 97 / 100}, in, limb + 4,
             cv::LINE_AA);
    cv::line(matte, {centre, h * 24 / 100}, {w - limb, h * 26 / 100}, in, limb, cv::LINE_AA);
    if (mirrored) {
        cv::flip(matte, matte, 1);
    }
    return matte > 128;
}

// A plant sample picture as it is shown: its pixels are stored sideways as a phone writes them,
// and truth/ is in that stored frame, so both are turned by the photos' own tag.
inline cv::Mat shownPlantSample(const std::string& name) {
    const auto back = readPictureFile(std::string(NEMBRIX_SAMPLES_DIR) + "/plant-aloe/back.jpg");
    const cv::Mat stored = samplePicture("plant-aloe/" + name);
    if (!back || stored.empty()) {
        return cv::Mat();
    }
    return uprightMatrix(stored, back->imageOrientation());
}

// What the people wear: the middle of the plant sample's cut-out subject (dense leaves over the
// pot, all but a few pixels inside its matte), stretched over `box`.
inline cv::Mat clothesFromTheSample(cv::Size box) {
    const cv::Mat composite = shownPlantSample("truth/composite.png");
    if (composite.empty()) {
        return cv::Mat();
    }
    cv::Mat clothes;
    cv::resize(composite(cv::Rect(390, 640, 170, 400)), clothes, box, 0, 0, cv::INTER_AREA);
    return clothes;
}

// People of `size` whose boxes start at `a` and `b` (in picture 1's frame).
inline OverlappingSet makeOverlappingSet(cv::Point a, cv::Point b, cv::Size size) {
    OverlappingSet set;
    const cv::Mat scene = shownPlantSample("back.jpg");
    const cv::Mat clothes = clothesFromTheSample(size);
    if (scene.empty() || clothes.empty()) {
        return set;
    }
    const cv::Mat personA = reachingPersonMatte(size, false);
    const cv::Mat personB = reachingPersonMatte(size, true);
    set.boxA = cv::Rect(a, size);
    set.boxB = cv::Rect(b, size);
    set.matteA = cv::Mat::zeros(scene.size(), CV_8UC1);
    set.matteB = cv::Mat::zeros(scene.size(), CV_8UC1);
    personA.copyTo(set.matteA(set.boxA));
    personB.copyTo(set.matteB(set.boxB));

    cv::Mat withA = scene.clone(), withB = scene.clone();
    clothes.copyTo(withA(set.boxA), personA);
    clothes.copyTo(withB(set.boxB), personB);
    set.truth = withA.clone();
    clothes.copyTo(set.truth(set.boxB), personB);

    // Picture 2: the camera turned by 0.4 degrees and moved by (5, -3) pixels.
    set.homography2 = cameraMove(0.4, 1.0, 5, -3, scene.size());
    cv::Mat picture2;
    cv::warpPerspective(withB, picture2, set.homography2, scene.size(),
                        cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REFLECT);
    const auto noisy = [](const cv::Mat& picture, uint64_t seed) {
        cv::Mat noise(picture.size(), CV_16SC(picture.channels()));
        cv::RNG(seed).fill(noise, cv::RNG::NORMAL, 0, 2);
        cv::Mat wide, result;
        picture.convertTo(wide, noise.type());
        cv::Mat(wide + noise).convertTo(result, picture.type());
        return result;
    };
    set.picture1 = noisy(withA, 11);
    set.picture2 = noisy(picture2, 12);
    return set;
}

}  // namespace nembrix

namespace nembrix {

// A busy texture of small stars on a mid-grey cloth: thin rays in every direction, of many
// colours and sizes, so that the scene is all corners and edges.
inline cv::Mat starTexture(cv::Size size, uint64_t seed) {
    cv::RNG rng(seed);
    cv::Mat picture(size, CV_8UC4, cv::Scalar(120, 118, 112, 0));
    const int stars = size.area() / 900;
    for (int i = 0; i < stars; ++i) {
        const cv::Point centre(rng.uniform(0, size.width), rng.uniform(0, size.height));
        const cv::Scalar colour(rng.uniform(30, 240), rng.uniform(30, 240), rng.uniform(30, 240),
                                0);
        const int rays = rng.uniform(4, 9);
        const double radius = rng.uniform(6, 22);
        const double turn = rng.uniform(0.0, CV_PI);
        for (int ray = 0; ray < rays; ++ray) {
            const double angle = turn + ray * CV_PI / rays;
            const cv::Point reach(cvRound(radius * std::cos(angle)),
                                  cvRound(radius * std::sin(angle)));
            cv::line(picture, centre - reach, centre + reach, colour, rng.uniform(1, 3),
                     cv::LINE_AA);
        }
    }
    cv::GaussianBlur(picture, picture, cv::Size(3, 3), 0.7);
    return picture;
}

// A person waving: standing at the box's left side, one arm raised above the head, the other
// reaching out to the right edge a little below the shoulders. 255 inside; `mirrored` stands at
// the right side reaching to the left.
inline cv::Mat wavingPersonMatte(cv::Size box, bool mirrored) {
    cv::Mat matte = cv::Mat::zeros(box, CV_8UC1);
    const int w = box.width, h = box.height;
    const cv::Scalar in(255);
    const int centre = w / 4;
    const int limb = std::max(3, h / 20);
    cv::circle(matte, {centre, h * 17 / 100}, h / 14, in, cv::FILLED, cv::LINE_AA);
    cv::rectangle(matte, cv::Rect(centre - w / 8, h * 26 / 100, w / 4, h * 30 / 100), in,
                  cv::FILLED);
    cv::line(matte, {centre - w / 16, h * 55 / 100}, {centre - w / 10, h * 97 / 100}, in, limb + 4,
             cv::LINE_AA);
    cv::line(matte, {centre + w / 16, h * 55 / 100}, {centre + w / 10, h * 97 / 100}, in, limb + 4,
             cv::LINE_AA);
    cv::line(matte, {centre - w / 10, h * 28 / 100}, {centre - w / 7, limb}, in, limb, cv::LINE_AA);
    cv::line(matte, {centre + w / 10, h * 30 / 100}, {w - limb, h * 36 / 100}, in, limb,
             cv::LINE_AA);
    if (mirrored) {
        cv::flip(matte, matte, 1);
    }
    return matte > 128;
}

// What the waving people wear: the street sample's brick front with its windows, stretched over
// `box`.
inline cv::Mat clothesFromTheStreet(cv::Size box) {
    const cv::Mat street = samplePicture("street/back.jpg");
    if (street.empty()) {
        return cv::Mat();
    }
    cv::Mat clothes;
    cv::resize(street(cv::Rect(620, 0, 420, 200)), clothes, box, 0, 0, cv::INTER_AREA);
    return clothes;
}

// Two waving people on the star cloth, boxes of `size` starting at `a` and `b`; picture 2 taken
// through `homography2` (picture 2 -> picture 1); each picture through its own camera.
inline OverlappingSet makeWavingSet(cv::Point a, cv::Point b, cv::Size size,
                                    const cv::Mat& homography2, const CameraTraits& camera1,
                                    const CameraTraits& camera2, uint64_t textureSeed = 7) {
    OverlappingSet set;
    const cv::Mat scene = starTexture({1600, 1200}, textureSeed);
    const cv::Mat clothes = clothesFromTheStreet(size);
    if (clothes.empty()) {
        return set;
    }
    const cv::Mat personA = wavingPersonMatte(size, false);
    const cv::Mat personB = wavingPersonMatte(size, true);
    set.boxA = cv::Rect(a, size);
    set.boxB = cv::Rect(b, size);
    set.matteA = cv::Mat::zeros(scene.size(), CV_8UC1);
    set.matteB = cv::Mat::zeros(scene.size(), CV_8UC1);
    personA.copyTo(set.matteA(set.boxA));
    personB.copyTo(set.matteB(set.boxB));
    cv::Mat withA = scene.clone(), withB = scene.clone();
    clothes.copyTo(withA(set.boxA), personA);
    clothes.copyTo(withB(set.boxB), personB);
    set.truth = withA.clone();
    clothes.copyTo(set.truth(set.boxB), personB);
    set.homography2 = homography2;
    cv::Mat picture2;
    cv::warpPerspective(withB, picture2, homography2, scene.size(),
                        cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REFLECT);
    set.picture1 = throughCamera(withA, camera1);
    set.picture2 = throughCamera(picture2, camera2);
    return set;
}

}  // namespace nembrix
