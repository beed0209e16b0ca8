#pragma once

// Row-stripe and area helpers shared by the Laplacian blender's whole and partial blends. Every
// helper gives exactly the values the whole-level OpenCV operation gives over the same area.

#include <algorithm>
#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

namespace nembrix::pyramid {

// Output rows per stripe of an upsampling pass: a level-0 upsampling is done a stripe at a time
// into a small buffer, so no picture-sized 16-bit buffer exists for it.
inline constexpr int kOutputRowsPerStripe = 32;

// The source range [first, end) of `small` (of `smallLength` values) that the upsampled values
// [begin, stop) of a level `length` long depend on, at least one more on each side so that the
// border rule applies only at the level's real edges, and the length of its own upsampling.
struct UpsamplingSpan {
    int first, end, length;
};

inline UpsamplingSpan upsamplingSpan(int begin, int stop, int smallLength, int length) {
    // An even start: OpenCV's pyrUp of a part starting at an odd column gives another value for
    // the last pixel of an odd-height result than the whole-level pyrUp.
    const int first = std::max(0, begin / 2 - 1) & ~1;
    const int end = std::min(smallLength, (stop - 1) / 2 + 2);
    return {first, end, end == smallLength ? length - 2 * first : 2 * (end - first)};
}

// Calls rowWork(y, upsampledRow) for every row y of `area` in pyrUp(small, size), upsampledRow
// pointing at the area's first column, in parallel stripes. Each stripe upsamples only the part of
// `small` its values depend on (see upsamplingSpan) and keeps the values that match the
// whole-picture pyrUp.
template <typename RowWork>
void forEachUpsampledRow(const cv::Mat& small, cv::Size size, const cv::Rect& area,
                         const RowWork& rowWork) {
    const UpsamplingSpan columns =
        upsamplingSpan(area.x, area.x + area.width, small.cols, size.width);
    const int skipped = area.x - 2 * columns.first;
    const int stripes = (area.height + kOutputRowsPerStripe - 1) / kOutputRowsPerStripe;
    cv::parallel_for_(cv::Range(0, stripes), [&](const cv::Range& range) {
        cv::Mat upsampled;  // reused by every stripe of this range
        for (int stripe = range.start; stripe < range.end; ++stripe) {
            const int y0 = area.y + stripe * kOutputRowsPerStripe;
            const int y1 = std::min(area.y + area.height, y0 + kOutputRowsPerStripe);
            const UpsamplingSpan rows = upsamplingSpan(y0, y1, small.rows, size.height);
            cv::pyrUp(small(cv::Range(rows.first, rows.end), cv::Range(columns.first, columns.end)),
                      upsampled, cv::Size(columns.length, rows.length));
            for (int y = y0; y < y1; ++y) {
                rowWork(y, upsampled.ptr<int16_t>(y - 2 * rows.first) + 3 * skipped);
            }
        }
    });
}

template <typename RowWork>
void forEachUpsampledRow(const cv::Mat& small, cv::Size size, const RowWork& rowWork) {
    forEachUpsampledRow(small, size, cv::Rect(cv::Point(0, 0), size), rowWork);
}

// The area of a level reduced by pyrDown (of `reducedSize`) whose values depend on `area` of the
// larger level: each reduced value reads the five values around twice its position.
inline cv::Rect reducedReach(const cv::Rect& area, cv::Size reducedSize) {
    if (area.empty()) {
        return {};
    }
    const cv::Rect reach(cv::Point((area.x - 3) / 2, (area.y - 3) / 2),
                         cv::Point((area.br().x + 2) / 2 + 1, (area.br().y + 2) / 2 + 1));
    return reach & cv::Rect(cv::Point(0, 0), reducedSize);
}

// The area of a level expanded by pyrUp (of `size`) whose values depend on `area` of the smaller
// level: each expanded value reads the values at half its position and one either side.
inline cv::Rect expandedReach(const cv::Rect& area, cv::Size size) {
    if (area.empty()) {
        return {};
    }
    const cv::Rect reach(cv::Point(2 * area.x - 3, 2 * area.y - 3),
                         cv::Point(2 * area.br().x + 3, 2 * area.br().y + 3));
    return reach & cv::Rect(cv::Point(0, 0), size);
}

// reduced(area) = pyrDown(source)(area), reduced being of pyrDown's size for `source`. The part of
// `source` reduced reaches two values beyond the area's reach and starts at an even place, so it
// lies on the whole level's grid and its own border rule touches no value of the area.
inline void reduceArea(const cv::Mat& source, cv::Mat& reduced, const cv::Rect& area) {
    if (area.empty()) {
        return;
    }
    const cv::Rect part = cv::Rect(cv::Point(2 * area.x - 4, 2 * area.y - 4),
                                   cv::Point(2 * area.br().x + 4, 2 * area.br().y + 4)) &
                          cv::Rect(cv::Point(0, 0), source.size());
    cv::Mat partReduced;
    cv::pyrDown(source(part), partReduced);
    partReduced(cv::Rect(area.x - part.x / 2, area.y - part.y / 2, area.width, area.height))
        .copyTo(reduced(area));
}

}  // namespace nembrix::pyramid
