#pragma once

#include <opencv2/imgproc.hpp>

namespace nembrix {

// A small scene with a known answer: a textured background, subject A standing in picture 1,
// subject B standing elsewhere in picture 2, and picture 2 (optionally also the background) taken
// from a slightly moved camera. Everything is in the red-green-blue-unused layout of the engine.
struct SyntheticScene {
    cv::Mat background;   // the empty scene as the background picture shows it
    cv::Mat picture1;     // background + subject A, reference frame
    cv::Mat picture2;     // background + subject B, seen through `homography2`
    cv::Mat truth;        // background + both subjects, reference frame
    cv::Mat subjectA;     // mask of subject A in the reference frame
    cv::Mat subjectB;     // mask of subject B in the reference frame
    cv::Mat homography2;  // picture 2 coordinates -> reference frame
};

inline cv::Mat sceneTexture(cv::Size size, uint64_t seed) {
    cv::RNG rng(seed);
    cv::Mat picture(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            picture.at<cv::Vec3b>(y, x) =
                cv::Vec3b(90 + 60 * y / size.height, 120 + 40 * x / size.width, 80);
        }
    }
    // Many small shapes of muted colours: corners and blobs for the feature detector.
    const int shapes = size.area() / 500;
    for (int i = 0; i < shapes; ++i) {
        const cv::Point centre(rng.uniform(0, size.width), rng.uniform(0, size.height));
        const int grey = rng.uniform(40, 220);
        const cv::Scalar colour(grey, grey + rng.uniform(-20, 20), grey + rng.uniform(-20, 20));
        if (i % 2) {
            cv::circle(picture, centre, rng.uniform(2, 7), colour, cv::FILLED, cv::LINE_AA);
        } else {
            const cv::Point corner = centre + cv::Point(rng.uniform(3, 12), rng.uniform(3, 12));
            cv::rectangle(picture, centre, corner, colour, cv::FILLED);
        }
    }
    cv::GaussianBlur(picture, picture, cv::Size(3, 3), 0.8);
    return picture;
}

// A saturated striped subject, nothing like the muted background.
inline void paintSubject(cv::Mat& picture, const cv::Mat& mask, cv::Scalar first,
                         cv::Scalar second) {
    cv::Mat subject(picture.size(), picture.type(), first);
    for (int y = 0; y < subject.rows; y += 12) {
        subject(cv::Rect(0, y, subject.cols, std::min(6, subject.rows - y))).setTo(second);
    }
    subject.copyTo(picture, mask);
}

inline cv::Mat withUnusedChannel(const cv::Mat& rgb) {
    cv::Mat rgbx;
    cv::cvtColor(rgb, rgbx, cv::COLOR_RGB2RGBA);
    return rgbx;
}

inline cv::Mat addNoise(const cv::Mat& picture, uint64_t seed) {
    cv::Mat noise(picture.size(), CV_16SC3);
    cv::RNG(seed).fill(noise, cv::RNG::UNIFORM, -3, 4);
    cv::Mat wide;
    picture.convertTo(wide, CV_16SC3);
    cv::Mat result;
    cv::Mat(wide + noise).convertTo(result, CV_8UC3);
    return result;
}

inline SyntheticScene makeSyntheticScene(cv::Size size = {480, 360}) {
    SyntheticScene scene;
    const cv::Mat empty = sceneTexture(size, 42);
    scene.subjectA = cv::Mat::zeros(size, CV_8UC1);
    scene.subjectB = cv::Mat::zeros(size, CV_8UC1);
    const int w = size.width, h = size.height;
    cv::ellipse(scene.subjectA, cv::Point(w * 27 / 100, h / 2), cv::Size(w / 10, h / 4), 0, 0, 360,
                cv::Scalar(255), cv::FILLED);
    cv::ellipse(scene.subjectB, cv::Point(w * 72 / 100, h * 52 / 100), cv::Size(w / 11, h / 5), 0,
                0, 360, cv::Scalar(255), cv::FILLED);

    cv::Mat withA = empty.clone(), withB = empty.clone(), both = empty.clone();
    paintSubject(withA, scene.subjectA, {230, 30, 40}, {250, 220, 30});
    paintSubject(withB, scene.subjectB, {30, 40, 230}, {240, 40, 220});
    paintSubject(both, scene.subjectA, {230, 30, 40}, {250, 220, 30});
    paintSubject(both, scene.subjectB, {30, 40, 230}, {240, 40, 220});

    // Picture 2: camera turned by half a degree and moved by (6, 4) pixels.
    const double angle = 0.5 * CV_PI / 180;
    scene.homography2 = (cv::Mat_<double>(3, 3) << std::cos(angle), -std::sin(angle), 6,
                         std::sin(angle), std::cos(angle), 4, 0, 0, 1);
    cv::Mat picture2;
    cv::warpPerspective(withB, picture2, scene.homography2, size,
                        cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REFLECT);

    scene.background = withUnusedChannel(addNoise(empty, 1));
    scene.picture1 = withUnusedChannel(addNoise(withA, 2));
    scene.picture2 = withUnusedChannel(addNoise(picture2, 3));
    scene.truth = withUnusedChannel(both);
    return scene;
}

}  // namespace nembrix
