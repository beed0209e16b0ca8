#include "ImageProcessing/IntensityAlignment.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "ImageProcessing/Homography.h"

namespace nembrix {

namespace {

// The coarsest level keeps at least this many pixels on its shorter side: enough structure for
// the first steps, while a move of a tenth of the frame is only a few pixels there.
constexpr int kCoarsestSide = 40;
constexpr int kMaxLevels = 5;
constexpr int kMaxStepsPerPass = 40;
// A pass ends when the correlation gains less than this from a step...
constexpr double kCorrelationTolerance = 1e-6;
// ...or the warp moves no pixel of the frame by more than this share of a pixel.
constexpr double kMotionTolerance = 1e-3;
// Grey levels of standard deviation a picture needs: a flat one correlates with anything.
constexpr double kMinimumDeviation = 3.0;
// Sensor noise is fine detail the wall itself does not have; the finest level is smoothed first.
constexpr double kFinestSmoothing = 1.0;
// Pixels whose residual is this many robust standard deviations from the rest are taken for a
// subject that stands in one picture only.
constexpr double kOutlierDeviations = 3.0;
// ...and so is the area around them, up to this fraction of the shorter side away.
constexpr int kOutlierReachDivisor = 50;
// Overlaps smaller than this share of the level leave the steps unconstrained.
constexpr double kMinimumOverlap = 0.25;
// The level whose correlation judges the fit: each pyrDown leaves about a quarter of the noise's
// deviation, so two levels down the noise of a phone's sensor is a fraction of a grey level.
constexpr int kJudgingLevel = 2;

using Warp = cv::Matx23d;  // reference (column, row) -> picture (column, row)

// One level's pictures: the reference, the picture and the picture's gradients, all float.
struct Level {
    cv::Mat reference, picture, gradientX, gradientY;
};

struct Sample {
    float value, gx, gy;
};

// Bilinear sample of the picture and its gradients at (u, v), inside the picture.
Sample sampleAt(const Level& level, double u, double v) {
    const int x0 = std::min(static_cast<int>(u), level.picture.cols - 2);
    const int y0 = std::min(static_cast<int>(v), level.picture.rows - 2);
    const float fx = static_cast<float>(u - x0), fy = static_cast<float>(v - y0);
    const auto bilinear = [&](const cv::Mat& m) {
        const float* r0 = m.ptr<float>(y0) + x0;
        const float* r1 = m.ptr<float>(y0 + 1) + x0;
        const float top = r0[0] + fx * (r0[1] - r0[0]);
        const float bottom = r1[0] + fx * (r1[1] - r1[0]);
        return top + fy * (bottom - top);
    };
    return {bilinear(level.picture), bilinear(level.gradientX), bilinear(level.gradientY)};
}

bool insidePicture(const Level& level, double u, double v) {
    return u >= 0 && v >= 0 && u <= level.picture.cols - 1 && v <= level.picture.rows - 1;
}

// The sums one Gauss-Newton step needs, over the reference pixels the warped picture covers
// (and the `use` mask allows): zero-mean intensities i (picture) and t (reference), the
// Jacobian J of the warped picture with respect to the six warp parameters.
struct Sums {
    cv::Matx66d hessian;                               // sum of J J^T
    cv::Vec6d pictureProjection, referenceProjection;  // sum of J i, sum of J t
    double ii = 0, tt = 0, it = 0;
    long count = 0;
    double correlation() const { return ii > 0 && tt > 0 ? it / std::sqrt(ii * tt) : 0; }
};

// Calls visit(x, y, t, sample) for every reference pixel (x, y) the `use` mask allows (all when
// it is empty) whose warped place lies inside the picture: t is the reference's value there,
// sample the warped picture's.
template <typename Visit>
void forEachCoveredPixel(const Level& level, const Warp& w, const cv::Mat& use,
                         const Visit& visit) {
    for (int y = 0; y < level.reference.rows; ++y) {
        const float* t = level.reference.ptr<float>(y);
        const uchar* allowed = use.empty() ? nullptr : use.ptr<uchar>(y);
        for (int x = 0; x < level.reference.cols; ++x) {
            if (allowed && !allowed[x]) {
                continue;
            }
            const double u = w(0, 0) * x + w(0, 1) * y + w(0, 2);
            const double v = w(1, 0) * x + w(1, 1) * y + w(1, 2);
            if (!insidePicture(level, u, v)) {
                continue;
            }
            visit(x, y, t[x], sampleAt(level, u, v));
        }
    }
}

// Mean of the warped picture and of the reference over the covered, allowed pixels.
std::pair<double, double> means(const Level& level, const Warp& w, const cv::Mat& use,
                                long& count) {
    double sumI = 0, sumT = 0;
    count = 0;
    forEachCoveredPixel(level, w, use, [&](int, int, float t, const Sample& s) {
        sumI += s.value;
        sumT += t;
        ++count;
    });
    return count > 0 ? std::make_pair(sumI / count, sumT / count) : std::make_pair(0.0, 0.0);
}

Sums sumsOf(const Level& level, const Warp& w, const cv::Mat& use) {
    Sums sums;
    // Plain variables, not a structured binding: the lambda below captures them.
    const std::pair<double, double> centre = means(level, w, use, sums.count);
    const double meanI = centre.first, meanT = centre.second;
    if (sums.count == 0) {
        return sums;
    }
    cv::Matx66d hessian = cv::Matx66d::zeros();
    cv::Vec6d ji, jt;
    forEachCoveredPixel(level, w, use, [&](int x, int y, float t, const Sample& s) {
        const double i = s.value - meanI, tv = t - meanT;
        const cv::Vec6d j(s.gx * x, s.gx * y, s.gx, s.gy * x, s.gy * y, s.gy);
        for (int r = 0; r < 6; ++r) {
            for (int c = r; c < 6; ++c) {
                hessian(r, c) += j[r] * j[c];
            }
        }
        ji += j * i;
        jt += j * tv;
        sums.ii += i * i;
        sums.tt += tv * tv;
        sums.it += i * tv;
    });
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < r; ++c) {
            hessian(r, c) = hessian(c, r);
        }
    }
    sums.hessian = hessian;
    sums.pictureProjection = ji;
    sums.referenceProjection = jt;
    return sums;
}

// The largest move of a frame corner a change of the warp parameters makes.
double cornerMotion(const cv::Vec6d& step, cv::Size size) {
    double largest = 0;
    for (const cv::Point2d p :
         {cv::Point2d(0, 0), cv::Point2d(size.width, 0), cv::Point2d(0, size.height),
          cv::Point2d(size.width, size.height)}) {
        const double du = step[0] * p.x + step[1] * p.y + step[2];
        const double dv = step[3] * p.x + step[4] * p.y + step[5];
        largest = std::max(largest, std::hypot(du, dv));
    }
    return largest;
}

// The motions a level may fit, each a linear map from its parameters to the six affine ones
// (a11, a12, a13, a21, a22, a23): a coarse level holds too little structure to pin down the
// affine warp's shear and stretch, and a few free parameters there keep the fit from drifting.
enum class Motion { Translation, Similarity, Affine };

cv::Mat parametersOf(Motion motion) {
    switch (motion) {
        case Motion::Translation:
            return (cv::Mat_<double>(6, 2) << 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1);
        case Motion::Similarity:
            // Scale (a11 and a22), turn (a21 and minus a12), then the translation.
            return (cv::Mat_<double>(6, 4) << 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0,
                    0, 0, 0, 0, 0, 1);
        case Motion::Affine:
            break;
    }
    return cv::Mat::eye(6, 6, CV_64F);
}

// Gauss-Newton steps of the correlation coefficient on one level. False when a step cannot be
// made (too little overlap, a singular system, or a step that would lower the correlation).
bool refine(const Level& level, Warp& w, const cv::Mat& use, Motion motion) {
    const double levelPixels = double(level.reference.total());
    const cv::Mat p = parametersOf(motion);
    double previous = -2;
    for (int step = 0; step < kMaxStepsPerPass; ++step) {
        const Sums sums = sumsOf(level, w, use);
        if (sums.count < kMinimumOverlap * levelPixels || sums.ii <= 0 || sums.tt <= 0) {
            return false;
        }
        const double correlation = sums.correlation();
        if (std::abs(correlation - previous) < kCorrelationTolerance) {
            return true;
        }
        previous = correlation;
        const cv::Mat hessian = p.t() * cv::Mat(sums.hessian) * p;
        const cv::Mat pictureProjection = p.t() * cv::Mat(sums.pictureProjection);
        const cv::Mat referenceProjection = p.t() * cv::Mat(sums.referenceProjection);
        cv::Mat inverseI, inverseT;
        if (!cv::solve(hessian, pictureProjection, inverseI, cv::DECOMP_CHOLESKY) ||
            !cv::solve(hessian, referenceProjection, inverseT, cv::DECOMP_CHOLESKY)) {
            return false;
        }
        const double numerator = sums.ii - pictureProjection.dot(inverseI);
        const double denominator = sums.it - pictureProjection.dot(inverseT);
        if (!(denominator > 0)) {
            return false;  // the step would lower the correlation
        }
        const double lambda = numerator / denominator;
        const cv::Mat error = referenceProjection * lambda - pictureProjection;
        cv::Mat reduced;
        if (!cv::solve(hessian, error, reduced, cv::DECOMP_CHOLESKY)) {
            return false;
        }
        const cv::Mat delta = p * reduced;
        const cv::Vec6d d(delta.ptr<double>());
        w(0, 0) += d[0];
        w(0, 1) += d[1];
        w(0, 2) += d[2];
        w(1, 0) += d[3];
        w(1, 1) += d[4];
        w(1, 2) += d[5];
        if (cornerMotion(d, level.reference.size()) < kMotionTolerance) {
            return true;
        }
    }
    return true;
}

// The reference pixels whose residual after the fit is ordinary (255) rather than a subject's.
cv::Mat ordinaryPixels(const Level& level, const Warp& w) {
    long count = 0;
    const auto [meanI, meanT] = means(level, w, cv::Mat(), count);
    cv::Mat residual(level.reference.size(), CV_32F, cv::Scalar(-1));
    double ii = 0, it = 0;
    std::vector<float> values;
    values.reserve(level.reference.total());
    for (int y = 0; y < level.reference.rows; ++y) {
        const float* t = level.reference.ptr<float>(y);
        for (int x = 0; x < level.reference.cols; ++x) {
            const double u = w(0, 0) * x + w(0, 1) * y + w(0, 2);
            const double v = w(1, 0) * x + w(1, 1) * y + w(1, 2);
            if (!insidePicture(level, u, v)) {
                continue;
            }
            const double i = sampleAt(level, u, v).value - meanI;
            ii += i * i;
            it += i * (t[x] - meanT);
        }
    }
    // The reference's intensities scaled to the picture's (brightness and contrast may differ).
    const double gain = ii > 0 ? it / ii : 0;
    for (int y = 0; y < level.reference.rows; ++y) {
        const float* t = level.reference.ptr<float>(y);
        float* r = residual.ptr<float>(y);
        for (int x = 0; x < level.reference.cols; ++x) {
            const double u = w(0, 0) * x + w(0, 1) * y + w(0, 2);
            const double v = w(1, 0) * x + w(1, 1) * y + w(1, 2);
            if (!insidePicture(level, u, v)) {
                continue;
            }
            const double i = sampleAt(level, u, v).value - meanI;
            r[x] = static_cast<float>(std::abs((t[x] - meanT) - gain * i));
            values.push_back(r[x]);
        }
    }
    cv::Mat use = cv::Mat::zeros(level.reference.size(), CV_8U);
    if (values.empty()) {
        return use;
    }
    auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    // The median absolute residual of a normal distribution is 0.6745 standard deviations.
    const double limit = kOutlierDeviations * std::max(*middle / 0.6745, 0.5);
    use.setTo(255, (residual >= 0) & (residual <= limit));
    // A subject's pixels that happen to match the wall still carry its strong edges: the area
    // around the outliers goes with them.
    const int reach = std::max(1, std::min(use.cols, use.rows) / kOutlierReachDivisor);
    cv::erode(use, use,
              cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * reach + 1, 2 * reach + 1)));
    return use;
}

// The warp of one level at another: the linear part stays, the translation scales.
Warp atLevel(Warp w, int from, int to) {
    const double factor = std::ldexp(1.0, from - to);
    w(0, 2) *= factor;
    w(1, 2) *= factor;
    return w;
}

Level levelOf(const cv::Mat& reference, const cv::Mat& picture) {
    Level level{reference, picture, {}, {}};
    cv::Sobel(picture, level.gradientX, CV_32F, 1, 0, 3, 1.0 / 8);
    cv::Sobel(picture, level.gradientY, CV_32F, 0, 1, 3, 1.0 / 8);
    return level;
}

bool flat(const cv::Mat& picture) {
    cv::Scalar mean, deviation;
    cv::meanStdDev(picture, mean, deviation);
    return deviation[0] < kMinimumDeviation;
}

}  // namespace

std::optional<IntensityFit> fitIntensities(const cv::Mat& picture, const cv::Mat& reference,
                                           const cv::Mat& start) {
    if (picture.empty() || picture.size() != reference.size() || picture.type() != CV_8UC1 ||
        reference.type() != CV_8UC1 || std::min(picture.cols, picture.rows) < kCoarsestSide ||
        flat(picture) || flat(reference)) {
        return std::nullopt;
    }
    // Finest level first.
    std::vector<cv::Mat> references(1), pictures(1);
    reference.convertTo(references[0], CV_32F);
    picture.convertTo(pictures[0], CV_32F);
    cv::GaussianBlur(references[0], references[0], cv::Size(), kFinestSmoothing);
    cv::GaussianBlur(pictures[0], pictures[0], cv::Size(), kFinestSmoothing);
    while (static_cast<int>(references.size()) < kMaxLevels &&
           std::min(references.back().cols, references.back().rows) / 2 >= kCoarsestSide) {
        cv::Mat smallerReference, smallerPicture;
        cv::pyrDown(references.back(), smallerReference);
        cv::pyrDown(pictures.back(), smallerPicture);
        references.push_back(smallerReference);
        pictures.push_back(smallerPicture);
    }

    // The warp runs from the reference into the picture: the inverse of the homography asked for.
    Warp w(1, 0, 0, 0, 1, 0);
    if (!start.empty()) {
        const cv::Mat inverse = invertHomography(start);
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 3; ++c) {
                w(r, c) = inverse.at<double>(r, c) / inverse.at<double>(2, 2);
            }
        }
    }
    const Warp startAtFinest = w;
    w = atLevel(w, 0, static_cast<int>(references.size()) - 1);

    cv::Mat use;
    for (int index = static_cast<int>(references.size()) - 1; index >= 0; --index) {
        const Level level = levelOf(references[index], pictures[index]);
        // A subject of its own in each picture would pull the fit towards itself: its pixels
        // are left out from the start, and again once the level's fit has settled.
        const Motion motions[2] = {index >= 2 ? Motion::Translation : Motion::Similarity,
                                   index >= 2 ? Motion::Similarity : Motion::Affine};
        for (const Motion motion : motions) {
            use = ordinaryPixels(level, w);
            if (!refine(level, w, use, motion)) {
                return std::nullopt;
            }
        }
        if (index > 0) {
            // pyrDown keeps every second pixel: coordinates double from one level to the next.
            w(0, 2) *= 2;
            w(1, 2) *= 2;
        }
    }

    const Level finest = levelOf(references[0], pictures[0]);
    const Sums sums = sumsOf(finest, w, use);
    long covered = 0;
    means(finest, w, cv::Mat(), covered);
    const cv::Mat toPicture =
        (cv::Mat_<double>(3, 3) << w(0, 0), w(0, 1), w(0, 2), w(1, 0), w(1, 1), w(1, 2), 0, 0, 1);
    IntensityFit fit;
    fit.homography = invertHomography(toPicture);
    fit.correlation = sums.correlation();
    fit.overlap = double(covered) / double(finest.reference.total());
    if (fit.homography.empty()) {
        return std::nullopt;
    }
    // Each warp is judged over the pixels its own alignment finds ordinary: a subject of its own
    // in each picture is left out whichever warp is measured.
    // All three are measured over the same pixels: those the fit found ordinary at the finest
    // level (a smoothed pixel counts when every finest pixel under it does). A wrong warp judged
    // over its own ordinary pixels would leave out just the places where it fails.
    const int judging = std::min(kJudgingLevel, static_cast<int>(references.size()) - 1);
    const Level smoothed = levelOf(references[judging], pictures[judging]);
    cv::Mat judged;
    cv::resize(use, judged, references[judging].size(), 0, 0, cv::INTER_AREA);
    judged = judged == 255;
    const auto smoothedCorrelation = [&smoothed, &judged, judging](const Warp& atFinest) {
        return sumsOf(smoothed, atLevel(atFinest, 0, judging), judged).correlation();
    };
    fit.smoothedCorrelation = smoothedCorrelation(w);
    fit.smoothedIdentityCorrelation = smoothedCorrelation(Warp(1, 0, 0, 0, 1, 0));
    fit.smoothedStartCorrelation = smoothedCorrelation(startAtFinest);
    return fit;
}

}  // namespace nembrix
