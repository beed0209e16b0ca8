/*
 * Thins a list of keypoint matches in place by displacement and size, judging the whole list again
 * at a wider radius whenever too few survive.
 */
#include "ImageProcessing/MatchFilter.h"

#include <cmath>

#include "common/Log.h"

namespace nembrix {

namespace {

// Relative to the larger size, so the order of the arguments doesn't matter: 10 and 6 give 0.4,
// which the strict limit in filterMatches rejects. Two zero sizes give 0 without dividing.
float sizeDifferenceRatio(float q, float t) {
    if (q > t) {
        return (q - t) / q;
    }
    if (t > q) {
        return (t - q) / t;
    }
    return 0.0f;
}

}  // namespace

void filterMatches(const std::vector<cv::KeyPoint>& queryPoints,
                   const std::vector<cv::KeyPoint>& trainPoints, std::vector<cv::DMatch>& matches) {
    float radius = 100.0f;
    std::vector<cv::DMatch> kept;
    for (;;) {
        kept.clear();
        bool allWithinRadius = true;
        for (const auto& match : matches) {
            const cv::KeyPoint& query = queryPoints.at(match.queryIdx);
            const cv::KeyPoint& train = trainPoints.at(match.trainIdx);
            const float dx = query.pt.x - train.pt.x;
            const float dy = query.pt.y - train.pt.y;
            const float distance = std::sqrt(dx * dx + dy * dy);
            if (distance > radius) {
                allWithinRadius = false;
            }
            if (distance < radius && sizeDifferenceRatio(query.size, train.size) < 0.4f) {
                kept.push_back(match);
            }
        }
        // The second condition ends the loop for lists that can't yield eight, such as an empty
        // one or one whose matches fail on size.
        if (kept.size() > 7 || allWithinRadius) {
            break;
        }
        radius += 2.0f;
    }
    for (const auto& match : kept) {
        // Unchecked indexing is enough here: each kept match passed at() above.
        const cv::KeyPoint& query = queryPoints[match.queryIdx];
        const cv::KeyPoint& train = trainPoints[match.trainIdx];
        ESLogDebug("valid src point: %d %d, %d, valid dst point: %d %d, %d\n", int(query.pt.x),
                   int(query.pt.y), int(query.size), int(train.pt.x), int(train.pt.y),
                   int(train.size));
    }
    matches = std::move(kept);
}

}  // namespace nembrix
