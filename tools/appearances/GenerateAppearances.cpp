// Makes the plant sample's pictures 3, 4 and 5: the sample's cut-out plant standing at three more
// places in the same room, each picture taken from a slightly moved camera, so that sets of three,
// four and five appearances can be composed and checked against a known truth.
//
//   nembrix-appearances SAMPLE_DIR    (SAMPLE_DIR: samples/plant-aloe)
//
// Reads 1.jpg (for its EXIF block), back.jpg, truth/composite.png, truth/mask_a.png,
// truth/mask_b.png and truth/scene.json; writes 3.jpg .. 5.jpg, truth/mask_c.png ..
// truth/mask_e.png and adds each picture's homography and the plant's shift to truth/scene.json
// (earlier keys keep their text). Everything happens in picture 1's stored (sideways) frame, as
// the sample's truth does. The same input gives the same bytes: a fixed seed, no clock.
//
// How a picture is made: the empty room in picture 1's frame is the noise-free composite with
// the two plants' places (and a margin) filled from the background photo brought into picture 1's
// frame and matched to its exposure. The plant (composite pixels under mask_a, i.e. picture 1's
// plant before its noise) is laid over it with its matte at a whole-pixel shift. The camera's
// move is a small turn, scale, shift and tilt; then an exposure change, sensor noise like
// 2.jpg's, and the JPEG settings and EXIF block of 1.jpg (quality 95, 4:2:0, orientation 6).

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// Where the three new plants stand: the top left corner of the matte's box in picture 1's
// stored frame. The left half of the room is free of plants A and B; the middle plant overlaps
// the top one by a few leaves (the later picture should win there) and touches the bottom one's
// leaf tips, everything else stands apart.
struct Appearance {
    const char* picture;  // file name of the picture
    const char* matte;    // truth/ file of its matte
    const char* key;      // scene.json's key suffix
    cv::Point box;
    double gain;  // exposure change against picture 1
};
const Appearance kAppearances[] = {
    {"3.jpg", "mask_c.png", "3", {30, 30}, 0.975},
    {"4.jpg", "mask_d.png", "4", {220, 480}, 1.025},
    {"5.jpg", "mask_e.png", "5", {30, 983}, 1.015},
};

constexpr uint64_t kSeed = 25;
constexpr double kNoiseSigma = 2.5;  // grey levels, about what 2.jpg shows on the flat cloth
constexpr int kJpegQuality = 95;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "nembrix-appearances: %s\n", message.c_str());
    std::exit(1);
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail("cannot read " + path);
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    if (!out) {
        fail("cannot write " + path);
    }
}

// Pixels as stored, without turning them by the orientation tag.
cv::Mat readStored(const std::string& path, int mode) {
    cv::Mat picture = cv::imread(path, mode | cv::IMREAD_IGNORE_ORIENTATION);
    if (picture.empty()) {
        fail("cannot decode " + path);
    }
    return picture;
}

cv::Mat homographyFrom(const Json& rows) {
    cv::Mat h(3, 3, CV_64F);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            h.at<double>(r, c) = rows.at(r).at(c).get<double>();
        }
    }
    return h;
}

Json jsonFrom(const cv::Mat& h) {
    Json rows = Json::array();
    for (int r = 0; r < 3; ++r) {
        rows.push_back({h.at<double>(r, 0), h.at<double>(r, 1), h.at<double>(r, 2)});
    }
    return rows;
}

// The room without plants in picture 1's frame: the composite away from both plants, the
// background photo (brought over and matched in exposure) where they stand, with a soft seam.
cv::Mat emptyRoom(const cv::Mat& composite, const cv::Mat& back, const cv::Mat& backTo1,
                  const cv::Mat& plants) {
    cv::Mat backIn1;
    cv::warpPerspective(back, backIn1, backTo1, composite.size(), cv::INTER_CUBIC,
                        cv::BORDER_REFLECT);
    cv::Mat near;
    cv::dilate(plants > 0, near, cv::getStructuringElement(cv::MORPH_ELLIPSE, {51, 51}));
    cv::Mat away;
    cv::dilate(near, away, cv::getStructuringElement(cv::MORPH_ELLIPSE, {41, 41}));
    // Per channel (cv::Scalar's own product and quotient are quaternion ones).
    const cv::Scalar roomMean = cv::mean(composite, ~away), backMean = cv::mean(backIn1, ~away);
    cv::Mat matched;
    backIn1.convertTo(matched, CV_32FC3);
    matched = matched.mul(cv::Scalar(roomMean[0] / backMean[0], roomMean[1] / backMean[1],
                                     roomMean[2] / backMean[2]));

    cv::Mat weight;
    near.convertTo(weight, CV_32F, 1.0 / 255);
    cv::GaussianBlur(weight, weight, {0, 0}, 8);
    cv::Mat weight3;
    cv::merge(std::vector<cv::Mat>(3, weight), weight3);
    cv::Mat room;
    composite.convertTo(room, CV_32FC3);
    return room.mul(cv::Scalar::all(1) - weight3) + matched.mul(weight3);
}

cv::Mat shifted(const cv::Mat& image, cv::Point by) {
    const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, by.x, 0, 1, by.y);
    cv::Mat result;
    cv::warpAffine(image, result, move, image.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT);
    return result;
}

// A hand-held camera's small move: maps the new picture's (column, row) into picture 1's frame.
cv::Mat cameraShake(cv::RNG& rng, cv::Size frame) {
    const double cx = frame.width / 2.0, cy = frame.height / 2.0;
    const double angle = rng.uniform(-0.6, 0.6) * CV_PI / 180;
    const double scale = 1 + rng.uniform(-0.006, 0.006);
    const double dx = rng.uniform(-12.0, 12.0), dy = rng.uniform(-12.0, 12.0);
    const cv::Mat toCentre = (cv::Mat_<double>(3, 3) << 1, 0, -cx, 0, 1, -cy, 0, 0, 1);
    const cv::Mat back = (cv::Mat_<double>(3, 3) << 1, 0, cx + dx, 0, 1, cy + dy, 0, 0, 1);
    const cv::Mat turn =
        (cv::Mat_<double>(3, 3) << scale * std::cos(angle), -scale * std::sin(angle), 0,
         scale * std::sin(angle), scale * std::cos(angle), 0, rng.uniform(-2e-6, 2e-6),
         rng.uniform(-2e-6, 2e-6), 1);
    cv::Mat h = back * turn * toCentre;
    return h / h.at<double>(2, 2);
}

// The scene as the moved camera records it: exposure, noise, 8 bits.
cv::Mat takePicture(const cv::Mat& scene, const cv::Mat& toPicture1, double gain, cv::RNG& rng) {
    cv::Mat seen;
    cv::warpPerspective(scene, seen, toPicture1, scene.size(),
                        cv::INTER_CUBIC | cv::WARP_INVERSE_MAP, cv::BORDER_REFLECT);
    cv::Mat noise(seen.size(), CV_32FC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, kNoiseSigma);
    cv::Mat picture;
    cv::Mat(seen * gain + noise).convertTo(picture, CV_8UC3);
    return picture;
}

// JPEG as the sample's pictures are stored: OpenCV's encoder (JFIF, quality 95, 4:2:0) with
// 1.jpg's EXIF segment (orientation 6, the same pixel size) right after the JFIF segment.
std::vector<uint8_t> encodeLikeSample(const cv::Mat& picture, const std::string& sampleJpeg) {
    const std::string sample = readText(sampleJpeg);
    const auto segmentLength = [](const std::string& bytes, size_t at) {
        return size_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
    };
    const size_t exifAt = 2 + 2 + segmentLength(sample, 2);
    if (sample.compare(exifAt, 2, "\xff\xe1") != 0) {
        fail(sampleJpeg + " has no EXIF segment after its JFIF segment");
    }
    const std::string exif = sample.substr(exifAt, 2 + segmentLength(sample, exifAt));

    std::vector<uint8_t> encoded;
    if (!cv::imencode(".jpg", picture, encoded, {cv::IMWRITE_JPEG_QUALITY, kJpegQuality})) {
        fail("cannot encode a picture");
    }
    if (encoded.size() < 4 || encoded[2] != 0xff || encoded[3] != 0xe0) {
        fail("the encoder wrote no JFIF segment");
    }
    const size_t insertAt = 2 + 2 + (size_t(encoded[4]) << 8 | encoded[5]);
    encoded.insert(encoded.begin() + std::ptrdiff_t(insertAt), exif.begin(), exif.end());
    return encoded;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: nembrix-appearances SAMPLE_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const cv::Mat composite = readStored(dir + "/truth/composite.png", cv::IMREAD_COLOR);
    const cv::Mat back = readStored(dir + "/back.jpg", cv::IMREAD_COLOR);
    const cv::Mat matteA = readStored(dir + "/truth/mask_a.png", cv::IMREAD_GRAYSCALE);
    const cv::Mat matteB = readStored(dir + "/truth/mask_b.png", cv::IMREAD_GRAYSCALE);
    const Json twoPictures = Json::parse(readText(dir + "/truth/scene.json"));

    const cv::Mat room =
        emptyRoom(composite, back, homographyFrom(twoPictures.at("H_back_to_1")), matteA | matteB);
    const cv::Point plantBox = cv::boundingRect(matteA).tl();

    // The two-picture keys keep their order and text; an earlier run's keys are made anew.
    Json scene;
    for (const char* key : {"size", "H_2_to_1", "H_back_to_1"}) {
        scene[key] = twoPictures.at(key);
    }
    cv::RNG rng(kSeed);
    for (const Appearance& appearance : kAppearances) {
        const cv::Point shift = appearance.box - plantBox;
        const cv::Mat matte = shifted(matteA, shift);
        cv::Mat alpha;
        matte.convertTo(alpha, CV_32F, 1.0 / 255);
        cv::Mat alpha3;
        cv::merge(std::vector<cv::Mat>(3, alpha), alpha3);
        cv::Mat plant;
        shifted(composite, shift).convertTo(plant, CV_32FC3);
        const cv::Mat sceneWithPlant = plant.mul(alpha3) + room.mul(cv::Scalar::all(1) - alpha3);

        const cv::Mat toPicture1 = cameraShake(rng, composite.size());
        const cv::Mat picture = takePicture(sceneWithPlant, toPicture1, appearance.gain, rng);
        const std::vector<uint8_t> jpeg = encodeLikeSample(picture, dir + "/1.jpg");
        writeBytes(dir + "/" + appearance.picture, jpeg.data(), jpeg.size());
        if (!cv::imwrite(dir + "/truth/" + appearance.matte, matte)) {
            fail(std::string("cannot write truth/") + appearance.matte);
        }
        const std::string key = appearance.key;
        scene["H_" + key + "_to_1"] = jsonFrom(toPicture1);
        scene["shift_" + key] = {shift.x, shift.y};
        scene["gain_" + key] = appearance.gain;
    }
    scene["notes"] = twoPictures.at("notes");
    scene["notes_3_to_5"] =
        "3.jpg, 4.jpg, 5.jpg = the empty room + the plant of picture 1 (composite pixels under "
        "mask_a) shifted by shift_N whole pixels, seen through H_N_to_1 (picture N -> picture 1), "
        "exposure times gain_N, sensor noise; mask_c, mask_d, mask_e: their mattes in picture 1's "
        "stored frame (mask_a shifted). Made by tools/appearances/GenerateAppearances.cpp.";
    const std::string text = scene.dump(1);
    writeBytes(dir + "/truth/scene.json", text.data(), text.size());
    std::printf("wrote 3.jpg, 4.jpg, 5.jpg and their truth in %s\n", dir.c_str());
    return 0;
}
