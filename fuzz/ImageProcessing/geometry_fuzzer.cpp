// Homographies, crops and masks from arbitrary bytes: any values (huge, infinite, not a number)
// and any small sizes must give a result or a refusal, never undefined behaviour.

#include <cstdint>
#include <cstring>
#include <memory>
#include <opencv2/core.hpp>

#include "ImageProcessing/DifferenceMasks.h"
#include "ImageProcessing/Homography.h"
#include "ImageProcessing/TwoShotPartition.h"
#include "common/Log.h"

namespace {

// Cuts the fuzzer's bytes into a small frame, two homographies and several masks, and runs the
// geometry and mask functions on them. Reader hands the bytes out through one shared offset, so
// the order of its calls decides which byte feeds which value. Only the crop's size is checked
// here.
class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Past the end every read gives 0, so a short input still fills all matrices and masks.
    uint8_t byte() { return offset_ < size_ ? data_[offset_++] : 0; }
    double number() {
        double value = 0;
        uint8_t bytes[sizeof value] = {};
        for (auto& b : bytes)
            b = byte();
        // Copying raw bytes reaches every bit pattern of a double, infinities and NaN included.
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    cv::Mat homography() {
        cv::Mat h(3, 3, CV_64F);
        for (int i = 0; i < 9; ++i)
            h.at<double>(i / 3, i % 3) = number();
        return h;
    }
    cv::Mat mask(cv::Size size) {
        cv::Mat m(size, CV_8UC1);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                m.at<uchar>(y, x) = byte();
        return m;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        nembrix::setLogSink(std::make_shared<nembrix::QuietLogSink>());
        return true;
    }();
    (void)quiet;
    Reader in(data, size);
    // Each side is 1 to 48, never empty: a byte of 100 gives 1 + 100 % 48 = 5.
    const cv::Size frame(1 + in.byte() % 48, 1 + in.byte() % 48);
    const cv::Mat a = in.homography(), b = in.homography();
    nembrix::isHomographyAcceptable(frame, a);
    nembrix::logCorners(frame, a);
    const cv::Mat matrix(frame, CV_8UC1, cv::Scalar(7));
    const cv::Mat cropped = nembrix::cropToCommonArea(matrix, a, b);
    if (cropped.cols > frame.width || cropped.rows > frame.height)
        __builtin_trap();
    // Unlike the calls above, this one gets the matrix only once it has passed the validity check.
    if (nembrix::isHomographyValid(a)) {
        cv::Mat covered = cv::Mat::zeros(frame, CV_8UC1);
        nembrix::markUncoveredArea(covered, a);
    }
    cv::Mat mask = in.mask(frame);
    // A plain Mat copy would share its pixels with mask, which is used again below.
    cv::Mat seam = mask.clone();
    nembrix::seamMask(seam, (in.byte() & 1) != 0);
    nembrix::partitionByBlobs(mask, (in.byte() & 1) != 0);
    nembrix::MaskHistogram histogram = nembrix::validHistogram(mask);
    nembrix::otsuValue(histogram, mask.rows * mask.cols);
    cv::Mat first = in.mask(frame), second = in.mask(frame);
    nembrix::combineMasks(first, second, static_cast<float>(in.byte()));
    return 0;
}
