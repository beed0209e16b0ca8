/*
 * Turns picture files into a capture set. readPicturesForNewSet() checks and reduces the files,
 * returning either the pictures or a message, and openAsNewSet() puts the pictures into the
 * capture screen's set, queues the writing of their files and starts the usual hand-over.
 */
#include "app/OpenedPictures.h"

#include <opencv2/imgproc.hpp>

#include "app/ApplicationScreens.h"
#include "capture/ESCameraCaptureViewController.h"
#include "imageio/PictureProblems.h"
#include "imageio/PngCodec.h"
#include "imagesets/ESCapturedImage.h"
#include "imagesets/ESCapturedImageSet.h"

namespace nembrix {

namespace {

// Reduced to the camera's largest size; pixels as red, green, blue, unused like a shot's. The
// file's metadata stays with it, for the stored set's photo.
Picture asCapturedShot(const Picture& picture) {
    // Four-channel pixels are used as they are; other layouts go through CVMat() first.
    const cv::Mat colour = picture.pixels().channels() == 4 ? picture.pixels() : picture.CVMat();
    const cv::Size stored(colour.cols, colour.rows);
    const cv::Size target = rescaledCaptureSize(stored);
    // A picture that already fits keeps its pixels without resampling.
    if (target == stored)
        return Picture(colour, picture.imageOrientation()).withMetadata(picture.metadata());
    cv::Mat reduced;
    // INTER_AREA averages the source pixels under each target pixel, which suits shrinking.
    cv::resize(colour, reduced, target, 0, 0, cv::INTER_AREA);
    return Picture(reduced, picture.imageOrientation()).withMetadata(picture.metadata());
}

}  // namespace

std::variant<std::vector<Picture>, std::string> readPicturesForNewSet(
    const std::vector<std::string>& paths) {
    // Checked before any file is read; openAsNewSet() indexes the first two pictures and relies on
    // this count.
    if (paths.size() < 2 || paths.size() > 3)
        return std::string("a new set needs two pictures and, optionally, one of the background");
    std::vector<Picture> pictures;
    for (const auto& path : paths) {
        const auto picture = readPictureFile(path);
        if (!picture)
            return unreadablePictureMessage(path);
        // The first problem found ends the reading, so a bad second file means the third is not
        // opened. Comparing with the first picture alone is enough to make all sizes equal.
        if (auto problem = pictureSizeProblem(path, picture->pixelWidth(), picture->pixelHeight());
            !problem.empty())
            return problem;
        if (!pictures.empty() && (picture->pixelWidth() != pictures[0].pixelWidth() ||
                                  picture->pixelHeight() != pictures[0].pixelHeight()))
            return paths[0] + " and " + path + " have different sizes";
        pictures.push_back(*picture);
    }
    // Reduction waits until every file has passed, so a refused selection costs no resizing.
    for (auto& picture : pictures)
        picture = asCapturedShot(picture);
    return pictures;
}

// Needs at least two pictures. With exactly two, no background is set below, so clear() has to
// come first to drop one from an earlier set.
void openAsNewSet(std::vector<Picture> pictures, ESCameraCaptureViewController& capture) {
    ESCapturedImageSet& set = capture.imageSet();
    set.clear();
    set.setImage1(ESCapturedImage::initWithUIImage(pictures[0]));
    set.setImage2(ESCapturedImage::initWithUIImage(pictures[1]));
    if (pictures.size() == 3)
        set.setImageBack(ESCapturedImage::initWithUIImage(pictures[2]));
    set.storeCapturedOrientation(pictures[0].imageOrientation());
    ESCapturedImageSet* target = &set;
    // The task runs on the set's own queue with a bare pointer, so the set must outlive it.
    set.queue().async([target] { writeCapturedFiles(*target); });
    handOverCapturedSet(capture);
}

}  // namespace nembrix
