/*
 * Turns the record of a finished compose into one line of JSON and offers the clock helper for
 * timing steps. json() measures the written files by path while it runs, so it belongs after the
 * writing is done. Each alignment entry passes through alignmentJson, which normalises the matrix
 * before deriving readable figures from it.
 */
#include "cli/ComposeReport.h"

#include "cli/PhotoOutput.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace nembrix::cli {

namespace {

// The homography as numbers a reader can judge: the shift of the picture's centre is not known
// here, so the translation, the turn and scale of its linear part and the size of its
// perspective terms are given with the matrix itself.
nlohmann::json alignmentJson(const AlignmentReport& alignment) {
    nlohmann::json object;
    object["picture"] = alignment.picture;
    cv::Mat h;
    alignment.homography.convertTo(h, CV_64F);
    // The size test comes first because reading element (2, 2) of an empty or smaller matrix would
    // be out of bounds. A corner near zero can't be divided by, so such an entry carries a null
    // homography and no derived figures.
    if (h.rows != 3 || h.cols != 3 || std::abs(h.at<double>(2, 2)) < 1e-12) {
        object["homography"] = nullptr;
        return object;
    }
    h /= h.at<double>(2, 2);
    std::vector<double> values(h.begin<double>(), h.end<double>());
    object["homography"] = values;
    const double a = h.at<double>(0, 0), b = h.at<double>(0, 1);
    const double c = h.at<double>(1, 0), d = h.at<double>(1, 1);
    object["shift_pixels"] = std::hypot(h.at<double>(0, 2), h.at<double>(1, 2));
    // For a pure quarter turn a=0, b=-1, c=1, d=0, which gives atan2(2, 0), or 90 degrees.
    object["rotation_degrees"] = std::atan2(c - b, a + d) * 180.0 / M_PI;
    // The determinant is an area factor, so its root is the length factor: doubling both axes
    // gives 4, hence 2. The absolute value keeps the root real for a mirroring matrix.
    object["scale"] = std::sqrt(std::abs(a * d - b * c));
    object["perspective"] = std::hypot(h.at<double>(2, 0), h.at<double>(2, 1));
    return object;
}

}  // namespace

std::string ComposeReport::json() const {
    nlohmann::json object;
    object["inputs"] = inputs;
    nlohmann::json photo;
    photo["path"] = output;
    photo["format"] = format;
    photo["bytes"] = fileBytes(output);
    photo["width"] = width;
    photo["height"] = height;
    photo["orientation"] = orientation;
    photo["quality"] = quality;
    photo["metadata_kept"] = metadataKept;
    object["photo"] = photo;
    nlohmann::json files = nlohmann::json::array();
    for (const auto& path : otherFiles) {
        files.push_back({{"path", path}, {"bytes", fileBytes(path)}});
    }
    object["other_files"] = files;
    nlohmann::json aligned = nlohmann::json::array();
    for (const auto& entry : alignment) {
        aligned.push_back(alignmentJson(entry));
    }
    object["alignment"] = aligned;
    object["seconds"] = {{"decoding", decodeSeconds},
                         {"engine", engineSeconds},
                         {"writing", writeSeconds},
                         {"total", decodeSeconds + engineSeconds + writeSeconds}};
    return object.dump();
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace nembrix::cli
