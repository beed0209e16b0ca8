// Writes a sample set's pictures at another size, for the application's figures: a 2000x1500
// set from samples/street. Usage: scale_set IN_DIR OUT_DIR WIDTH HEIGHT
#include <cstdio>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: scale_set IN_DIR OUT_DIR WIDTH HEIGHT\n");
        return 2;
    }
    const cv::Size size(std::stoi(argv[3]), std::stoi(argv[4]));
    for (const char* name : {"1.jpg", "2.jpg", "back.jpg"}) {
        const cv::Mat in = cv::imread(std::string(argv[1]) + "/" + name);
        if (in.empty()) {
            std::fprintf(stderr, "scale_set: can't read %s/%s\n", argv[1], name);
            return 1;
        }
        cv::Mat out;
        cv::resize(in, out, size, 0, 0, cv::INTER_CUBIC);
        if (!cv::imwrite(std::string(argv[2]) + "/" + name, out, {cv::IMWRITE_JPEG_QUALITY, 92}))
            return 1;
    }
    return 0;
}
