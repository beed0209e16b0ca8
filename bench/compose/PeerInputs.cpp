// Inputs for comparing `nembrix compose` with a blend-only tool on the same pictures.
//
//   bench_peer_inputs scale SAMPLE_DIR OUT_DIR WIDTH HEIGHT
//       1.jpg, 2.jpg and back.jpg of the sample, scaled to WIDTHxHEIGHT (quality 95).
//   bench_peer_inputs tiffs OUT_DIR MASK.png
//       The aligned pair (OUT_DIR/1.jpg and 2.jpg) as 1.tif and 2.tif, and the blend mask
//       mask-0.tif (white where picture 2 shows), thresholded from the composed mask (255 shows
//       picture 2) stretched to the pair's size.
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: bench_peer_inputs scale SAMPLE_DIR OUT_DIR WIDTH HEIGHT\n"
                 "       bench_peer_inputs tiffs OUT_DIR MASK.png\n");
    return 2;
}

cv::Mat readOrExit(const std::string& path, int flags) {
    cv::Mat picture = cv::imread(path, flags);
    if (picture.empty()) {
        std::fprintf(stderr, "can't read %s\n", path.c_str());
        std::exit(1);
    }
    return picture;
}

void writeOrExit(const std::string& path, const cv::Mat& picture,
                 const std::vector<int>& parameters = {}) {
    if (!cv::imwrite(path, picture, parameters)) {
        std::fprintf(stderr, "can't write %s\n", path.c_str());
        std::exit(1);
    }
}

int scale(const std::string& sample, const std::string& out, int width, int height) {
    for (const char* name : {"1.jpg", "2.jpg", "back.jpg"}) {
        cv::Mat scaled;
        cv::resize(readOrExit(sample + "/" + name, cv::IMREAD_COLOR), scaled,
                   cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
        writeOrExit(out + "/" + name, scaled, {cv::IMWRITE_JPEG_QUALITY, 95});
    }
    return 0;
}

int tiffs(const std::string& out, const std::string& maskPath) {
    const cv::Mat first = readOrExit(out + "/1.jpg", cv::IMREAD_COLOR);
    cv::Mat mask;
    cv::resize(readOrExit(maskPath, cv::IMREAD_GRAYSCALE), mask, first.size(), 0, 0,
               cv::INTER_LINEAR);
    cv::Mat second;
    cv::threshold(mask, second, 127, 255, cv::THRESH_BINARY);
    const cv::Mat masks[2] = {255 - second, second};
    // Each picture is opaque over its own mask widened by a band: the blender blends where the
    // pictures overlap and would drop a picture that lies wholly under the other as redundant.
    const cv::Mat band = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(17, 17));
    for (int i = 0; i < 2; ++i) {
        cv::Mat opaque;
        cv::dilate(masks[i], opaque, band);
        std::vector<cv::Mat> channels;
        cv::split(readOrExit(out + "/" + std::to_string(i + 1) + ".jpg", cv::IMREAD_COLOR),
                  channels);
        channels.push_back(opaque);
        cv::Mat withAlpha;
        cv::merge(channels, withAlpha);
        writeOrExit(out + "/" + std::to_string(i + 1) + ".tif", withAlpha);
    }
    // One blend step, one mask: white where the picture added in that step (picture 2) shows.
    writeOrExit(out + "/mask-0.tif", second);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "scale" && argc == 6) {
        return scale(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    }
    if (mode == "tiffs" && argc == 4) {
        return tiffs(argv[2], argv[3]);
    }
    return usage();
}
