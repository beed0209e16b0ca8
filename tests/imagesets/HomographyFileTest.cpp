#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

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
    ASSERT_EQ(bytes.size(), 288u);
    const auto back = decodeHomographies(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ((*back)[k].type(), CV_64FC1);
        EXPECT_EQ(std::memcmp((*back)[k].data, set[k].data, 72), 0) << k;
    }
}

TEST(HomographyFile, LayoutIsRowMajorLittleEndianInFileOrder) {
    auto set = sampleSet();
    set[2].at<double>(0, 1) = 2.0;  // third matrix, second value: offset 144 + 8
    const auto bytes = encodeHomographies(set);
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
    floats[0].convertTo(floats[0], CV_32F);
    EXPECT_FALSE(isCompleteHomographySet(floats));
    auto wrongShape = sampleSet();
    wrongShape[2] = cv::Mat::eye(2, 3, CV_64F);
    EXPECT_TRUE(encodeHomographies(wrongShape).empty());
}
