// For a composed photo of a walkway set: does every walker of both frames appear whole?
#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

// Finds where the cropped result sits in picture 1's frame, pastes it there, and marks the pixels
// that look more like the ideal composite than the empty background. Each walker blob that can be
// judged is scored by its share of such pixels and counts as whole from 80%. Takes the set
// directory and the composed photo; returns 0 when all scored walkers are whole, also when none
// was scored, else 1.
int main(int argc, char** argv) {
    const std::string dir = argv[1];
    cv::Mat result = cv::imread(argv[2], cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    cv::Mat truth = cv::imread(dir + "/truth.png"), median = cv::imread(dir + "/median.png");
    cv::Mat a = cv::imread(dir + "/mask_a.png", 0), b = cv::imread(dir + "/mask_b.png", 0);
    // Offset of the cropped result in picture 1's frame: coarse search at a quarter, then refine.
    cv::Mat rs, ts;
    cv::resize(result, rs, {}, 0.25, 0.25, cv::INTER_AREA);
    cv::resize(truth, ts, {}, 0.25, 0.25, cv::INTER_AREA);
    cv::Point best;
    double bestErr = 1e18;
    for (int dy = 0; dy <= 20; ++dy)
        for (int dx = 0; dx <= 20; ++dx) {
            // The inset keeps the result's borders out of the score, and one fixed r for all
            // shifts lets the plain L1 sums be compared without normalising.
            cv::Rect r(10, 10, rs.cols - 40, rs.rows - 40), t = r + cv::Point(dx, dy);
            if ((t & cv::Rect(0, 0, ts.cols, ts.rows)) != t)
                continue;
            double e = cv::norm(rs(r), ts(t), cv::NORM_L1);
            if (e < bestErr)
                bestErr = e, best = {dx, dy};
        }
    // One quarter-size pixel is four full ones: a coarse best of (5, 3) becomes (20, 12), refined
    // below by up to 4 pixels each way.
    cv::Point coarse = best * 4;
    bestErr = 1e18;
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
            cv::Point o = coarse + cv::Point(dx, dy);
            if (o.x < 0 || o.y < 0)
                continue;
            cv::Rect r(40, 40, result.cols - 160, result.rows - 160), t = r + o;
            if ((t & cv::Rect(0, 0, truth.cols, truth.rows)) != t)
                continue;
            double e = cv::norm(result(r), truth(t), cv::NORM_L1);
            if (e < bestErr)
                bestErr = e, best = o;
        }
    const cv::Rect area = cv::Rect(best, result.size()) & cv::Rect(0, 0, truth.cols, truth.rows);
    cv::Mat res = cv::Mat::zeros(truth.size(), CV_8UC3);
    // The offset is never negative, so clipping cuts only the right and bottom, and the copy
    // starts at the result's top-left corner.
    result(cv::Rect(cv::Point(), area.size())).copyTo(res(area));
    cv::Mat inside = cv::Mat::zeros(truth.size(), CV_8U);
    inside(area).setTo(255);
    cv::Mat dt, dm, dr;
    cv::absdiff(truth, median, dt);
    cv::Mat toTruth, toMedian;
    cv::absdiff(res, truth, toTruth);
    cv::absdiff(res, median, toMedian);
    cv::Mat g1, g2, gi;
    cv::transform(dt, gi, cv::Matx13f(1 / 3.f, 1 / 3.f, 1 / 3.f));
    cv::transform(toTruth, g1, cv::Matx13f(1, 1, 1));
    cv::transform(toMedian, g2, cv::Matx13f(1, 1, 1));
    // Where truth and background are nearly alike, or the crop doesn't reach, a pixel can't tell
    // whether the walker is there. One equally far from both counts as not shown.
    cv::Mat informative = (gi > 30) & inside, shown = g1 < g2;
    int walkersTotal = 0, walkersWhole = 0, skipped = 0;
    double worst = 1;
    for (int which = 0; which < 2; ++which) {
        const cv::Mat& m = which ? b : a;
        const cv::Mat& other = which ? a : b;
        cv::Mat labels, stats, centroids;
        const int n = cv::connectedComponentsWithStats(m, labels, stats, centroids);
        for (int i = 1; i < n; ++i) {
            cv::Mat blob = labels == i;
            const int areaPx = cv::countNonZero(blob);
            // One photo can't show both walkers whole in the same place: a 1000-pixel blob is
            // skipped from 101 shared pixels.
            if (cv::countNonZero(blob & other) > areaPx / 10) {
                ++skipped;
                continue;
            }  // both frames there
            cv::Mat inner;
            // Drops the outline, where edge colours mix walker and background.
            cv::erode(blob, inner, cv::getStructuringElement(cv::MORPH_ELLIPSE, {5, 5}));
            cv::Mat counted = inner & informative;
            const int total = cv::countNonZero(counted);
            if (total < 150) {
                ++skipped;
                continue;
            }
            // For example, 1200 shown of 1600 counted gives 0.75: not whole, printed as 75%.
            const double fraction = double(cv::countNonZero(counted & shown)) / total;
            ++walkersTotal;
            if (fraction >= 0.8)
                ++walkersWhole;
            worst = std::min(worst, fraction);
            if (fraction < 0.8)
                std::printf("  %s walker at (%.0f, %.0f): %.0f%% shown\n",
                            which ? "picture 2" : "picture 1", centroids.at<double>(i, 0),
                            centroids.at<double>(i, 1), 100 * fraction);
        }
    }
    std::printf("%s: offset (%d, %d), walkers whole %d of %d (skipped %d), worst %.0f%% -> %s\n",
                dir.c_str(), best.x, best.y, walkersWhole, walkersTotal, skipped, 100 * worst,
                walkersWhole == walkersTotal ? "PASS" : "FAIL");
    return walkersWhole == walkersTotal ? 0 : 1;
}
