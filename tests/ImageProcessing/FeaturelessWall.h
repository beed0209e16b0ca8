#pragma once

#include <opencv2/imgproc.hpp>
#include <string>

#include "imageio/JpegCodec.h"
#include "imageio/PngCodec.h"

namespace nembrix {

// A hand-held set in front of a nearly featureless wall, made from the samples: a small patch of
// the street sample's lawn enlarged 8 times (smooth and blurred, as a phone's photo of a plain
// surface looks up close), the plant sample's cut-out subject standing in each subject picture,
// each view taken through a known homography and with sensor noise. Colour pictures are red,
// green, blue, unused.

// The homography of a camera turned by `degrees` about the frame's centre, scaled and shifted:
// maps the view's (column, row) into picture 1's frame.
inline cv::Mat cameraMove(double degrees, double scale, double dx, double dy, cv::Size frame) {
    const double a = degrees * CV_PI / 180, cx = frame.width / 2.0, cy = frame.height / 2.0;
    const cv::Mat toCentre = (cv::Mat_<double>(3, 3) << 1, 0, -cx, 0, 1, -cy, 0, 0, 1);
    const cv::Mat back = (cv::Mat_<double>(3, 3) << 1, 0, cx + dx, 0, 1, cy + dy, 0, 0, 1);
    const cv::Mat turn = (cv::Mat_<double>(3, 3) << scale * std::cos(a), -scale * std::sin(a), 0,
                          scale * std::sin(a), scale * std::cos(a), 0, 0, 0, 1);
    return back * turn * toCentre;
}

inline cv::Mat samplePicture(const std::string& name) {
    const auto picture = readPictureFile(std::string(NEMBRIX_SAMPLES_DIR) + "/" + name);
    return picture ? picture->CVMat() : cv::Mat();
}

// The wall seen from picture 1's place, larger than the frame so that moved views stay inside.
// `patch` picks the stretch of lawn (another patch: an unrelated wall).
inline cv::Mat featurelessWall(cv::Point patch) {
    const cv::Mat street = samplePicture("street/back.jpg");
    if (street.empty()) {
        return cv::Mat();
    }
    cv::Mat wall;
    cv::resize(street(cv::Rect(patch, cv::Size(280, 210))), wall, cv::Size(), 8, 8,
               cv::INTER_CUBIC);
    cv::GaussianBlur(wall, wall, cv::Size(), 4);
    return wall;
}

// The view of `wall` (centred on the frame) through `move`, as a perfect camera sees it.
inline cv::Mat cleanWallView(const cv::Mat& wall, const cv::Mat& move, cv::Size frame) {
    const cv::Mat centre = (cv::Mat_<double>(3, 3) << 1, 0, (wall.cols - frame.width) / 2, 0, 1,
                            (wall.rows - frame.height) / 2, 0, 0, 1);
    cv::Mat view;
    cv::warpPerspective(wall, view, centre * move, frame, cv::INTER_CUBIC | cv::WARP_INVERSE_MAP,
                        cv::BORDER_REFLECT);
    return view;
}

// The view of `wall` (centred on the frame) through `move`, with noise of 3 grey levels.
inline cv::Mat wallView(const cv::Mat& wall, const cv::Mat& move, cv::Size frame, uint64_t seed) {
    cv::Mat view = cleanWallView(wall, move, frame);
    cv::Mat noise(frame, CV_16SC(view.channels()));
    cv::RNG(seed).fill(noise, cv::RNG::NORMAL, 0, 3);
    cv::Mat wide;
    view.convertTo(wide, noise.type());
    cv::Mat(wide + noise).convertTo(view, view.type());
    return view;
}

// Pastes the plant sample's subject (its truth matte) with its top left corner at `at` into a
// four-channel picture.
inline bool pasteSubject(cv::Mat& picture, cv::Point at) {
    const cv::Mat composite = samplePicture("plant-aloe/truth/composite.png");
    const cv::Mat matte = samplePicture("plant-aloe/truth/mask_a.png");
    if (composite.empty() || matte.empty()) {
        return false;
    }
    cv::Mat grey = matte;
    if (matte.channels() > 1) {
        cv::extractChannel(matte, grey, 0);
    }
    const cv::Mat inside = grey > 128;
    const cv::Rect box = cv::boundingRect(inside);
    composite(box).copyTo(picture(cv::Rect(at, box.size())), inside(box));
    return true;
}

}  // namespace nembrix
