// Says whether a stored picture, turned by its orientation tag as a viewer that honours EXIF
// turns it, shows a scene upright: compared at a small size with the scene's own picture, it must
// be far closer to it than to the scene turned a quarter either way (which it would be if the
// pixels or the tag were a quarter off). Prints the three differences.
//
//   upright_check PICTURE.jpg SCENE.jpg   (exit 0: upright, 1: not, 2: unreadable)
#include <cstdio>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "imageio/JpegCodec.h"

using namespace nembrix;

namespace {
// Grey, at a fixed size, so pictures of different sizes and crops compare.
cv::Mat small(const cv::Mat& rgba) {
    cv::Mat grey, out;
    cv::cvtColor(rgba, grey, rgba.channels() == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
    cv::resize(grey, out, {64, 48}, 0, 0, cv::INTER_AREA);
    out.convertTo(out, CV_32F);
    return out;
}
double difference(const cv::Mat& a, const cv::Mat& b) {
    return cv::norm(a, b, cv::NORM_L1) / double(a.total());
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: upright_check PICTURE.jpg SCENE.jpg\n");
        return 2;
    }
    const auto picture = readJpegFile(argv[1]);
    const auto scene = readJpegFile(argv[2]);
    if (!picture || !scene) {
        std::fprintf(stderr, "upright_check: can't read the pictures\n");
        return 2;
    }
    const cv::Mat shown = picture->upright().pixels();
    const cv::Mat upright = scene->upright().pixels();
    cv::Mat left, right;
    cv::rotate(upright, left, cv::ROTATE_90_COUNTERCLOCKWISE);
    cv::rotate(upright, right, cv::ROTATE_90_CLOCKWISE);
    const cv::Mat s = small(shown);
    const double asScene = difference(s, small(upright));
    const double turnedLeft = difference(s, small(left));
    const double turnedRight = difference(s, small(right));
    std::printf("shown %dx%d; mean difference to the scene %.1f, turned left %.1f, right %.1f\n",
                shown.cols, shown.rows, asScene, turnedLeft, turnedRight);
    const bool landscapeLikeScene = (shown.cols > shown.rows) == (upright.cols > upright.rows);
    return landscapeLikeScene && asScene * 2 < std::min(turnedLeft, turnedRight) ? 0 : 1;
}
