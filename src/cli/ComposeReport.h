#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace nembrix::cli {

// How one picture was aligned to the first: its full-size homography and what it amounts to.
struct AlignmentReport {
    int picture = 0;  // 1..N
    cv::Mat homography;
};

// What a compose made, for --json: one object with the inputs, the files written (path, kind,
// bytes), the photo's size and orientation, the alignment of each picture and the time each
// step took.
struct ComposeReport {
    std::vector<std::string> inputs;
    std::string output;
    std::string format;
    long long outputBytes = -1;  // -1: standard output, not measured
    int width = 0, height = 0;
    std::string orientation;
    int quality = 0;
    bool metadataKept = false;
    std::vector<std::string> otherFiles;  // masks and previews
    std::vector<AlignmentReport> alignment;
    double decodeSeconds = 0, engineSeconds = 0, writeSeconds = 0;

    // The object as one line of JSON.
    std::string json() const;
};

// Seconds since `start`.
double secondsSince(std::chrono::steady_clock::time_point start);

}  // namespace nembrix::cli
