/*
 * Checks the byte format of homography files: 3x3 matrices of doubles, 72 bytes each, laid end to
 * end without a header. Samples are encoded, compared at fixed byte offsets and decoded again,
 * through the calls for a set of two and those for a list of two to five pictures. A refusal shows
 * as empty bytes from an encoder and as an empty optional from a decoder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "imagesets/HomographyFile.h"

using namespace nembrix;

namespace {

HomographySet sampleSet() {
    HomographySet set;
    for (int k = 0; k < 4; ++k) {
        set[k] = (cv::Mat_<double>(3, 3) << 1.0 + k * 1e-9, -0.013962333922031063, -5.5 * k,
                  0.1 / 3.0, 0.9999024533645955, 1e-300, -2e-06, 2.7924667844062125e-08, 1.0);
    }
    return set;
}

}  // namespace

TEST(HomographyFile, RoundTripIsBitExact) {
    const auto set = sampleSet();
    const auto bytes = encodeHomographies(set);
    // Four matrices of nine 8-byte values: 4 * 9 * 8 = 288.
    ASSERT_EQ(bytes.size(), 288u);
    const auto back = decodeHomographies(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ((*back)[k].type(), CV_64FC1);
        // Comparing bytes is stricter than comparing values: -5.5 * 0 makes entry (0, 2) of matrix
        // 0 a negative zero, which == would take for 0.
        EXPECT_EQ(std::memcmp((*back)[k].data, set[k].data, 72), 0) << k;
    }
}

TEST(HomographyFile, LayoutIsRowMajorLittleEndianInFileOrder) {
    auto set = sampleSet();
    set[2].at<double>(0, 1) = 2.0;  // third matrix, second value: offset 144 + 8
    const auto bytes = encodeHomographies(set);
    // 2.0 is 0x4000000000000000, so in little-endian order its one non-zero byte comes last.
    const uint8_t two[8] = {0, 0, 0, 0, 0, 0, 0, 0x40};
    EXPECT_EQ(std::memcmp(bytes.data() + 152, two, 8), 0);
}

TEST(HomographyFile, WrongLengthsAndNonFiniteValuesAreRejected) {
    const auto bytes = encodeHomographies(sampleSet());
    std::vector<uint8_t> shorter(bytes.begin(), bytes.end() - 1);
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(decodeHomographies(shorter.data(), shorter.size()));  // 287 bytes
    EXPECT_FALSE(decodeHomographies(longer.data(), longer.size()));    // 289 bytes
    EXPECT_FALSE(decodeHomographies(nullptr, 0));

    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        auto set = sampleSet();
        // Entry (2, 2) of matrix 3 is the last value of the file, at 288 - 8 = 280. The encoder
        // meets the bad value here and the decoder meets it in the patched bytes below, so each
        // has to check for itself.
        set[3].at<double>(2, 2) = bad;
        EXPECT_TRUE(encodeHomographies(set).empty());
        auto patched = bytes;
        std::memcpy(patched.data() + 280, &bad, 8);  // this machine is little-endian
        EXPECT_FALSE(decodeHomographies(patched.data(), patched.size()));
    }
}

TEST(HomographyFile, IncompleteSetsAreNotEncoded) {
    auto missing = sampleSet();
    missing[1] = cv::Mat();
    EXPECT_TRUE(encodeHomographies(missing).empty());
    auto floats = sampleSet();
    // Still 3x3, but with 4-byte values: 36 bytes of data where the format copies 72.
    floats[0].convertTo(floats[0], CV_32F);
    EXPECT_FALSE(isCompleteHomographySet(floats));
    auto wrongShape = sampleSet();
    wrongShape[2] = cv::Mat::eye(2, 3, CV_64F);
    EXPECT_TRUE(encodeHomographies(wrongShape).empty());
}

namespace {

// The homographies of a set of `pictures`, each matrix told apart by its entry (0, 2).
HomographyList sampleList(int pictures) {
    HomographyList list;
    // The number of matrices comes from the file size: three pictures give 432 / 72 = 6.
    for (size_t k = 0; k < homographyFileSize(pictures) / kHomographyBytes; ++k) {
        cv::Mat h = sampleSet()[k % 4].clone();
        h.at<double>(0, 2) = 100.0 + static_cast<double>(k);
        list.push_back(h);
    }
    return list;
}

}  // namespace

TEST(HomographyFile, SizeGrowsByTwoMatricesPerFurtherPicture) {
    // Valid sizes are 144 bytes times two to five pictures. Of the refused ones, 144 would be one
    // picture, 360 is five whole matrices (an odd number), and 864 would be six pictures.
    const struct {
        size_t size;
        std::optional<int> pictures;
    } cases[] = {
        {288, 2},
        {432, 3},
        {576, 4},
        {720, 5},
        {0, std::nullopt},
        {144, std::nullopt},
        {287, std::nullopt},
        {289, std::nullopt},
        {360, std::nullopt},
        {719, std::nullopt},
        {721, std::nullopt},
        {864, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(picturesOfHomographyFileSize(c.size), c.pictures) << c.size;
        if (c.pictures) {
            EXPECT_EQ(homographyFileSize(*c.pictures), c.size);
        }
    }
}

TEST(HomographyFile, ListsOfTwoToFivePicturesRoundTripInFileOrder) {
    for (int pictures = 2; pictures <= 5; ++pictures) {
        const auto list = sampleList(pictures);
        const auto bytes = encodeHomographyList(list);
        ASSERT_EQ(bytes.size(), homographyFileSize(pictures)) << pictures;
        const auto back = decodeHomographyList(bytes.data(), bytes.size());
        ASSERT_TRUE(back) << pictures;
        ASSERT_EQ(back->size(), list.size());
        for (size_t k = 0; k < list.size(); ++k) {
            EXPECT_EQ(std::memcmp((*back)[k].data, list[k].data, 72), 0) << pictures << " " << k;
        }
        // Only a set of two's file is a HomographySet.
        EXPECT_EQ(decodeHomographies(bytes.data(), bytes.size()).has_value(), pictures == 2);
    }
}

TEST(HomographyFile, SetOfTwoIsTheSameBytesEitherWay) {
    const auto set = sampleSet();
    // Both encoders have to agree, or a set of two written by one could not be relied on to read
    // back through the other.
    EXPECT_EQ(encodeHomographyList(HomographyList(set.begin(), set.end())), encodeHomographies(set));
}

TEST(HomographyFile, PicturesFindTheirMatricesInFileOrder) {
    // analysis 1, analysis 2, full 1, full 2, analysis 3, full 3, analysis 4, ...
    const struct {
        int which;
        size_t analysis, full;
    } cases[] = {{1, 0, 2}, {2, 1, 3}, {3, 4, 5}, {4, 6, 7}, {5, 8, 9}};
    // Pictures 1 and 2 keep the order of a set of two; from picture 3 on, the analysis matrix is
    // at 2 * (which - 1) and the full one follows it: picture 4 has 6 and 7.
    for (const auto& c : cases) {
        EXPECT_EQ(analysisHomographyIndex(c.which), c.analysis) << c.which;
        EXPECT_EQ(fullHomographyIndex(c.which), c.full) << c.which;
    }
    // Picture 3's full-size matrix starts at byte 5 * 72 = 360.
    auto list = sampleList(3);
    list[fullHomographyIndex(3)].at<double>(0, 0) = 2.0;
    const auto bytes = encodeHomographyList(list);
    const uint8_t two[8] = {0, 0, 0, 0, 0, 0, 0, 0x40};
    EXPECT_EQ(std::memcmp(bytes.data() + 360, two, 8), 0);
}

TEST(HomographyFile, ListsOfNoSetAndIncompleteListsAreNotEncoded) {
    // Only 4, 6, 8 and 10 matrices make a list; 12 is even but would mean six pictures.
    for (size_t count : {0u, 1u, 3u, 5u, 7u, 12u}) {
        HomographyList list(count, cv::Mat::eye(3, 3, CV_64F));
        EXPECT_TRUE(encodeHomographyList(list).empty()) << count;
    }
    auto missing = sampleList(4);
    // Index 7 is the last of four pictures' eight matrices, so a check that stops early would miss
    // it.
    missing[7] = cv::Mat();
    EXPECT_TRUE(encodeHomographyList(missing).empty());
    auto infinite = sampleList(5);
    infinite[9].at<double>(1, 1) = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(encodeHomographyList(infinite).empty());
    auto bytes = encodeHomographyList(sampleList(5));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::memcpy(bytes.data() + 700, &nan, 8);
    EXPECT_FALSE(decodeHomographyList(bytes.data(), bytes.size()));
    // 432 is a valid length, so it is the null pointer that has to be refused.
    EXPECT_FALSE(decodeHomographyList(nullptr, 432));
}
