#include "ImageProcessing/TwoShotPartition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <set>

#include "common/Log.h"

namespace nembrix {
namespace {

// A filled rectangle of the given area (width x height) at (x, y).
void addRegion(cv::Mat& mask, int x, int y, int width, int height) {
    mask(cv::Rect(x, y, width, height)).setTo(255);
}

TEST(TwoShotPartition, SeamOfAnEmptyMaskIsAllWhite) {
    for (bool swapped : {false, true}) {
        cv::Mat mask = cv::Mat::zeros(30, 40, CV_8UC1);
        seamMask(mask, swapped);
        EXPECT_EQ(cv::countNonZero(mask == 255), 30 * 40) << swapped;
    }
}

TEST(TwoShotPartition, SeamSplitsLeftFromRightAsShown) {
    // Changes on the right half of the stored picture: the split runs down the rows, dark on the
    // left, white on the right, with a ramp between.
    cv::Mat mask = cv::Mat::zeros(60, 80, CV_8UC1);
    addRegion(mask, 50, 10, 20, 40);
    seamMask(mask, false);
    EXPECT_EQ(mask.at<uchar>(30, 0), 0);
    EXPECT_EQ(mask.at<uchar>(30, 79), 255);
    for (int r = 0; r < mask.rows; ++r) {
        for (int c = 1; c < mask.cols; ++c) {
            ASSERT_GE(mask.at<uchar>(r, c), mask.at<uchar>(r, c - 1));  // a ramp, never back
        }
    }
    // Turned pictures split across the columns instead.
    cv::Mat turned = cv::Mat::zeros(80, 60, CV_8UC1);
    addRegion(turned, 10, 50, 40, 20);
    seamMask(turned, true);
    EXPECT_EQ(turned.at<uchar>(0, 30), 0);
    EXPECT_EQ(turned.at<uchar>(79, 30), 255);
}

TEST(TwoShotPartition, SeamFollowsItsTargetsThroughTheSmoothingFilter) {
    // A change at columns 100-103 in the upper half and 190-193 in the lower half: the centre
    // column is 146, the targets are a third of the way to each row's centroid (131 above, 161
    // below), and the split column of each row is the filter's output
    // y = 0.9390819262631911 * y_prev + 0.030459027372978325 * (x_prev + x), starting at 146.
    // With a ramp half-width of 15 / 8 = 1, each row's first white column is the split + 1.
    cv::Mat mask = cv::Mat::zeros(60, 200, CV_8UC1);
    addRegion(mask, 100, 0, 4, 30);
    addRegion(mask, 190, 30, 4, 30);
    seamMask(mask, false);
    double y = 146, previousTarget = 146;
    for (int r = 0; r < mask.rows; ++r) {
        const double target = r < 30 ? 131 : 161;
        y = 0.9390819262631911 * y + 0.030459027372978325 * (previousTarget + target);
        previousTarget = target;
        const uchar* row = mask.ptr<uchar>(r);
        const int firstWhite = static_cast<int>(std::find(row, row + mask.cols, 255) - row);
        EXPECT_EQ(firstWhite, static_cast<int>(y) + 1) << "row " << r;
    }
    // The filter settles slowly: 30 rows after the step the split is still short of 161.
    EXPECT_LT(y, 160);
    EXPECT_GT(y, 150);
}

TEST(TwoShotPartition, SecondRegionMustExceedAQuarterOfTheLargest) {
    struct Case {
        int secondArea;
        const char* expected;
    };
    for (const Case c : {Case{250, "single blob detected"}, Case{251, "two blobs detected"}}) {
        cv::Mat region = cv::Mat::zeros(100, 120, CV_8UC1);
        addRegion(region, 5, 5, 40, 25);  // 1000 pixels
        // The second region: rows of 10 pixels plus a shorter last row.
        const int rows = c.secondArea / 10, rest = c.secondArea % 10;
        addRegion(region, 80, 50, 10, rows);
        if (rest)
            addRegion(region, 80, 50 + rows, rest, 1);
        ScopedLogCapture log;
        partitionByBlobs(region, false);
        EXPECT_TRUE(log.contains(c.expected)) << c.secondArea;
    }
}

TEST(TwoShotPartition, EqualAreasAreNotASecondRegion) {
    cv::Mat mask = cv::Mat::zeros(100, 120, CV_8UC1);
    addRegion(mask, 5, 5, 20, 20);
    addRegion(mask, 80, 60, 20, 20);
    ScopedLogCapture log;
    partitionByBlobs(mask, false);
    EXPECT_TRUE(log.contains("single blob detected"));

    // With a third, smaller region it becomes the second one.
    cv::Mat three = cv::Mat::zeros(100, 120, CV_8UC1);
    addRegion(three, 5, 5, 20, 20);
    addRegion(three, 80, 60, 20, 20);
    addRegion(three, 90, 5, 15, 15);
    log.clear();
    partitionByBlobs(three, false);
    EXPECT_TRUE(log.contains("two blobs detected"));
}

TEST(TwoShotPartition, PartitionSurroundsTheSecondRegionsGroup) {
    cv::Mat mask = cv::Mat::zeros(100, 160, CV_8UC1);
    addRegion(mask, 10, 30, 30, 40);   // largest, label 1
    addRegion(mask, 120, 35, 20, 30);  // second
    addRegion(mask, 115, 80, 8, 8);    // near the second: drawn with it
    addRegion(mask, 45, 85, 6, 6);     // near the largest: not drawn
    partitionByBlobs(mask, false);
    EXPECT_EQ(mask.at<uchar>(50, 25), 0);
    EXPECT_EQ(mask.at<uchar>(50, 130), 255);
    EXPECT_EQ(mask.at<uchar>(84, 119), 255);
    EXPECT_EQ(mask.at<uchar>(88, 48), 0);
    std::set<int> values(mask.begin<uchar>(), mask.end<uchar>());
    EXPECT_EQ(values, (std::set<int>{0, 255}));
}

TEST(TwoShotPartition, LabelsFollowTheScanOrder) {
    cv::Mat mask = cv::Mat::zeros(50, 50, CV_8UC1);
    addRegion(mask, 30, 5, 5, 5);
    addRegion(mask, 2, 20, 5, 5);
    addRegion(mask, 40, 2, 3, 3);
    cv::Mat labels;
    const auto blobs = labelBlobs(mask, labels);
    ASSERT_EQ(blobs.size(), 3u);
    EXPECT_EQ(blobs[0].centroid, cv::Point2d(41, 3));
    EXPECT_EQ(blobs[1].centroid, cv::Point2d(32, 7));
    EXPECT_EQ(blobs[2].area, 25);
    EXPECT_EQ(outerPolygon(labels, blobs[2]).size(), 4u);
}

TEST(TwoShotPartition, RegionsStartingInOneRowPairAreNumberedInScanOrder) {
    // Regions listed in the order a scan by rows, each from the left, first meets them; they
    // start on rows 2 and 3 (one pair of rows), lower ones mostly more to the left.
    struct Case {
        const char* name;
        std::vector<cv::Rect> regions;
    };
    const Case cases[] = {
        {"lower one to the left", {{20, 2, 6, 6}, {2, 3, 6, 6}}},
        {"three, two lower ones", {{30, 2, 4, 9}, {1, 3, 6, 6}, {12, 3, 6, 6}}},
        {"same row", {{2, 2, 6, 6}, {20, 2, 6, 6}}},
    };
    for (const auto& c : cases) {
        cv::Mat mask = cv::Mat::zeros(40, 40, CV_8UC1);
        for (const auto& region : c.regions) {
            mask(region).setTo(255);
        }
        cv::Mat labels;
        const auto blobs = labelBlobs(mask, labels);
        ASSERT_EQ(blobs.size(), c.regions.size()) << c.name;
        for (size_t i = 0; i < blobs.size(); ++i) {
            EXPECT_EQ(blobs[i].label, int(i) + 1) << c.name;
            EXPECT_EQ(blobs[i].bounds, c.regions[i]) << c.name << " region " << i;
            EXPECT_EQ(labels.at<int>(c.regions[i].tl()), blobs[i].label) << c.name;
        }
    }
    // Of two regions of equal area the first in scan order is the largest; the other one joins
    // the second-largest region's group, which the partition makes white.
    cv::Mat mask = cv::Mat::zeros(60, 90, CV_8UC1);
    addRegion(mask, 40, 2, 10, 10);  // first in scan order: the largest
    addRegion(mask, 2, 3, 10, 10);   // same area, starts one row lower
    addRegion(mask, 5, 30, 8, 8);    // the second-largest, near the region above it
    partitionByBlobs(mask, false);
    EXPECT_EQ(mask.at<uchar>(7, 45), 0);
    EXPECT_EQ(mask.at<uchar>(8, 7), 255);
    EXPECT_EQ(mask.at<uchar>(34, 9), 255);
}

// Decides on a partition whose left half is white, with `white` matches whose picture 2 point
// lies in the white half and picture 1 point in the black one, and `black` the other way round.
bool decideWithVotes(int white, int black) {
    cv::Mat finalMask = cv::Mat::zeros(40, 80, CV_8UC1);
    finalMask(cv::Rect(0, 0, 40, 40)).setTo(255);
    const cv::Mat change(40, 80, CV_8UC1, cv::Scalar(255));
    std::vector<cv::KeyPoint> points1, points2;
    std::vector<cv::DMatch> matches;
    const auto add = [&](cv::Point2f p2, cv::Point2f p1) {
        points2.emplace_back(p2, 5);
        points1.emplace_back(p1, 5);
        matches.emplace_back(int(matches.size()), int(matches.size()), 0.0f);
    };
    for (int i = 0; i < white; ++i)
        add({10, float(i % 40)}, {60, float(i % 40)});
    for (int i = 0; i < black; ++i)
        add({60, float(i % 40)}, {10, float(i % 40)});
    add({10, 10}, {12, 10});  // both white: no vote
    cv::Mat image1(40, 80, CV_8UC4, cv::Scalar(10, 200, 10, 0));
    cv::Mat image2(40, 80, CV_8UC4, cv::Scalar(10, 200, 10, 0));
    const cv::Mat before = finalMask.clone();
    const bool inverted =
        decideSwap(finalMask, change, SwapEvidence{matches, points1, points2, image1, image2});
    EXPECT_EQ(cv::countNonZero(finalMask != before) == 0, !inverted);
    return inverted;
}

TEST(TwoShotPartition, FeatureVoteDecidesWhenClear) {
    ScopedLogCapture log;
    EXPECT_FALSE(decideWithVotes(10, 5));
    EXPECT_TRUE(log.contains("pixel ratio; 2.000000"));
    log.clear();
    EXPECT_TRUE(decideWithVotes(5, 10));
    EXPECT_TRUE(log.contains("pixel ratio; 0.000000"));
    EXPECT_TRUE(log.contains("inverting the mask!"));
    log.clear();
    EXPECT_FALSE(decideWithVotes(6, 0));
    EXPECT_FALSE(log.contains("pixel ratio"));
}

TEST(TwoShotPartition, UndecidedFeatureVoteFallsBackToHistograms) {
    ScopedLogCapture log;
    decideWithVotes(3, 2);
    EXPECT_TRUE(log.contains("whitePixels: 3"));
    EXPECT_TRUE(log.contains("blackPixels: 2"));
    EXPECT_TRUE(log.contains("histogram metric - correlation (higher value => better match"));
    EXPECT_FALSE(log.contains("pixel ratio"));
    log.clear();
    decideWithVotes(10, 10);  // ratio 1.0
    EXPECT_TRUE(log.contains("histogram metric - Bhattacharyya (lower value => better match"));
}

// A patterned scene (random muted greens and creams) with a red subject on the left in picture 1
// and a blue one on the right in picture 2; the changes are both subjects.
struct SurroundingsScene {
    cv::Mat image1, image2, changes;
    SurroundingsScene() {
        cv::Mat scene(120, 200, CV_8UC4);
        cv::RNG rng(7);
        for (int y = 0; y < scene.rows; y += 4) {
            for (int x = 0; x < scene.cols; x += 4) {
                const cv::Scalar colour =
                    rng.uniform(0, 2) ? cv::Scalar(120, 170, 110, 0) : cv::Scalar(230, 220, 170, 0);
                scene(cv::Rect(x, y, 4, 4)).setTo(colour);
            }
        }
        image1 = scene.clone();
        image2 = scene.clone();
        changes = cv::Mat::zeros(scene.size(), CV_8UC1);
        const cv::Rect left(30, 30, 40, 60), right(130, 30, 40, 60);
        image1(left).setTo(cv::Scalar(200, 30, 40, 0));
        image2(right).setTo(cv::Scalar(30, 40, 210, 0));
        changes(left).setTo(255);
        changes(right).setTo(255);
    }
};

TEST(TwoShotPartition, SurroundingsTellWhichPictureShowsTheScene) {
    const SurroundingsScene scene;
    const std::vector<cv::DMatch> matches;
    const std::vector<cv::KeyPoint> points;
    const SwapEvidence evidence{matches, points, points, scene.image1, scene.image2};
    struct Case {
        const char* name;
        cv::Rect white;  // the white area of the partition
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"picture 2's subject in the white area", {100, 0, 100, 120}, false},
        {"picture 1's subject in the white area", {0, 0, 100, 120}, true},
        {"both subjects in one area", {0, 0, 200, 60}, std::nullopt},
        {"no changes in the black area", {0, 0, 200, 120}, std::nullopt},
    };
    for (const Case& c : cases) {
        cv::Mat partition = cv::Mat::zeros(scene.changes.size(), CV_8UC1);
        partition(c.white).setTo(255);
        EXPECT_EQ(surroundingsVote(partition, scene.changes, evidence), c.expected) << c.name;
    }
    // Two identical pictures tell nothing apart.
    const SwapEvidence same{matches, points, points, scene.image1, scene.image1};
    cv::Mat partition = cv::Mat::zeros(scene.changes.size(), CV_8UC1);
    partition(cv::Rect(100, 0, 100, 120)).setTo(255);
    EXPECT_EQ(surroundingsVote(partition, scene.changes, same), std::nullopt);
}

TEST(TwoShotPartition, UndecidedFeatureVoteAsksTheSurroundingsFirst) {
    const SurroundingsScene scene;
    std::vector<cv::DMatch> matches;
    std::vector<cv::KeyPoint> points;
    cv::Mat partition = cv::Mat::zeros(scene.changes.size(), CV_8UC1);
    partition(cv::Rect(0, 0, 100, 120)).setTo(255);
    ScopedLogCapture log;
    EXPECT_TRUE(decideSwap(partition, scene.changes,
                           SwapEvidence{matches, points, points, scene.image1, scene.image2}));
    EXPECT_TRUE(log.contains("surroundings indicate: swap"));
    EXPECT_FALSE(log.contains("histogram metric"));
    EXPECT_EQ(partition.at<uchar>(60, 150), 255);  // inverted: picture 2 on the right
}

}  // namespace
}  // namespace nembrix
