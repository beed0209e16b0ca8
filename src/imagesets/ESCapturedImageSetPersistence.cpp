// Saving an image set as its family of files, the homography file and the temporary captures.
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "imageio/JpegCodec.h"
#include "imagesets/DocumentsLock.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "imagesets/StoredSetShape.h"
#include "imagesets/Thumbnails.h"

namespace nembrix {

namespace {

constexpr const char* kBackgroundTemporaryName = "temp_back.jpg";

// The temporary capture of picture `which` (1..5): "temp_1.jpg" ... "temp_5.jpg".
std::string temporaryNameOf(int which) {
    return "temp_" + std::to_string(which) + ".jpg";
}

constexpr const char* kInvalidHomographies = "onSave: homography matrices are invalid, can't save!";

std::string fileOf(int kind, const std::string& base) {
    return ESImageDatabaseItem::fileNameFor(kind, base).value_or(base);
}

// A copy that is either complete at `to` or not there at all.
bool copyFileAtomically(const std::string& from, const std::string& to) {
    const auto bytes = readFileBytes(from);
    return bytes && writeFileAtomically(to, *bytes);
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
    return captureFolder_ ? captureFolder_->file(name) : std::string();
}

std::string ESCapturedImageSet::temporaryFolder() const {
    return captureFolder_ ? captureFolder_->path() : std::string();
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

SaveOutcome ESCapturedImageSet::failSave(SaveProblem problem) {
    ESLog("onSave: %s", problem.message.c_str());
    saveProblem_ = std::move(problem);
    return SaveOutcome::Failed;
}

// The store's last failure in a user's words.
SaveProblem ESCapturedImageSet::storeProblem() {
    ESImageDatabase& database = store();
    const std::string directory = applicationDocumentsDirectory().value_or(".");
    switch (database.lastFailure()) {
        case ESImageDatabase::Failure::Damaged:
            return SaveProblem::libraryDamaged(database.databasePath());
        case ESImageDatabase::Failure::Busy:
            return SaveProblem::libraryInUse(directory);
        case ESImageDatabase::Failure::Full:
            return SaveProblem::diskFull();
        case ESImageDatabase::Failure::CantOpen:
            if (auto problem = SaveProblem::checkDirectory(directory)) {
                return problem;
            }
            return SaveProblem::libraryUnusable(directory, "images.db can't be opened");
        default:
            return SaveProblem::other(database.lastError().empty() ? "the photo library refused it"
                                                                   : database.lastError());
    }
}

void ESCapturedImageSet::noteWriteFailure(const std::string& path) {
    // Only the first failure counts: what follows it is its consequence.
    if (!saveProblem_) {
        saveProblem_ = SaveProblem::fromWriteError(
            errno, applicationDocumentsDirectory().value_or("."), lastPathComponent(path));
    }
}

SaveOutcome ESCapturedImageSet::saveSetLocked(const Picture& finalPicture, const Picture& finalMask,
                                              std::chrono::milliseconds wait) {
    saveProblem_ = {};
    const std::string directory = applicationDocumentsDirectory().value_or(".");
    if (auto problem = SaveProblem::checkDirectory(directory)) {
        return failSave(std::move(problem));
    }
    DocumentsLock lock(directory, wait);
    if (!lock.held()) {
        ESLog("onSave: %s", lock.error().c_str());
        return failSave(SaveProblem::libraryInUse(directory));
    }
    return saveSet(finalPicture, finalMask);
}

SaveOutcome ESCapturedImageSet::saveSet(const Picture& finalPicture, const Picture& finalMask) {
    saveProblem_ = {};
    const std::string directory = applicationDocumentsDirectory().value_or(".");
    if (auto problem = SaveProblem::checkDirectory(directory)) {
        return failSave(std::move(problem));
    }
    // 1. The path base: a new name for a new set, the stored one otherwise.
    std::string base;
    const bool isNewSet = _processedImageId < 0;
    if (isNewSet) {
        const auto name = generateUniqueSetName();
        if (!name) {
            ESLog("onSave: can't get a new image name, nothing saved");
            return failSave(storeProblem());
        }
        base = *name;
    } else {
        const auto item = store().getImageAt(_processedImageId);
        if (!item) {
            ESLog("Error! can't acquire current database item!");
            return failSave(store().loadFailed() ? storeProblem()
                                                 : SaveProblem::other("the photo is no longer "
                                                                      "in the library"));
        }
        base = item->imagePath();
        if (saveCommitCheck_ && !saveCommitCheck_()) {
            return failSave(SaveProblem::stopped());
        }
    }
    if (!writeSetFiles(finalPicture, finalMask, base, isNewSet)) {
        // A new set's name was never used before: every file under it is ours to take back. The
        // temporary captures stay for another try. A stored set keeps its old files, as each one
        // is replaced atomically.
        if (isNewSet) {
            for (int kind = kFirstFileKind; kind <= kLastFileKind; ++kind) {
                std::remove(fileOf(kind, base).c_str());
            }
            for (const auto& path : allAppearanceFiles(base)) {
                std::remove(path.c_str());
            }
        }
        ESLog("onSave: writing the files of %s failed, nothing saved", base.c_str());
        return failSave(saveProblem_ ? saveProblem_ : SaveProblem::other("a file failed"));
    }
    if (!isNewSet) {
        return SaveOutcome::Updated;
    }
    removeTemporaryFiles();
    return SaveOutcome::Inserted;
}

bool ESCapturedImageSet::writeSetFiles(const Picture& finalPicture, const Picture& finalMask,
                                       const std::string& base, bool isNewSet) {
    const auto writePicture = [this](const std::string& path, const Picture& picture) {
        if (writeJpegFile(path, picture)) {
            return true;
        }
        noteWriteFailure(path);
        return false;
    };
    // 2-5. Final picture, thumbnails, blend mask. Every file is replaced atomically, so a stored
    // set always has a whole final picture; thumbnails are remade on display when missing, so
    // failing to write one fails nothing.
    std::remove(fileOf(kLandscapeThumbnailFile, base).c_str());
    std::remove(fileOf(kPortraitThumbnailFile, base).c_str());
    // The photo takes on the first picture's metadata (camera, date, place, colour profile), so
    // photo libraries file it with the pictures it was made from.
    if (!writePicture(fileOf(kFinalPictureFile, base),
                      finalPicture.metadata()
                          ? finalPicture
                          : finalPicture.withMetadata(firstPictureMetadata()))) {
        return false;
    }
    generateThumbnailFor(finalPicture, fileOf(kPortraitThumbnailFile, base), false);
    generateThumbnailFor(finalPicture, fileOf(kLandscapeThumbnailFile, base), true);
    if (!writePicture(fileOf(kBlendedMaskFile, base), finalMask)) {
        return false;
    }

    // 6. Subject masks, unless the set already has usable ones; the further pictures' final mask
    // layers, like the blend mask, always.
    if (!writeMaskFiles(base)) {
        return false;
    }

    // 7. Homographies, unless the set already has them in its file. Those in memory are written
    // wherever the file is missing: a new set's earlier failed save took its files back.
    const bool homographiesFromEngine = !hasAllHomographies();
    if (homographiesFromEngine) {
        takeHomographiesFromEngine();
        if (encodeHomographyList(_homographies).empty()) {
            ESLog("%s", kInvalidHomographies);
            saveProblem_ = SaveProblem::other("the pictures could not be aligned");
        }
    }
    if (homographiesFromEngine || isNewSet || !fileExists(fileOf(kHomographyFile, base))) {
        if (!saveHomography(fileOf(kHomographyFile, base))) {
            ESLog("%s", kInvalidHomographies);
            noteWriteFailure(fileOf(kHomographyFile, base));
            return false;
        }
    }

    // 8. The effect.
    if (!_effectsQueue) {
        setEffectsQueue(std::make_shared<ESEffectsQueue>());
    }
    if (!_effectsQueue->saveQueueTo(fileOf(kEffectQueueFile, base))) {
        noteWriteFailure(fileOf(kEffectQueueFile, base));
        return false;
    }

    // 9. A stored set is updated in place and has nothing more to do.
    if (!isNewSet) {
        return true;
    }

    // 10. The captures: copied from the temporary files (removed only once the set is stored),
    // or encoded from memory. A set without both subject captures is never stored.
    if (!copyTemporaryFilesTo(base)) {
        ESLog("onSave: problem with temporary files. Compressing RAM images to jpegs");
        if (!writeCapturesFromMemory(base)) {
            return false;
        }
    }

    // 11. Only now does the set appear in the store, unless a stop came first.
    if (_stopRequested.load() || (saveCommitCheck_ && !saveCommitCheck_())) {
        saveProblem_ = SaveProblem::stopped();
        return false;
    }
    if (!store().insertImage(base)) {
        saveProblem_ = storeProblem();
        return false;
    }
    return true;
}

std::shared_ptr<const PictureMetadata> ESCapturedImageSet::firstPictureMetadata() {
    const auto capture = image(1);
    if (!capture) {
        return nullptr;
    }
    if (const auto& path = capture->imagePath()) {
        return readJpegFileMetadata(*path);
    }
    const auto picture = capture->image();
    return picture ? picture->metadata() : nullptr;
}

bool ESCapturedImageSet::writeMaskFiles(const std::string& base) {
    const auto writeMask = [&](const cv::Mat& mask, const std::string& path) {
        if (mask.empty() ||
            writeJpegFile(path, Picture::imageWithCVMat(mask, capturedOrientation_))) {
            return true;
        }
        noteWriteFailure(path);
        return false;
    };
    // A subject mask the set already has is written again only where its file is missing.
    const auto writeSubjectMask = [&](const cv::Mat& kept, const cv::Mat& fromEngine,
                                      const std::string& path) {
        if (kept.empty()) {
            return writeMask(fromEngine, path);
        }
        return fileExists(path) || writeMask(kept, path);
    };
    if (!writeSubjectMask(_mask1, _stitcher.mask1(), fileOf(kMask1File, base)) ||
        !writeSubjectMask(_mask2, _stitcher.mask2(), fileOf(kMask2File, base))) {
        return false;
    }
    for (int which = 3; which <= _appearanceCount; ++which) {
        const size_t i = static_cast<size_t>(which - 3);
        const auto maskPath =
            ESImageDatabaseItem::appearanceFileFor(AppearanceFileKind::DifferenceMask, which, base);
        const auto layerPath =
            ESImageDatabaseItem::appearanceFileFor(AppearanceFileKind::MaskLayer, which, base);
        if (!writeSubjectMask(_extraMasks[i], _stitcher.subjectMask(which), *maskPath) ||
            !writeMask(_extraMaskLayers[i], *layerPath)) {
            return false;
        }
    }
    return true;
}

bool ESCapturedImageSet::writeCapturesFromMemory(const std::string& base) {
    const auto writeCapture = [this](const std::shared_ptr<ESCapturedImage>& capture,
                                     const std::string& path) {
        const auto picture = capture ? capture->image() : std::nullopt;
        if (!picture) {
            saveProblem_ = SaveProblem::capturesMissing(
                temporaryFolder().empty() ? applicationDocumentsDirectory().value_or(".")
                                          : temporaryFolder());
            return false;
        }
        if (!writeJpegFile(path, *picture)) {
            noteWriteFailure(path);
            return false;
        }
        return true;
    };
    for (int which = 1; which <= _appearanceCount; ++which) {
        if (!writeCapture(image(which),
                          *ESImageDatabaseItem::captureFileFor(which, _appearanceCount, base))) {
            return false;
        }
    }
    return !(_imageBack && _imageBack->isInitialized()) ||
           writeCapture(_imageBack, fileOf(kBackgroundCaptureFile, base));
}

bool ESCapturedImageSet::saveHomography(const std::string& path) {
    const auto bytes = encodeHomographyList(_homographies);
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
    const auto bytes = readFileBytes(path, homographyFileSize(kMaxHomographyPictures) + 1);
    if (!bytes) {
        return false;
    }
    const auto decoded = decodeHomographyList(bytes->data(), bytes->size());
    if (decoded && decoded->size() != homographyFileSize(_appearanceCount) / kHomographyBytes) {
        ESLog("Homography file %s is not of a set of %d pictures", path.c_str(), _appearanceCount);
        return false;
    }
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
    // Pictures 1..N, then the background (optional).
    std::vector<std::string> sources, destinations;
    for (int which = 1; which <= _appearanceCount; ++which) {
        sources.push_back(temporaryFilePath(temporaryNameOf(which).c_str()));
        destinations.push_back(
            *ESImageDatabaseItem::captureFileFor(which, _appearanceCount, pathBase));
    }
    const std::string backgroundSource = temporaryFilePath(kBackgroundTemporaryName);
    const std::string backgroundDestination = fileOf(kBackgroundCaptureFile, pathBase);
    ESLog("moveTemporaryFilesTo: %zu pictures from %s to %s", sources.size(),
          temporaryFolder().c_str(), pathBase.c_str());
    if (!captureFolder_ || !std::all_of(sources.begin(), sources.end(), fileExists)) {
        return false;
    }
    // The temporary files are the only copy of the captures: the caller removes them only when
    // every copy is complete, otherwise it falls back to encoding the captures it holds.
    bool copied = true;
    for (size_t i = 0; i < sources.size() && copied; ++i) {
        copied = copyFileAtomically(sources[i], destinations[i]);
    }
    if (copied && fileExists(backgroundSource)) {
        copied = copyFileAtomically(backgroundSource, backgroundDestination);
    }
    if (!copied) {
        ESLog("moveTemporaryFilesTo: copying failed, temporary files kept");
    }
    return copied;
}

void ESCapturedImageSet::removeTemporaryFiles() {
    if (captureFolder_) {
        captureFolder_->remove();
        captureFolder_.reset();
    }
}

void ESCapturedImageSet::releaseTemporaryFiles() {
    captureFolder_.reset();
}

std::unique_ptr<CaptureFolder> ESCapturedImageSet::takeOrMakeCaptureFolder() {
    if (captureFolder_) {
        return std::move(captureFolder_);
    }
    const std::string directory = applicationDocumentsDirectory().value_or(".");
    auto folder = CaptureFolder::create(directory);
    if (!folder) {
        ESLog("Can't make a capture folder in %s", directory.c_str());
    }
    return folder;
}

bool ESCapturedImageSet::writeTemporaryCapture(int which, const Picture& picture) {
    auto folder = takeOrMakeCaptureFolder();
    if (!folder) {
        return false;
    }
    const std::string name = which == 0 ? kBackgroundTemporaryName : temporaryNameOf(which);
    const bool written = writeJpegFile(folder->file(name), picture);
    if (!written) {
        ESLog("Can't keep picture %d as %s", which, folder->file(name).c_str());
    }
    captureFolder_ = std::move(folder);
    return written;
}

bool ESCapturedImageSet::writeTemporaryFiles() {
    if (!_image1 || !_image2) {
        return false;
    }
    // The folder the pictures went to as they were taken, if any: replacing it would leave a
    // moment with no copy on disk.
    auto folder = takeOrMakeCaptureFolder();
    if (!folder) {
        return false;
    }
    // Every file first: the captures change to their files only when all are written.
    std::vector<std::shared_ptr<ESCapturedImage>*> captures = captureSlots();
    std::vector<std::string> names;
    for (int which = 1; which <= _appearanceCount; ++which) {
        names.push_back(temporaryNameOf(which));
    }
    names.push_back(kBackgroundTemporaryName);
    std::vector<bool> written(captures.size(), false);
    for (size_t i = 0; i < captures.size(); ++i) {
        auto& capture = *captures[i];
        if (!capture || !capture->isInitialized()) {
            continue;
        }
        const auto picture = capture->image();
        if (!picture || !writeJpegFile(folder->file(names[i]), *picture)) {
            folder->remove();
            return false;
        }
        written[i] = true;
    }
    for (size_t i = 0; i < captures.size(); ++i) {
        if (written[i]) {
            auto& capture = *captures[i];
            capture = ESCapturedImage::initWithPath(folder->file(names[i]));
            capture->flushUIImage();
        }
    }
    captureFolder_ = std::move(folder);
    return true;
}

bool ESCapturedImageSet::adoptTemporaryFiles(const std::string& path) {
    auto folder = CaptureFolder::adopt(path);
    if (!folder) {
        return false;
    }
    const auto usable = [](const std::shared_ptr<ESCapturedImage>& capture) {
        return capture && capture->isInitialized();
    };
    const auto captureAt = [&folder](const std::string& name) -> std::shared_ptr<ESCapturedImage> {
        const std::string file = folder->file(name);
        if (!fileExists(file)) {
            return nullptr;
        }
        auto capture = ESCapturedImage::initWithPath(file);
        capture->flushUIImage();
        return capture;
    };
    // Pictures 1, 2 and on up to the first one missing: a set of that many.
    std::vector<std::shared_ptr<ESCapturedImage>> pictures;
    for (int which = 1; which <= ImageStitcher::maxAppearances; ++which) {
        auto capture = captureAt(temporaryNameOf(which));
        if (!usable(capture)) {
            break;
        }
        pictures.push_back(std::move(capture));
    }
    auto background = captureAt(kBackgroundTemporaryName);
    if (pictures.size() < 2) {
        return false;
    }
    if (pictures.size() > 2 && !usable(background)) {
        // Such a set cannot be made; its files stay where they are.
        ESLog("adoptTemporaryFiles: %zu pictures without their background", pictures.size());
        return false;
    }
    clear();
    setAppearanceCount(static_cast<int>(pictures.size()));
    for (size_t i = 0; i < pictures.size(); ++i) {
        setImage(static_cast<int>(i) + 1, std::move(pictures[i]));
    }
    if (usable(background)) {
        _imageBack = std::move(background);
    }
    storeCapturedOrientation(_image1->imageOrientation());
    captureFolder_ = std::move(folder);
    return true;
}

}  // namespace nembrix
