#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "ImageProcessing/ImageStitcher.h"
#include "common/WorkQueue.h"
#include "effects/ESEffectsQueue.h"
#include "imageio/Picture.h"
#include "imagesets/CaptureFolder.h"
#include "imagesets/ESCapturedImage.h"
#include "imagesets/HomographyFile.h"
#include "imagesets/SaveProblem.h"

namespace nembrix {

class ESImageDatabase;

// What a save did: a new set stored, a stored set updated in place, or nothing (a file could not
// be written, the captures were missing, the store refused the set or a stop was asked; a new set
// then leaves no file behind, and lastSaveProblem() says why).
enum class SaveOutcome { Inserted, Updated, Failed };

// The one image set the application works on: the three captures of a new set, or a stored set
// reopened for editing. It owns the engine and drives it, keeps the final blend mask and picture,
// and saves the set as its family of files in the store.
//
// Long work (process, recalculate, render, option choice, save) runs as jobs on queue(), one at a
// time; the set itself takes no lock, so callers read and change it only between jobs.
// stopProcessing() is the exception: any thread may call it while a job runs.
class ESCapturedImageSet {
  public:
    // The process-wide set, made on first use (also when first used from several threads at once).
    static ESCapturedImageSet& instance();

    // A set working with `store` and `documentsDirectory` (tests and tools); the defaults are the
    // process-wide store and the documents directory.
    explicit ESCapturedImageSet(ESImageDatabase* store = nullptr,
                                std::string documentsDirectory = {});
    ESCapturedImageSet(const ESCapturedImageSet&) = delete;
    ESCapturedImageSet& operator=(const ESCapturedImageSet&) = delete;

    WorkQueue& queue() { return _queue; }
    void initializeImageProcessing() {}

    // The captures (each may be absent).
    const std::shared_ptr<ESCapturedImage>& image1() const { return _image1; }
    const std::shared_ptr<ESCapturedImage>& image2() const { return _image2; }
    const std::shared_ptr<ESCapturedImage>& imageBack() const { return _imageBack; }
    const std::shared_ptr<ESCapturedImage>& getImage1() const { return _image1; }
    const std::shared_ptr<ESCapturedImage>& getImage2() const { return _image2; }
    const std::shared_ptr<ESCapturedImage>& getImageBack() const { return _imageBack; }
    void setImage1(std::shared_ptr<ESCapturedImage> image) { _image1 = std::move(image); }
    void setImage2(std::shared_ptr<ESCapturedImage> image) { _image2 = std::move(image); }
    void setImageBack(std::shared_ptr<ESCapturedImage> image) { _imageBack = std::move(image); }

    // Sets of two to five subject pictures ("appearances"). A new set has appearanceCount()
    // subject captures; more than two need the background. image(1) is image1(), image(2) is
    // image2(); pictures 3..N are stored as further members of the set's file family (a set of two
    // is stored exactly as a two-picture set always was), and their temporary captures are
    // "temp_3.jpg" to "temp_5.jpg". A reopened set takes its count from its files.
    int appearanceCount() const { return _appearanceCount; }
    // Clamped to 2..5; drops the captures and mask layers beyond the new count.
    void setAppearanceCount(int count);
    // Picture `which` (1..appearanceCount()); an empty pointer outside that range.
    const std::shared_ptr<ESCapturedImage>& image(int which) const;
    // Ignored (with a log line) outside 1..appearanceCount().
    void setImage(int which, std::shared_ptr<ESCapturedImage> image);
    // The final mask layers 2..N (see ImageStitcher): [0] is getFinalMask(), sharing its pixels.
    std::vector<cv::Mat> getFinalMaskLayers();
    // Replaces all layers ([0] becomes getFinalMask()); ignored (with a log line) unless there
    // are appearanceCount() - 1 of them.
    void setFinalMaskLayers(std::vector<cv::Mat> layers);
    // Renders the final picture under the layers (one layer: exactly renderWithMask).
    void renderWithMasks(const std::vector<cv::Mat>& layers);
    // Picture `which` aligned and cropped (8-bit RGB), rebuilt by the engine on each call.
    cv::Mat getProcessedImage(int which) const { return _stitcher.alignedPicture(which); }

    void storeCapturedOrientation(ImageOrientation orientation) {
        capturedOrientation_ = orientation;
    }
    ImageOrientation capturedOrientation() const { return capturedOrientation_; }
    static bool areCoordinatesSwapped(ImageOrientation orientation);

    // True when none of the captures (pictures 1..N and the background) is initialized.
    bool isEmpty() const;

    const std::shared_ptr<ESEffectsQueue>& effectsQueue() const { return _effectsQueue; }
    void setEffectsQueue(std::shared_ptr<ESEffectsQueue> queue);

    // Empties the set: captures, masks, homographies, engine, effect holder, temporary captures.
    // appearanceCount() stays: it is the next capture's choice (a stored set sets its own).
    void clear();

    // Processes the new set (index -1, its appearanceCount() captures set beforehand) or reopens
    // the stored set at `index` through the engine, with as many pictures as its files have
    // (StoredSetShape); `context` receives progress (may be null). False when the index is
    // unknown, a subject capture (or with more than two pictures, the background) is missing or
    // the engine fails or is stopped.
    bool process(int index, ProgressReceiver* context);
    // Recomputes the final mask and its further layers from the engine's analysis.
    void recalculate();
    // Renders the final picture under `mask`; drops the filtered picture.
    void renderWithMask(const cv::Mat& mask);
    // Install the mask of option preview 1 or 2 as the final mask.
    void selectOptionMask1();
    void selectOptionMask2();
    // A stop asked at any moment of process(), also while a stored set is still being read,
    // ends it; wasStopped() tells until the next process().
    void stopProcessing() {
        _stopRequested.store(true);
        _stitcher.stopProcessing();
    }
    bool wasStopped() const { return _stopRequested.load() || _stitcher.wasStopped(); }
    // True when the last process() failed because capture 1 or 2 was missing or could not be
    // read (its file gone or damaged), not in the engine.
    bool capturesWereUnreadable() const { return _capturesUnreadable; }

    // Results (the set's own matrices, shared, not copied).
    const cv::Mat& getFinalImage() const { return _imageFinal; }
    cv::Mat& getFinalMask() { return _maskFinal; }
    // The final picture with the set's effect, cached until a render or a new effect.
    std::optional<Picture> getFinalImageFiltered();
    // The option previews; a reopened set makes them on first use (they are not shown on
    // reopening).
    const cv::Mat& getOptionImage1() { return _stitcher.imageOption1(); }
    const cv::Mat& getOptionImage2() { return _stitcher.imageOption2(); }
    // The aligned, cropped captures (8-bit RGB), rebuilt by the engine on each call.
    cv::Mat getProcessedImage1() const { return _stitcher.alignedPicture(1); }
    cv::Mat getProcessedImage2() const { return _stitcher.alignedPicture(2); }
    cv::Size getProcessedSize() const { return _stitcher.alignedSize(); }
    int processedImageId() const { return _processedImageId; }
    ImageStitcher& stitcher() { return _stitcher; }

    // Saving. save() writes the set's files (atomically, each one) and inserts a new set into the
    // store last, so a listed set always has its final picture, masks, homographies and all its
    // subject captures (a set of N: the further members of pictures 3..N too; a set of two is
    // stored as it always was). The further pictures' mask layers are getFinalMaskLayers()'s. True
    // only when a new set was inserted; an update of a stored set answers false. saveSet() does the
    // same and tells a failed save from an update; after a failure lastSaveProblem() says why and
    // the set is as it was, temporary captures included. A stop asked (stopProcessing) before a new
    // set is inserted fails its save.
    bool save(const Picture& finalPicture, const Picture& finalMask);
    SaveOutcome saveSet(const Picture& finalPicture, const Picture& finalMask);
    // saveSet() while holding the documents directory's lock (DocumentsLock), waiting for it at
    // most `wait`: for a program that does not hold the lock for its whole run. Run on queue().
    SaveOutcome saveSetLocked(const Picture& finalPicture, const Picture& finalMask,
                              std::chrono::milliseconds wait);
    const SaveProblem& lastSaveProblem() const { return saveProblem_; }
    // Asked on the save's thread at the point of no return: just before a new set (its files
    // written) is inserted, and before the first file of a stored set is replaced. Answering false
    // ends the save as stopped, with nothing stored or replaced.
    void setSaveCommitCheck(std::function<bool()> check) { saveCommitCheck_ = std::move(check); }
    bool saveHomography(const std::string& path);
    bool loadHomography(const std::string& path);
    bool saveTemporaryFilesTo(const std::string& pathBase);
    // Deletes the set's temporary captures with their folder.
    void removeTemporaryFiles();
    // Lets go of the capture folder as the program ends: its files stay and its lock goes, so the
    // next start finds it abandoned and offers to finish the set. The set no longer removes them.
    void releaseTemporaryFiles();
    // Writes the captures to temporary files in a capture folder of the set's own (CaptureFolder:
    // "temp_1.jpg" .. "temp_<N>.jpg", "temp_back.jpg")
    // and makes each capture file-backed with only its matrix in memory, as the capture flow does
    // after its last picture. False when capture 1 or 2 is missing or a file could not be
    // written; the captures then stay in memory as they were and no folder is left.
    bool writeTemporaryFiles();
    // Keeps one picture on disk as soon as it is taken, in the set's capture folder (made when the
    // set has none yet) under its temporary name: `which` 1..N for the subject pictures, 0 for
    // the background. The capture itself stays as it is; writeTemporaryFiles() later writes all
    // of them into the same folder. False when the folder or the file could not be written.
    bool writeTemporaryCapture(int which, const Picture& picture);
    // Takes the captures of an interrupted new set from its abandoned capture folder (file-backed,
    // as after writeTemporaryFiles), as a set of as many pictures as follow each other from
    // "temp_1.jpg". False, the set unchanged, when the folder is held by another program, lacks
    // capture 1 or 2, or has more than two pictures but no background.
    bool adoptTemporaryFiles(const std::string& captureFolder);
    // The folder of the set's temporary captures; empty when it has none.
    std::string temporaryFolder() const;
    // documentsDirectory + a new base name from the store; nullopt when the store has none.
    std::optional<std::string> generateUniqueSetName();
    std::optional<std::string> applicationDocumentsDirectory() const;
    // The temporary capture `name` ("temp_1.jpg", ...) in the set's capture folder; empty when
    // the set has no folder.
    std::string temporaryFilePath(const char* name) const;

    // The four homographies of pictures 1 and 2 (analysis 1, 2, full 1, 2), as the homography
    // file holds them.
    HomographySet homographies() const;
    // Every picture's homographies in the homography file's order (HomographyList).
    const HomographyList& allHomographies() const { return _homographies; }

  private:
    ESImageDatabase& store();
    void setHomographies(HomographyList homographies);
    void emptyHomographies();
    cv::Mat& homographyOf(int which, bool full);
    bool hasAllHomographies() const;
    void takeHomographiesFromEngine();
    // The subject pictures' difference masks 1..N (a new set's are empty).
    std::vector<cv::Mat> differenceMasks() const;
    // The capture slots: pictures 1..N, then the background.
    std::vector<std::shared_ptr<ESCapturedImage>*> captureSlots();
    bool processStoredSet(int index);
    bool runEngine(ProgressReceiver* context, bool hasBackground);
    void keepValidMaskLayers();
    void dropImplausibleHomographies();
    bool writeSetFiles(const Picture& finalPicture, const Picture& finalMask,
                       const std::string& base, bool isNewSet);
    // The metadata of picture 1 (from its file, else from memory); nullptr when it has none.
    std::shared_ptr<const PictureMetadata> firstPictureMetadata();
    bool writeMaskFiles(const std::string& base);
    bool copyTemporaryFilesTo(const std::string& pathBase);
    // The set's capture folder, taken out of the set, or a new one; null when none can be made.
    std::unique_ptr<CaptureFolder> takeOrMakeCaptureFolder();
    bool writeCapturesFromMemory(const std::string& pathBase);
    SaveOutcome failSave(SaveProblem problem);
    SaveProblem storeProblem();
    void noteWriteFailure(const std::string& path);

    ImageStitcher _stitcher;
    // Every picture's homographies in the homography file's order (HomographyList), empty
    // matrices where the set has none yet.
    HomographyList _homographies;
    std::shared_ptr<ESEffectsQueue> _effectsQueue;
    std::shared_ptr<ESCapturedImage> _image1, _image2, _imageBack;
    cv::Mat _mask1, _mask2;
    cv::Mat _maskFinal;
    int _appearanceCount = 2;
    // Pictures 3..N, their difference masks and final mask layers (index 0 is picture 3).
    std::vector<std::shared_ptr<ESCapturedImage>> _extraImages;
    std::vector<cv::Mat> _extraMasks;
    std::vector<cv::Mat> _extraMaskLayers;
    cv::Mat _imageFinal;
    std::optional<Picture> _imageFinalFiltered;
    int _processedImageId = -1;
    int32_t _effectInstance = 0;
    ImageOrientation capturedOrientation_ = ImageOrientationUp;
    // Survives the engine's reset at the start of its run.
    std::atomic<bool> _stopRequested{false};
    bool _capturesUnreadable = false;

    ESImageDatabase* store_;
    std::string documentsDirectory_;
    std::unique_ptr<CaptureFolder> captureFolder_;
    SaveProblem saveProblem_;
    std::function<bool()> saveCommitCheck_;
    // Last member: its thread must stop before the fields its jobs use go away.
    WorkQueue _queue;
};

}  // namespace nembrix
