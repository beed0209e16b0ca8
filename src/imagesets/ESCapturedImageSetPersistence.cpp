// Saving an image set as its family of files, the homography file and the temporary captures.
#include <cstdio>

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "imagesets/Thumbnails.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"

namespace nembrix {

namespace {

constexpr const char* kTemporaryNames[3] = {"temp_1.jpg", "temp_2.jpg", "temp_back.jpg"};
constexpr const char* kInvalidHomographies = "onSave: homography matrices are invalid, can't save!";

std::string fileOf(int kind, const std::string& base) {
    return ESImageDatabaseItem::fileNameFor(kind, base).value_or(base);
}

// A copy that is either complete at `to` or not there at all.
bool copyFileAtomically(const std::string& from, const std::string& to) {
    const auto bytes = readFileBytes(from);
    return bytes && writeFileAtomically(to, *bytes);
}

// True when there is no mask to write or it was written.
bool writeGreyMask(const cv::Mat& mask, ImageOrientation orientation, const std::string& path) {
    return mask.empty() || writeJpegFile(path, Picture::imageWithCVMat(mask, orientation));
}

}  // namespace

std::optional<std::string> ESCapturedImageSet::applicationDocumentsDirectory() const {
    const std::string directory =
        documentsDirectory_.empty() ? documentsDirectory() : documentsDirectory_;
    if (directory.empty()) {
        return std::nullopt;
    }
    return directory;
}

std::string ESCapturedImageSet::temporaryFilePath(const char* name) const {
    return joinPath(applicationDocumentsDirectory().value_or("."), name);
}

std::optional<std::string> ESCapturedImageSet::generateUniqueSetName() {
    const auto directory = applicationDocumentsDirectory();
    const auto base = store().getUniqueImageNameBase();
    if (!directory || !base) {
        return std::nullopt;
    }
    return joinPath(*directory, *base);
}

bool ESCapturedImageSet::save(const Picture& finalPicture, const Picture& finalMask) {
    return saveSet(finalPicture, finalMask) == SaveOutcome::Inserted;
}

SaveOutcome ESCapturedImageSet::saveSet(const Picture& finalPicture, const Picture& finalMask) {
    // 1. The path base: a new name for a new set, the stored one otherwise.
    std::string base;
    const bool isNewSet = _processedImageId < 0;
    if (isNewSet) {
        const auto name = generateUniqueSetName();
        if (!name) {
            ESLog("onSave: can't get a new image name, nothing saved");
            return SaveOutcome::Failed;
        }
        base = *name;
    } else {
        const auto item = store().getImageAt(_processedImageId);
        if (!item) {
            ESLog("Error! can't acquire current database item!");
            return SaveOutcome::Failed;
        }
        base = item->imagePath();
    }
    if (!writeSetFiles(finalPicture, finalMask, base, isNewSet)) {
        // A new set's name was never used before: every file under it is ours to take back. The
        // temporary captures stay for another try. A stored set keeps its old files, as each one
        // is replaced atomically.
        if (isNewSet) {
            for (int kind = kFirstFileKind; kind <= kLastFileKind; ++kind) {
                std::remove(fileOf(kind, base).c_str());
            }
        }
        ESLog("onSave: writing the files of %s failed, nothing saved", base.c_str());
        return SaveOutcome::Failed;
    }
    if (!isNewSet) {
        return SaveOutcome::Updated;
    }
    removeTemporaryFiles();
    return SaveOutcome::Inserted;
}

bool ESCapturedImageSet::writeSetFiles(const Picture& finalPicture, const Picture& finalMask,
                                       const std::string& base, bool isNewSet) {
    // 2-5. Final picture, thumbnails, blend mask. Every file is replaced atomically, so a stored
    // set always has a whole final picture; thumbnails are remade on display when missing, so
    // failing to write one fails nothing.
    std::remove(fileOf(kLandscapeThumbnailFile, base).c_str());
    std::remove(fileOf(kPortraitThumbnailFile, base).c_str());
    if (!writeJpegFile(fileOf(kFinalPictureFile, base), finalPicture)) {
        return false;
    }
    generateThumbnailFor(finalPicture, fileOf(kPortraitThumbnailFile, base), false);
    generateThumbnailFor(finalPicture, fileOf(kLandscapeThumbnailFile, base), true);
    if (!writeJpegFile(fileOf(kBlendedMaskFile, base), finalMask)) {
        return false;
    }

    // 6. Subject masks, unless the set already has usable ones.
    if (_mask1.empty() &&
        !writeGreyMask(_stitcher.mask1(), capturedOrientation_, fileOf(kMask1File, base))) {
        return false;
    }
    if (_mask2.empty() &&
        !writeGreyMask(_stitcher.mask2(), capturedOrientation_, fileOf(kMask2File, base))) {
        return false;
    }

    // 7. Homographies, unless the set already has them.
    if (_homography1.empty() || _homography2.empty()) {
        _homography1 = _stitcher.homography1();
        _homography2 = _stitcher.homography2();
        _homography1Full = _stitcher.homography1Full();
        _homography2Full = _stitcher.homography2Full();
        if (!saveHomography(fileOf(kHomographyFile, base))) {
            ESLog("%s", kInvalidHomographies);
            return false;
        }
    }

    // 8. The effect.
    if (!_effectsQueue) {
        setEffectsQueue(std::make_shared<ESEffectsQueue>());
    }
    if (!_effectsQueue->saveQueueTo(fileOf(kEffectQueueFile, base))) {
        return false;
    }

    // 9. A stored set is updated in place and has nothing more to do.
    if (!isNewSet) {
        return true;
    }

    // 10. The captures: copied from the temporary files (removed only once the set is stored),
    // or encoded from memory.
    if (!copyTemporaryFilesTo(base)) {
        ESLog("onSave: problem with temporary files. Compressing RAM images to jpegs");
        // A capture with nothing left to load is skipped, as before; one that cannot be
        // written fails the save.
        const auto writeCapture = [](const std::shared_ptr<ESCapturedImage>& capture,
                                     const std::string& path) {
            const auto picture = capture ? capture->image() : std::nullopt;
            return !picture || writeJpegFile(path, *picture);
        };
        if (!writeCapture(_image1, fileOf(kFirstCaptureFile, base)) ||
            !writeCapture(_image2, fileOf(kSecondCaptureFile, base))) {
            return false;
        }
        if (_imageBack && _imageBack->isInitialized() &&
            !writeCapture(_imageBack, fileOf(kBackgroundCaptureFile, base))) {
            return false;
        }
    }

    // 11. Only now does the set appear in the store.
    return store().insertImage(base);
}

bool ESCapturedImageSet::saveHomography(const std::string& path) {
    const auto bytes = encodeHomographies(homographies());
    if (bytes.empty()) {
        ESLog("%s", kInvalidHomographies);
        return false;
    }
    if (!writeFileAtomically(path, bytes)) {
        ESLog("Can't write homography file %s", path.c_str());
        return false;
    }
    return true;
}

bool ESCapturedImageSet::loadHomography(const std::string& path) {
    emptyHomographies();
    if (!fileExists(path)) {
        return false;
    }
    const auto bytes = readFileBytes(path, kHomographyFileSize + 1);
    if (!bytes) {
        return false;
    }
    const auto decoded = decodeHomographies(bytes->data(), bytes->size());
    if (!decoded) {
        return false;
    }
    setHomographies(*decoded);
    return true;
}

bool ESCapturedImageSet::saveTemporaryFilesTo(const std::string& pathBase) {
    if (!copyTemporaryFilesTo(pathBase)) {
        return false;
    }
    removeTemporaryFiles();
    return true;
}

bool ESCapturedImageSet::copyTemporaryFilesTo(const std::string& pathBase) {
    const std::string sources[3] = {temporaryFilePath(kTemporaryNames[0]),
                                    temporaryFilePath(kTemporaryNames[1]),
                                    temporaryFilePath(kTemporaryNames[2])};
    const std::string destinations[3] = {fileOf(kFirstCaptureFile, pathBase),
                                         fileOf(kSecondCaptureFile, pathBase),
                                         fileOf(kBackgroundCaptureFile, pathBase)};
    ESLog("moveTemporaryFilesTo: Created temporary image names: %s, %s, %s", kTemporaryNames[0],
          kTemporaryNames[1], kTemporaryNames[2]);
    ESLog("moveTemporaryFilesTo: created unique    image names: %s, %s, %s",
          destinations[0].c_str(), destinations[1].c_str(), destinations[2].c_str());
    if (!fileExists(sources[0]) || !fileExists(sources[1])) {
        return false;
    }
    // The temporary files are the only copy of the captures: the caller removes them only when
    // every copy is complete, otherwise it falls back to encoding the captures it holds.
    bool copied = copyFileAtomically(sources[0], destinations[0]) &&
                  copyFileAtomically(sources[1], destinations[1]);
    if (copied && fileExists(sources[2])) {
        copied = copyFileAtomically(sources[2], destinations[2]);
    }
    if (!copied) {
        ESLog("moveTemporaryFilesTo: copying failed, temporary files kept");
    }
    return copied;
}

void ESCapturedImageSet::removeTemporaryFiles() {
    for (const char* name : kTemporaryNames) {
        std::remove(temporaryFilePath(name).c_str());
    }
}

bool ESCapturedImageSet::writeTemporaryFiles() {
    if (!_image1 || !_image2) {
        return false;
    }
    std::shared_ptr<ESCapturedImage>* captures[3] = {&_image1, &_image2, &_imageBack};
    for (int i = 0; i < 3; ++i) {
        auto& capture = *captures[i];
        if (!capture || !capture->isInitialized()) {
            continue;
        }
        const auto picture = capture->image();
        const std::string path = temporaryFilePath(kTemporaryNames[i]);
        if (!picture || !writeJpegFile(path, *picture)) {
            return false;
        }
        capture = ESCapturedImage::initWithPath(path);
        capture->flushUIImage();
    }
    return true;
}

}  // namespace nembrix
