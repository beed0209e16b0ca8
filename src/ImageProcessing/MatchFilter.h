#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace nembrix {

// Keeps the matches whose keypoints moved little and have similar sizes: displacement below a
// radius that starts at 100 pixels and grows by 2 until more than 7 matches are kept or every
// match lies within it; size difference ratio below 0.4. Order is kept. Logs each kept pair.
void filterMatches(const std::vector<cv::KeyPoint>& queryPoints,
                   const std::vector<cv::KeyPoint>& trainPoints, std::vector<cv::DMatch>& matches);

}  // namespace nembrix
