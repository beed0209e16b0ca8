// Makes ten three-picture sets from the walkway video (two frames ~5 s apart + the temporal
// median as background), with hand-held shake, exposure change and sensor noise, and the truth:
// walker masks of both frames in picture 1's frame and the ideal composite.
#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <string>

// Builds a random homography, read from right to left: move the centre to the origin, rotate,
// scale and tilt there, then move back with a shift added. Without the centring, the rotation
// would swing the picture about its top-left corner. The shift reaches 2.5% of each side, 50
// pixels at a width of 2000.
cv::Mat shake(cv::RNG& rng, cv::Size size) {
    const double w = size.width, h = size.height;
    const double dx = rng.uniform(-0.025, 0.025) * w, dy = rng.uniform(-0.025, 0.025) * h;
    const double angle = rng.uniform(-1.0, 1.0) * CV_PI / 180, scale = 1 + rng.uniform(-0.01, 0.01);
    cv::Mat toCentre = (cv::Mat_<double>(3, 3) << 1, 0, -w / 2, 0, 1, -h / 2, 0, 0, 1);
    cv::Mat back = (cv::Mat_<double>(3, 3) << 1, 0, w / 2 + dx, 0, 1, h / 2 + dy, 0, 0, 1);
    cv::Mat rot = (cv::Mat_<double>(3, 3) << scale * std::cos(angle), -scale * std::sin(angle), 0,
                   scale * std::sin(angle), scale * std::cos(angle), 0, rng.uniform(-2e-5, 2e-5),
                   rng.uniform(-2e-5, 2e-5), 1);
    return back * rot * toCentre;
}

// With WARP_INVERSE_MAP, h takes output pixels back to the scene and is used as it is; reflection
// fills what falls outside. Gain and noise are applied in float, so after the warp the values are
// rounded and clamped to 8 bits only once.
cv::Mat capture(const cv::Mat& scene, const cv::Mat& h, double gain, cv::RNG& rng) {
    cv::Mat moved;
    cv::warpPerspective(scene, moved, h, scene.size(), cv::INTER_CUBIC | cv::WARP_INVERSE_MAP,
                        cv::BORDER_REFLECT);
    cv::Mat f;
    moved.convertTo(f, CV_32F, gain);
    cv::Mat noise(f.size(), CV_32FC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, 4);
    cv::Mat out;
    cv::Mat(f + noise).convertTo(out, CV_8U);
    return out;
}

cv::Mat walkers(const cv::Mat& frame, const cv::Mat& median) {
    cv::Mat d;
    cv::absdiff(frame, median, d);
    std::vector<cv::Mat> c;
    cv::split(d, c);
    // The largest channel difference decides: (5, 12, 40) passes with 40, although its mean is 19.
    cv::Mat m = cv::max(cv::max(c[0], c[1]), c[2]) > 35;
    // Closing goes first to join a walker's fragments; opening first could erase thin pieces
    // before they are joined.
    cv::morphologyEx(m, m, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_ELLIPSE, {7, 7}));
    cv::morphologyEx(m, m, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, {3, 3}));
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(m, labels, stats, centroids);
    cv::Mat out = cv::Mat::zeros(m.size(), CV_8U);
    for (int i = 1; i < n; ++i)
        if (stats.at<int>(i, cv::CC_STAT_AREA) >= 120)
            out.setTo(255, labels == i);
    return out;
}

int main(int argc, char** argv) {
    cv::VideoCapture video(argv[1]);
    const std::string root = argv[2];
    std::vector<cv::Mat> frames;
    cv::Mat frame;
    // The decoder may reuse the frame's buffer, so each stored picture needs its own copy.
    while (video.read(frame))
        frames.push_back(frame.clone());
    std::printf("%zu frames %dx%d\n", frames.size(), frames[0].cols, frames[0].rows);
    // Temporal median of every 4th frame.
    std::vector<cv::Mat> sample;
    for (size_t i = 0; i < frames.size(); i += 4)
        sample.push_back(frames[i]);
    cv::Mat median(frames[0].size(), CV_8UC3);
    std::vector<uchar> values(sample.size());
    for (int y = 0; y < median.rows; ++y)
        for (int x = 0; x < median.cols; ++x)
            for (int c = 0; c < 3; ++c) {
                for (size_t k = 0; k < sample.size(); ++k)
                    values[k] = sample[k].at<cv::Vec3b>(y, x)[c];
                // Only the middle element has to be in place, so a full sort isn't needed. An even
                // count gives the upper middle value: index 4 of 8.
                std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
                median.at<cv::Vec3b>(y, x)[c] = values[values.size() / 2];
            }
    cv::RNG rng(2026);
    const cv::Size big(frames[0].cols * 2, frames[0].rows * 2);
    cv::Mat medianBig;
    cv::resize(median, medianBig, big, 0, 0, cv::INTER_CUBIC);
    for (int set = 0; set < 10; ++set) {
        // The last set takes frames 650 and 695, so the video must hold at least 696.
        const int i = 20 + set * 70, j = i + 45;
        cv::Mat f1, f2;
        cv::resize(frames[i], f1, big, 0, 0, cv::INTER_CUBIC);
        cv::resize(frames[j], f2, big, 0, 0, cv::INTER_CUBIC);
        const std::string dir = root + "/" + std::to_string(set);
        // Creates one level only, so the root must exist beforehand; a set directory left from an
        // earlier run is reused.
        mkdir(dir.c_str(), 0755);
        const cv::Mat eye = cv::Mat::eye(3, 3, CV_64F);
        // The identity leaves picture 1 unmoved, so the truth and masks, made from the unshaken
        // frames, line up with it.
        cv::imwrite(dir + "/1.jpg", capture(f1, eye, 1.0, rng), {cv::IMWRITE_JPEG_QUALITY, 92});
        cv::imwrite(dir + "/2.jpg", capture(f2, shake(rng, big), rng.uniform(0.9, 1.1), rng),
                    {cv::IMWRITE_JPEG_QUALITY, 92});
        cv::imwrite(dir + "/back.jpg",
                    capture(medianBig, shake(rng, big), rng.uniform(0.9, 1.1), rng),
                    {cv::IMWRITE_JPEG_QUALITY, 92});
        cv::Mat a = walkers(f1, medianBig), b = walkers(f2, medianBig);
        cv::Mat truth = medianBig.clone();
        f1.copyTo(truth, a);
        // Copied second, so picture 2's walker covers picture 1's where the masks overlap.
        f2.copyTo(truth, b);
        cv::imwrite(dir + "/truth.png", truth);
        cv::imwrite(dir + "/median.png", medianBig);
        cv::imwrite(dir + "/mask_a.png", a);
        cv::imwrite(dir + "/mask_b.png", b);
        std::printf("set %d: frames %d and %d\n", set, i, j);
    }
}
