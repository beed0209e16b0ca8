#include "ImageProcessing/MatchFilter.h"

#include <gtest/gtest.h>

#include "common/Log.h"

namespace nembrix {
namespace {

// One match per pair: query keypoint at `from`, train keypoint at `to`.
struct Pairs {
    std::vector<cv::KeyPoint> query, train;
    std::vector<cv::DMatch> matches;
    void add(cv::Point2f from, cv::Point2f to, float querySize = 10, float trainSize = 10) {
        query.emplace_back(from, querySize);
        train.emplace_back(to, trainSize);
        const int index = static_cast<int>(matches.size());
        matches.emplace_back(index, index, 0.0f);
    }
};

std::vector<int> keptIndices(const std::vector<cv::DMatch>& matches) {
    std::vector<int> indices;
    for (const auto& match : matches) {
        indices.push_back(match.queryIdx);
    }
    return indices;
}

TEST(MatchFilter, KeepsNearMatchesOfSimilarSizeInOrder) {
    Pairs pairs;
    pairs.add({10, 10}, {12, 10});            // 0: kept
    pairs.add({50, 50}, {50, 50}, 10, 6.1f);  // 1: size ratio 0.39, kept
    pairs.add({60, 60}, {60, 60}, 10, 6.0f);  // 2: size ratio 0.4, dropped
    pairs.add({70, 70}, {70, 70}, 6.0f, 10);  // 3: ratio measured against the larger, dropped
    pairs.add({0, 0}, {0, 100});              // 4: distance 100 is not below the radius
    pairs.add({5, 5}, {5, 5});                // 5: kept
    ScopedLogCapture log;
    filterMatches(pairs.query, pairs.train, pairs.matches);
    // Few kept, but every match lies within the radius (100 <= 100): it does not grow.
    EXPECT_EQ(keptIndices(pairs.matches), (std::vector<int>{0, 1, 5}));
    EXPECT_TRUE(log.contains("valid src point: 10 10, 10, valid dst point: 12 10, 10"));
}

TEST(MatchFilter, RadiusGrowsUntilMoreThanSevenAreKept) {
    Pairs pairs;
    for (int i = 0; i < 5; ++i) {
        pairs.add({float(10 * i), 0}, {float(10 * i), 0});
    }
    // Three matches at 103 pixels need a radius of 104; one at 300 pixels is never needed.
    for (int i = 0; i < 3; ++i) {
        pairs.add({0, float(10 * i)}, {103, float(10 * i)});
    }
    pairs.add({0, 0}, {300, 0});
    filterMatches(pairs.query, pairs.train, pairs.matches);
    EXPECT_EQ(keptIndices(pairs.matches), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(MatchFilter, StopsWhenEveryMatchIsWithinTheRadius) {
    Pairs pairs;
    pairs.add({0, 0}, {0, 0});
    pairs.add({0, 0}, {0, 0}, 10, 1);  // never kept: sizes too different
    filterMatches(pairs.query, pairs.train, pairs.matches);
    EXPECT_EQ(keptIndices(pairs.matches), (std::vector<int>{0}));

    Pairs none;
    filterMatches(none.query, none.train, none.matches);
    EXPECT_TRUE(none.matches.empty());
}

}  // namespace
}  // namespace nembrix
